/*
 * Turns a raw profile's text into bytes in one forward pass: it skips the name line without
 * checking it, reads the decimal length, then pairs up hexadecimal digits. Text that breaks the
 * form at any point gives nothing, so a caller never receives part of a profile.
 */
#include "imaging/png_raw_profile.h"

#include <charconv>
#include <cstddef>

namespace lumivane {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> raw_profile_bytes(std::string_view text) {
    // "\n<name>\n<blanks><length>\n<digits>", the digits in lines of 72.
    std::size_t at = 0;
    while (at < text.size() && is_blank(text[at])) {
        ++at;
    }
    const std::size_t name_end = text.find('\n', at);
    if (at == text.size() || name_end == std::string_view::npos) {
        return std::nullopt;
    }
    at = name_end + 1;
    // std::from_chars skips no white space itself, so the padding before the length has to go
    // first.
    while (at < text.size() && is_blank(text[at])) {
        ++at;
    }
    std::size_t length = 0;
    const auto [number_end, error] = std::from_chars(text.data() + at, text.data() + text.size(), length);
    // Each byte takes two digits: a length beyond half the text cannot be true.
    if (error != std::errc() || number_end == text.data() + at || length > text.size() / 2) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(length);
    // The first digit of a pair waits here, -1 meaning none: '4' then 'd' gives 4 << 4 | 13 = 77.
    int high = -1;
    for (const char* c = number_end; c != text.data() + text.size(); ++c) {
        if (is_blank(*c)) {
            continue;
        }
        const int value = hex_value(*c);
        // Once length bytes are complete, a further digit fails, while trailing blanks still pass.
        if (value < 0 || bytes.size() == length) {
            return std::nullopt;
        }
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    if (high >= 0 || bytes.size() != length) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace lumivane
