/*
 * Builds the names of saved results from UTF-8 text. A suffix is trimmed, prefixed and then
 * cleaned in two passes of one run-collapsing loop. The default name joins stem, suffix and
 * extension without checking characters, so it relies on a suffix cleaned beforehand. The PNG
 * output path changes the extension alone.
 */
#include "workspace/save_naming.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "base/text_trim.h"
#include "base/utf8_text.h"

namespace lumivane {

namespace {

// Characters that no file name on Windows may hold.
constexpr std::string_view FORBIDDEN_NAME_CHARACTERS = "<>:\"/\\|?*";

// The range test comes first because the cast keeps only the low byte: U+013C would otherwise pass
// for "<" (0x3C).
bool is_forbidden(char32_t c) {
    return c < 0x80 && FORBIDDEN_NAME_CHARACTERS.find(static_cast<char>(c)) != std::string_view::npos;
}

// Replaces every run of code points that match by a single "_".
template <typename Predicate>
std::string collapse_runs(std::string_view text, Predicate matches) {
    std::string out;
    bool in_run = false;
    for (std::size_t at = 0; at < text.size();) {
        const auto cp = decode_utf8_at(text, at);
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
    // Taking unsigned char keeps UTF-8 bytes above 0x7F from reaching std::tolower as negative
    // values, which is undefined.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string filename_suffix_from(std::string_view catalog_text, std::string_view fallback) {
    std::string suffix = trim_whitespace(catalog_text);
    if (suffix.empty()) {
        suffix = fallback;
    }
    // Checked before cleaning, so ":x" becomes "_:x" and ends as "__x".
    if (!suffix.starts_with('_')) {
        suffix.insert(suffix.begin(), '_');
    }
    // Separate passes merge each kind of run by itself: "a: b" becomes "a_ b", then "a__b".
    suffix = collapse_runs(suffix, is_forbidden);
    return collapse_runs(suffix, is_white_space);
}

std::filesystem::path default_save_name(const std::filesystem::path& photo_path, std::string_view suffix) {
    const std::u8string stem = photo_path.empty()
                                   ? std::u8string(DEFAULT_PHOTO_STEM.begin(), DEFAULT_PHOTO_STEM.end())
                                   : photo_path.filename().stem().u8string();
    // Joined as char8_t so that the path reads the bytes as UTF-8, not in the platform's narrow
    // encoding.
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
