#include "errors/memory_pattern.h"

#include <algorithm>
#include <array>
#include <string>

namespace lumivane {
namespace {

// The alternatives of VREL_MEMORY_PATTERN that are plain texts, in lower case; `bad[_ ]alloc` is
// written out as its two spellings.
constexpr std::array<std::string_view, 14> MEMORY_TEXTS = {
    "unable to allocate", "memoryerror",        "bad_alloc",           "bad alloc",
    "out of memory",      "not enough memory",  "insufficient memory", "failed to allocate",
    "error allocating",   "cannot allocate",    "e_outofmemory",       "887a0005",
    "887a0006",           "decompression bomb",
};
constexpr std::string_view PIXEL_LIMIT_PREFIX = "exceeds limit of ";
constexpr std::string_view PIXEL_LIMIT_SUFFIX = " pixels";

// Case folding of the pattern's engine: ASCII letters only, every other byte as it is.
std::string to_lower_ascii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

// "exceeds limit of ", one or more decimal digits, then " pixels".
bool holds_pixel_limit(std::string_view lower) {
    for (auto start = lower.find(PIXEL_LIMIT_PREFIX); start != std::string_view::npos;
         start = lower.find(PIXEL_LIMIT_PREFIX, start + 1)) {
        auto position = start + PIXEL_LIMIT_PREFIX.size();
        const auto digits_begin = position;
        while (position < lower.size() && is_decimal_digit(lower[position])) {
            ++position;
        }
        if (position > digits_begin && lower.substr(position).starts_with(PIXEL_LIMIT_SUFFIX)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool _vrel_reports_memory_shortage(std::string_view message) {
    const std::string lower = to_lower_ascii(message);
    const std::string_view text = lower;
    return std::any_of(
               MEMORY_TEXTS.begin(), MEMORY_TEXTS.end(),
               [&](std::string_view needle) { return text.find(needle) != std::string_view::npos; }) ||
           holds_pixel_limit(text);
}

bool _vrel_holds_error_report(std::string_view message) {
    return message.find(VREL_ERROR_REPORT_MARKER) != std::string_view::npos;
}

}  // namespace lumivane
