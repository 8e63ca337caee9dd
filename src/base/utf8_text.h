#pragma once
// Small text helpers for the settings files and catalogs: UTF-8 checks, trimming, path conversion.

#include <filesystem>
#include <string>
#include <string_view>

namespace lumivane {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Removes white space at both ends: ASCII white space and the Unicode space characters (no-break
// space, the U+2000 family, line and paragraph separators, ideographic space). A byte-order mark
// is not white space. The text must be valid UTF-8.
std::string trim_whitespace(std::string_view text);

// ASCII letters to upper case; other bytes unchanged.
std::string to_upper_ascii(std::string_view text);

// Converts between UTF-8 text and paths on every system (Windows paths are UTF-16 inside).
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace lumivane
