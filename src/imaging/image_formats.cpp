/*
 * Answers questions about formats from the rows of IMAGE_FORMATS, so that a change to a row
 * reaches the lookups and the open dialog alike. Names are reduced to a lower-case extension with
 * its dot and go through format_with_extension, where each caller's rule says which rows count.
 * The table's order matters: the first fitting row wins, and the dialog lists its rows in that
 * order.
 */
#include "imaging/image_formats.h"

#include <algorithm>
#include <stdexcept>

#include "base/utf8_text.h"

namespace lumivane {

namespace {

constexpr std::string_view IMAGES_LABEL = "filetype_images";
constexpr std::string_view ALL_FILES_LABEL = "filetype_all";
constexpr std::string_view ALL_FILES_PATTERN = "*.*";

// Changes ASCII letters only, whatever the locale, so the bytes of other UTF-8 characters pass
// through untouched.
std::string lower_case(std::string text) {
    std::ranges::transform(text, text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

std::string lower_extension(const std::filesystem::path& path) {
    return lower_case(path_to_utf8(path.extension()));
}

// Compares whole extensions, so ".jp" does not match ".jpg"; an empty extension matches no row.
bool has_extension(const ImageFormat& format, std::string_view extension) {
    const std::vector<std::string_view> extensions = extensions_of(format);
    return std::ranges::find(extensions, extension) != extensions.end();
}

// The first format that the rule picks and whose extensions hold this one.
template <typename Rule>
const ImageFormat* format_with_extension(std::string_view extension, Rule picks) {
    const auto found = std::ranges::find_if(IMAGE_FORMATS, [&](const ImageFormat& format) {
        return picks(format) && has_extension(format, extension);
    });
    // The pointer leads into the constant table and stays valid for the whole run.
    return found != IMAGE_FORMATS.end() ? &*found : nullptr;
}

std::string patterns_of(const ImageFormat& format) {
    std::string patterns;
    for (const std::string_view extension : extensions_of(format)) {
        patterns.append(patterns.empty() ? "*" : " *").append(extension);
    }
    return patterns;
}

// The row of the encoder's format.
const ImageFormat& image_format_of(SaveFormat encoder) {
    // A row without an encoder holds an empty optional, which equals no SaveFormat.
    const auto found = std::ranges::find_if(
        IMAGE_FORMATS, [encoder](const ImageFormat& format) { return format.encoder == encoder; });
    if (found == IMAGE_FORMATS.end()) {
        throw std::invalid_argument("unknown save format");
    }
    return *found;
}

}  // namespace

std::vector<std::string_view> extensions_of(const ImageFormat& format) {
    std::vector<std::string_view> extensions;
    // ".jpg .jpeg" is cut at position 4 into ".jpg" and the rest ".jpeg", which has no blank and
    // is taken whole. The views point into the format's own text, not into the returned vector.
    std::string_view rest = format.extensions;
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        extensions.push_back(rest.substr(0, blank));
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
    return extensions;
}

std::string_view result_extension(SaveFormat encoder) {
    // The vector is temporary, but the view copied out of it refers to the table's text.
    return extensions_of(image_format_of(encoder)).front();
}

bool holds_sixteen_bits(SaveFormat encoder) {
    // This is not a column of the table, so a new encoder needs a decision here as well.
    return encoder == SaveFormat::Png || encoder == SaveFormat::Tiff;
}

bool is_photo_loader(std::string_view loader) {
    // BMP's row has an empty loader, which an empty name would match without the first test.
    return !loader.empty() && std::ranges::any_of(IMAGE_FORMATS, [loader](const ImageFormat& format) {
        return format.loader == loader;
    });
}

SaveFormat save_format_for(const std::filesystem::path& target) {
    const ImageFormat* format = format_with_extension(
        lower_extension(target), [](const ImageFormat& row) { return row.saved_by_window; });
    // Dereferencing is allowed because the rows with saved_by_window set have an encoder. A ".tif"
    // name gives PNG here, as TIFF's row lacks that flag.
    return format != nullptr ? *format->encoder : SaveFormat::Png;
}

std::optional<SaveFormat> save_format_named_by(const std::filesystem::path& target) {
    const ImageFormat* format = format_with_extension(
        lower_extension(target), [](const ImageFormat& row) { return row.written_by_tool; });
    return format != nullptr ? format->encoder : std::nullopt;
}

std::optional<SaveFormat> tool_format_called(std::string_view name) {
    // "JPG" becomes ".jpg" and is found; ".jpg" becomes "..jpg" and is not.
    const ImageFormat* format = format_with_extension(
        "." + lower_case(std::string(name)), [](const ImageFormat& row) { return row.written_by_tool; });
    return format != nullptr ? format->encoder : std::nullopt;
}

std::vector<FilePatternRow> supported_file_patterns() {
    FilePatternRow images{std::string(IMAGES_LABEL), {}};
    // Kept apart because the combined row must come first but is complete only after the loop. The
    // present table gives it "*.png *.jpg *.jpeg *.webp *.bmp", followed by rows for PNG, JPEG and
    // WebP and the one for all files.
    std::vector<FilePatternRow> own_rows;
    for (const ImageFormat& format : IMAGE_FORMATS) {
        if (!format.in_open_dialog) {
            continue;
        }
        const std::string patterns = patterns_of(format);
        images.patterns.append(images.patterns.empty() ? "" : " ").append(patterns);
        if (format.open_dialog_row) {
            own_rows.push_back({std::string(format.name), patterns});
        }
    }
    std::vector<FilePatternRow> rows{std::move(images)};
    rows.insert(rows.end(), own_rows.begin(), own_rows.end());
    rows.push_back({std::string(ALL_FILES_LABEL), std::string(ALL_FILES_PATTERN)});
    return rows;
}

}  // namespace lumivane
