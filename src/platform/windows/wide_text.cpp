/*
 * Converts text between UTF-8 and UTF-16 with two system calls each way: the first measures, the
 * second fills a string of exactly that length. Empty input returns early because Windows rejects
 * a length of 0.
 */
#include "platform/windows/wide_text.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace lumivane::windows {

std::wstring widen_utf8(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    // The flag makes malformed UTF-8 return 0 here. The explicit length keeps a terminator out of
    // the count: the 5 bytes of "Ærø" give 3 units.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), length);
    return wide;
}

std::string narrow_utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    // With flags 0 an unpaired surrogate becomes U+FFFD instead of failing the call.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                        nullptr, nullptr);
    return narrow;
}

}  // namespace lumivane::windows
