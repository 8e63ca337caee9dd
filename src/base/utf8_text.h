#pragma once
// Small helpers for UTF-8 text: checking and decoding it, letter case, and paths as UTF-8.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace lumivane {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// One code point of UTF-8 text and the number of bytes it takes.
struct Utf8CodePoint {
    char32_t value;
    std::size_t length;

    // A byte that stands for itself (see decode_utf8_at), not a character of the text.
    bool malformed() const { return length == 1 && value >= 0x80; }
};

// The code point that starts at text[at] (at < text.size()). A byte that begins no complete
// sequence (a stray continuation byte, a lead byte cut off or followed by a byte that does not
// continue it) stands for itself, as one code point of that value: every byte of malformed text
// is kept, and the text after it decodes as it would alone.
Utf8CodePoint decode_utf8_at(std::string_view text, std::size_t at);

// All code points of the text, decoded as decode_utf8_at does.
std::u32string utf8_code_points(std::string_view text);

// ASCII letters to upper case; other bytes unchanged.
std::string to_upper_ascii(std::string_view text);

// Converts between UTF-8 text and paths on every system (Windows paths are UTF-16 inside).
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

// The path as UTF-8 between double quotes, as failure texts name a file: "C:\photos\beach.jpg".
std::string quoted_path(const std::filesystem::path& path);

}  // namespace lumivane
