#include "base/utf8_text.h"

#include <array>
#include <cstdint>

namespace lumivane {

namespace {

// Decodes the code point starting at bytes[index]; the caller guarantees valid UTF-8.
char32_t decode_at(std::string_view bytes, std::size_t index, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(bytes[index]);
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (index + length > bytes.size()) {  // malformed tail: take the byte alone
        length = 1;
        return lead;
    }
    char32_t value = lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        value = (value << 6) | (static_cast<unsigned char>(bytes[index + i]) & 0x3F);
    }
    return value;
}

bool is_space(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20)) {
        return true;
    }
    if (c >= 0x2000 && c <= 0x200A) {
        return true;
    }
    constexpr std::array<char32_t, 8> others = {0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (char32_t other : others) {
        if (c == other) {
            return true;
        }
    }
    return false;
}

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            minimum = 0x10000;
        } else {
            return false;
        }
        if (i + length > bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (!is_continuation(static_cast<unsigned char>(bytes[i + k]))) {
                return false;
            }
        }
        std::size_t decoded_length = 0;
        const char32_t value = decode_at(bytes, i, decoded_length);
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string trim_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        if (!is_space(decode_at(text, begin, length))) {
            break;
        }
        begin += length;
    }
    // Walk forward to find the end of the last non-space code point.
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        std::size_t length = 0;
        const bool space = is_space(decode_at(text, i, length));
        i += length;
        if (!space) {
            end = i;
        }
    }
    return std::string(text.substr(begin, end - begin));
}

std::string to_upper_ascii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace lumivane
