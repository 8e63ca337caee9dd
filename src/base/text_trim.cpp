/*
 * Trims both ends of a text under two separate rules: one decodes UTF-8 and tests code points, the
 * other compares single bytes. White space inside the text stays, and a text of nothing but white
 * space comes back empty.
 */
#include "base/text_trim.h"

#include <algorithm>
#include <array>

#include "base/utf8_text.h"

namespace lumivane {

namespace {

constexpr std::string_view ASCII_WHITE_SPACE = " \t\n\v\f\r";

bool counts_as_white_space(const Utf8CodePoint& code_point) {
    // The malformed test is needed: a stray byte 0x85 decodes to the value 0x85, which
    // is_white_space would take for next line.
    return !code_point.malformed() && is_white_space(code_point.value);
}

}  // namespace

bool is_white_space(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || (c >= 0x2000 && c <= 0x200A)) {
        return true;
    }
    constexpr std::array<char32_t, 8> others = {0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    return std::ranges::find(others, c) != others.end();
}

std::string trim_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Utf8CodePoint code_point = decode_utf8_at(text, begin);
        if (!counts_as_white_space(code_point)) {
            break;
        }
        begin += code_point.length;
    }
    // Walks forward to the end of the last code point that is no white space: from the back, a
    // continuation byte cannot tell where its code point begins.
    std::size_t end = begin;
    // For "a b " end goes to 1, stays there at the inner blank, goes to 3 after the b and ignores
    // the last blank, leaving "a b".
    for (std::size_t at = begin; at < text.size();) {
        const Utf8CodePoint code_point = decode_utf8_at(text, at);
        at += code_point.length;
        if (!counts_as_white_space(code_point)) {
            end = at;
        }
    }
    return std::string(text.substr(begin, end - begin));
}

std::string trim_ascii_whitespace(std::string_view text) {
    const std::size_t first = text.find_first_not_of(ASCII_WHITE_SPACE);
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(ASCII_WHITE_SPACE);
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace lumivane
