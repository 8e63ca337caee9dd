#include "workspace/save_naming.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace lumivane {

namespace {

// Characters that no file name on Windows may hold.
constexpr std::string_view FORBIDDEN_NAME_CHARACTERS = "<>:\"/\\|?*";

// One code point of UTF-8 text and the bytes it takes; a malformed byte stands for itself.
struct CodePoint {
    char32_t value;
    std::size_t length;
};

CodePoint decode_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 1;
    if (at + length > text.size()) {
        return {lead, 1};
    }
    char32_t value = length == 1   ? lead
                     : length == 2 ? (lead & 0x1F)
                     : length == 3 ? (lead & 0x0F)
                                   : (lead & 0x07);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next >> 6) != 0x2) {
            return {lead, 1};
        }
        value = (value << 6) | (next & 0x3F);
    }
    return {value, length};
}

// White space as Unicode counts it (what a user may type into a catalog, no-break spaces included).
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool is_forbidden(char32_t c) {
    return c < 0x80 && FORBIDDEN_NAME_CHARACTERS.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        const auto cp = decode_at(text, begin);
        if (!is_white_space(cp.value)) {
            break;
        }
        begin += cp.length;
    }
    // Scan forward for the end of the last non-blank code point.
    std::size_t last_end = begin;
    for (std::size_t at = begin; at < end;) {
        const auto cp = decode_at(text, at);
        at += cp.length;
        if (!is_white_space(cp.value)) {
            last_end = at;
        }
    }
    return text.substr(begin, last_end - begin);
}

// Replaces every run of code points that match by a single "_".
template <typename Predicate>
std::string collapse_runs(std::string_view text, Predicate matches) {
    std::string out;
    bool in_run = false;
    for (std::size_t at = 0; at < text.size();) {
        const auto cp = decode_at(text, at);
        if (matches(cp.value)) {
            if (!in_run) {
                out += '_';
            }
            in_run = true;
        } else {
            out.append(text.substr(at, cp.length));
            in_run = false;
        }
        at += cp.length;
    }
    return out;
}

std::string lower_ascii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string filename_suffix_from(std::string_view catalog_text, std::string_view fallback) {
    std::string suffix(trimmed(catalog_text));
    if (suffix.empty()) {
        suffix = fallback;
    }
    if (!suffix.starts_with('_')) {
        suffix.insert(suffix.begin(), '_');
    }
    suffix = collapse_runs(suffix, is_forbidden);
    return collapse_runs(suffix, is_white_space);
}

std::filesystem::path default_save_name(const std::filesystem::path& photo_path, std::string_view suffix) {
    const std::u8string stem = photo_path.empty()
                                   ? std::u8string(DEFAULT_PHOTO_STEM.begin(), DEFAULT_PHOTO_STEM.end())
                                   : photo_path.filename().stem().u8string();
    std::u8string name = stem;
    name.append(suffix.begin(), suffix.end());
    name.append(PNG_EXTENSION.begin(), PNG_EXTENSION.end());
    return std::filesystem::path(name);
}

std::filesystem::path png_output_path(const std::filesystem::path& output) {
    const auto extension = output.extension().u8string();
    if (lower_ascii(std::string(extension.begin(), extension.end())) == PNG_EXTENSION) {
        return output;
    }
    auto png = output;
    png.replace_extension(std::filesystem::path(PNG_EXTENSION));
    return png;
}

}  // namespace lumivane
