#pragma once
// UTF-8 to and from the UTF-16 of the Windows API. Built only on Windows.

#include <string>
#include <string_view>

namespace lumivane::windows {

// Malformed input gives the empty text.
std::wstring widen_utf8(std::string_view text);
std::string narrow_utf8(std::wstring_view text);

}  // namespace lumivane::windows
