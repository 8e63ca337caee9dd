/*
 * Decodes UTF-8 through decode_utf8_at, on which the code point list and the validity check both
 * build: they advance by the length it returns, which is at least 1, so their loops end. The
 * decoder looks only at the structure of a sequence; is_valid_utf8 adds the limits on its value.
 */
#include "base/utf8_text.h"

namespace lumivane {

namespace {

constexpr char32_t LAST_CODE_POINT = 0x10FFFF;
constexpr char32_t FIRST_SURROGATE = 0xD800;
constexpr char32_t LAST_SURROGATE = 0xDFFF;

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The bytes a sequence takes by its lead byte; 1 for ASCII and for bytes that begin no sequence.
std::size_t sequence_length(unsigned char lead) {
    return (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
}

// The smallest value a sequence of this length may carry; anything smaller is an overlong form.
char32_t shortest_form_minimum(std::size_t length) {
    return length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
}

}  // namespace

Utf8CodePoint decode_utf8_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = sequence_length(lead);
    // A sequence cut off by the end of the text stops here, before the loop could read past it: a
    // final E2 82 gives E2 and then 82, one byte each.
    if (length == 1 || at + length > text.size()) {
        return {lead, 1};
    }
    // The shifted mask keeps the lead's value bits: 0x1F, 0x0F or 0x07 for two, three or four
    // bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if (!is_continuation(next)) {
            return {lead, 1};
        }
        value = (value << 6) | (next & 0x3F);
    }
    return {value, length};
}

std::u32string utf8_code_points(std::string_view text) {
    std::u32string code_points;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8CodePoint code_point = decode_utf8_at(text, at);
        code_points.push_back(code_point.value);
        at += code_point.length;
    }
    return code_points;
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8CodePoint code_point = decode_utf8_at(bytes, at);
        if (code_point.malformed()) {
            return false;
        }
        // C0 80 decodes to 0, below the two-byte minimum 0x80; ED A0 80 decodes to the surrogate
        // 0xD800. Both are refused here.
        if (code_point.length > 1 &&
            (code_point.value < shortest_form_minimum(code_point.length) ||
             code_point.value > LAST_CODE_POINT ||
             (code_point.value >= FIRST_SURROGATE && code_point.value <= LAST_SURROGATE))) {
            return false;
        }
        at += code_point.length;
    }
    return true;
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
    // The char8_t string makes the library read the bytes as UTF-8; a plain char string would be
    // taken in the system's narrow encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string quoted_path(const std::filesystem::path& path) {
    return "\"" + path_to_utf8(path) + "\"";
}

}  // namespace lumivane
