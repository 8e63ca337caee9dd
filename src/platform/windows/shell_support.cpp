/*
 * Asks Windows for the running executable's path and for the arguments after the program name, and
 * turns both into standard types. The two functions share no state.
 */
#include "platform/windows/shell_support.h"

#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <string>

namespace lumivane::windows {

std::optional<std::filesystem::path> executable_file_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    // Doubling from 260 reaches 33280 characters on the eighth try, above the 32767 that a long
    // path may have.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::nullopt;
        }
        // On truncation the returned length equals the buffer's size, so a smaller one means that
        // the path is whole.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);  // truncated: try a larger buffer
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> command_line_arguments() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i) {
        const std::u8string text = std::filesystem::path(arguments[i]).u8string();
        result.emplace_back(text.begin(), text.end());
    }
    LocalFree(arguments);
    return result;
}

}  // namespace lumivane::windows
