#pragma once
// The one table of the photo file formats the program knows: how their files are named, which of the
// image library's loaders reads them, who writes them and where the open dialog offers them. The open
// dialog's file types, the window's and the batch tool's choice of format by a name and the loaders
// the reader accepts all follow it. May be used from any thread.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The encoders a result can be written with.
enum class SaveFormat { Png, Jpeg, Webp, Tiff };

struct ImageFormat {
    std::string_view name;  // as the dialogs and the README name it
    // Lower case with the dot, blank-separated; a result in this format gets the first.
    std::string_view extensions;
    // The image library's source loader that reads it. Every format here is read; BMP has no source
    // loader: its header is checked first and the whole file decoded from memory.
    std::string_view loader;
    bool in_open_dialog = false;   // among the open dialog's photo files ("filetype_images")
    bool open_dialog_row = false;  // with a row of its own in the open dialog as well
    std::optional<SaveFormat> encoder = std::nullopt;  // none: never written
    bool saved_by_window = false;  // the window writes it when the chosen name has its extension
    bool written_by_tool = false;  // the batch tool writes it (OUTPUT's extension, --format)
};

// Photographs only: the loaders of documents and data formats (SVG, PDF, CSV, matrices...) are
// refused. The open dialog names four formats; the others open through its "every file" row.
inline constexpr std::array<ImageFormat, 10> IMAGE_FORMATS = {{
    {.name = "PNG",
     .extensions = ".png",
     .loader = "VipsForeignLoadPngSource",
     .in_open_dialog = true,
     .open_dialog_row = true,
     .encoder = SaveFormat::Png,
     .saved_by_window = true,
     .written_by_tool = true},
    {.name = "JPEG",
     .extensions = ".jpg .jpeg",
     .loader = "VipsForeignLoadJpegSource",
     .in_open_dialog = true,
     .open_dialog_row = true,
     .encoder = SaveFormat::Jpeg,
     .saved_by_window = true,
     .written_by_tool = true},
    {.name = "WebP",
     .extensions = ".webp",
     .loader = "VipsForeignLoadWebpSource",
     .in_open_dialog = true,
     .open_dialog_row = true,
     .encoder = SaveFormat::Webp,
     .saved_by_window = true,
     .written_by_tool = true},
    {.name = "BMP", .extensions = ".bmp", .loader = "", .in_open_dialog = true},
    {.name = "TIFF",
     .extensions = ".tif .tiff",
     .loader = "VipsForeignLoadTiffSource",
     .encoder = SaveFormat::Tiff,
     .written_by_tool = true},
    {.name = "GIF", .extensions = ".gif", .loader = "VipsForeignLoadNsgifSource"},
    {.name = "HEIF", .extensions = ".heic .heif .avif", .loader = "VipsForeignLoadHeifSource"},
    {.name = "JPEG XL", .extensions = ".jxl", .loader = "VipsForeignLoadJxlSource"},
    {.name = "JPEG 2000", .extensions = ".jp2 .j2k .jpx", .loader = "VipsForeignLoadJp2kSource"},
    {.name = "PPM", .extensions = ".ppm .pgm .pbm .pnm", .loader = "VipsForeignLoadPpmSource"},
}};

// The format's extensions, in the table's order.
std::vector<std::string_view> extensions_of(const ImageFormat& format);

// The extension a result in this format gets: ".png", ".jpg", ".webp", ".tif".
std::string_view result_extension(SaveFormat encoder);

// True when the format keeps a 16-bit photo's samples (PNG, TIFF); JPEG and WebP hold 8 bits.
bool holds_sixteen_bits(SaveFormat encoder);

// True when the loader reads a format of the table.
bool is_photo_loader(std::string_view loader);

// The window's rule: the extension (any letter case) of a format the window saves gives that
// format (.jpg and .jpeg JPEG, .webp WebP), every other extension or none PNG.
SaveFormat save_format_for(const std::filesystem::path& target);

// The batch tool's rule: the format that the name's extension asks for (any letter case), among
// those the tool writes (.png, .jpg and .jpeg, .webp, .tif and .tiff); nothing for any other
// extension or none.
std::optional<SaveFormat> save_format_named_by(const std::filesystem::path& target);

// The format that --format names: an extension without its dot (png, jpg, jpeg, webp, tif, tiff; any
// letter case, as in a file's name) of a format the batch tool writes; nothing for any other text.
std::optional<SaveFormat> tool_format_called(std::string_view name);

// One row of the open dialog's file types.
struct FilePatternRow {
    std::string label;     // a message key when it begins with "filetype_", else shown as it stands
    std::string patterns;  // blank-separated, e.g. "*.jpg *.jpeg"
};

// The open dialog's file types, in order (the first is selected when the dialog opens): every photo
// file it offers ("filetype_images"), a row for each format with a row of its own, then every file
// ("filetype_all").
std::vector<FilePatternRow> supported_file_patterns();

}  // namespace lumivane
