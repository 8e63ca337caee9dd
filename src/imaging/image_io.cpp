#include "imaging/image_io.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vips/vips8>

#include "base/atomic_file.h"
#include "imaging/bmp_header.h"
#include "imaging/png_encoder.h"
#include "imaging/vips_support.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace lumivane {

namespace fs = std::filesystem;
using vips::VImage;

namespace {

constexpr int JPEG_QUALITY = 95;
constexpr int WEBP_QUALITY = 95;
constexpr double OPAQUE_ALPHA = 255.0;
// Enough of the file's start to tell the formats apart.
constexpr std::size_t SIGNATURE_BYTES = 64;

// Loaders for photographs; documents and data formats (SVG, PDF, CSV, matrices...) are refused.
constexpr std::array<std::string_view, 9> PHOTO_LOADERS = {
    "VipsForeignLoadJpegSource",  "VipsForeignLoadPngSource",  "VipsForeignLoadWebpSource",
    "VipsForeignLoadNsgifSource", "VipsForeignLoadTiffSource", "VipsForeignLoadHeifSource",
    "VipsForeignLoadJxlSource",   "VipsForeignLoadJp2kSource", "VipsForeignLoadPpmSource"};

void discard_library_warning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

std::string quoted(const fs::path& path) {
    return "\"" + utf8_path(path) + "\"";
}

// Reads the start of the file; throws with the system's reason when the file cannot be read.
std::string read_signature(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) {
        throw std::runtime_error("cannot open " + quoted(path) + ": No such file or directory");
    }
    if (fs::is_directory(status)) {
        throw std::runtime_error("cannot open " + quoted(path) + ": Is a directory");
    }
    // A device or a pipe may never end (/dev/zero) or never deliver (a pipe without a writer), and the
    // decoder would wait or spin for good; only a file that can be read to its end is a photo. A link
    // counts by what it points to, so /dev/stdin taken from a file still works.
    if (!fs::is_regular_file(status)) {
        throw std::runtime_error("cannot open " + quoted(path) +
                                 ": not a regular file (a device, a pipe or a socket)");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " + quoted(path) + ": " + std::strerror(errno));
    }
    std::string bytes(SIGNATURE_BYTES, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

std::vector<char> read_whole_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        throw std::runtime_error("cannot open " + quoted(path) + ": " + std::strerror(errno));
    }
    const std::streamoff size = file.tellg();
    std::vector<char> bytes(static_cast<std::size_t>(std::max<std::streamoff>(size, 0)));
    file.seekg(0);
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        throw std::runtime_error("cannot read " + quoted(path));
    }
    return bytes;
}

// Opens a non-BMP file through the library's source loaders; only the header is read here.
VImage open_with_source_loader(const fs::path& path, bool for_decoding) {
    vips::VSource source = vips::VSource::new_from_file(utf8_path(path).c_str());
    const char* loader = vips_foreign_find_load_source(source.get_source());
    if (loader == nullptr) {
        vips_error_clear();
        throw std::runtime_error(quoted(path) + " is not a supported image file");
    }
    if (std::ranges::find(PHOTO_LOADERS, std::string_view(loader)) == PHOTO_LOADERS.end()) {
        throw std::runtime_error(quoted(path) + " is not a supported image file");
    }
    vips::VOption* options = VImage::option();
    if (for_decoding) {
        // Sequential reading lets a truncated file fail while pixels are read instead of coming out grey.
        options->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_ERROR);
    }
    return VImage::new_from_source(source, "", options);
}

// Any colour model and sample format to three 8-bit channels; alpha is dropped, never blended.
VImage to_rgb8(VImage image) {
    const VipsInterpretation interpretation = image.guess_interpretation();
    switch (interpretation) {
        case VIPS_INTERPRETATION_sRGB:
        case VIPS_INTERPRETATION_RGB:
        case VIPS_INTERPRETATION_B_W:
        case VIPS_INTERPRETATION_MULTIBAND:
            break;
        case VIPS_INTERPRETATION_RGB16:
            image = image.colourspace(VIPS_INTERPRETATION_sRGB);
            break;
        case VIPS_INTERPRETATION_GREY16:
            image = image.colourspace(VIPS_INTERPRETATION_B_W);
            break;
        default:  // CMYK, Lab, XYZ, scRGB and the like
            image = image.colourspace(VIPS_INTERPRETATION_sRGB);
            break;
    }
    if (image.format() == VIPS_FORMAT_USHORT) {
        image = (image >> 8).cast(VIPS_FORMAT_UCHAR);
    } else if (image.format() != VIPS_FORMAT_UCHAR) {
        image = image.cast(VIPS_FORMAT_UCHAR);
    }
    if (image.bands() == 2) {
        image = image.extract_band(0);
    } else if (image.bands() > 3) {
        image = image.extract_band(0, VImage::option()->set("n", 3));
    }
    if (image.bands() == 1) {
        image = VImage::bandjoin({image, image, image});
    }
    return image;
}

// Rows decoded per step: enough to keep the per-call overhead small, few enough to keep memory flat.
constexpr int DECODE_STRIP_ROWS = 256;

// Decodes on the calling thread, strip by strip, straight into the photo's buffer. The library's
// threaded sinks lose a sequential loader's read error now and then (a truncated PNG then comes
// out partly grey as if it were whole); evaluated on one thread, every error reaches us.
Photo decode_to_photo(VImage image) {
    image = to_rgb8(image);
    const int width = image.width();
    const int height = image.height();
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> rgb = allocate_pixel_buffer(row_bytes * static_cast<std::size_t>(height));
    std::unique_ptr<VipsRegion, decltype(&g_object_unref)> region(vips_region_new(image.get_image()),
                                                                  &g_object_unref);
    for (int top = 0; top < height; top += DECODE_STRIP_ROWS) {
        VipsRect strip{0, top, width, std::min(DECODE_STRIP_ROWS, height - top)};
        if (vips_region_prepare(region.get(), &strip) != 0) {
            throw vips::VError();
        }
        for (int y = strip.top; y < strip.top + strip.height; ++y) {
            const auto* source = reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region.get(), 0, y));
            std::memcpy(rgb.data() + static_cast<std::size_t>(y) * row_bytes, source, row_bytes);
        }
    }
    return Photo(width, height, std::move(rgb));
}

std::vector<std::uint8_t> take_blob(VipsBlob* blob) {
    // Released even when the copy below cannot get its memory.
    const auto release = [](VipsBlob* owned) { vips_area_unref(reinterpret_cast<VipsArea*>(owned)); };
    const std::unique_ptr<VipsBlob, decltype(release)> owned(blob, release);
    std::size_t size = 0;
    const auto* data = static_cast<const std::uint8_t*>(vips_blob_get(blob, &size));
    return std::vector<std::uint8_t>(data, data + size);
}

std::uint32_t read_le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void append_le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// This libvips writes an EXIF chunk into WebP even when told to strip metadata: the chunks EXIF,
// XMP and ICCP are dropped here, and a file left with nothing but its bitstream becomes a plain
// simple-format WebP.
std::vector<std::uint8_t> strip_webp_metadata(const std::vector<std::uint8_t>& file) {
    constexpr std::size_t RIFF_HEADER = 12;
    constexpr std::size_t CHUNK_HEADER = 8;
    constexpr std::uint8_t METADATA_FLAGS = 0x20 | 0x08 | 0x04;  // ICC profile, EXIF, XMP
    if (file.size() < RIFF_HEADER || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WEBP", 4) != 0) {
        throw std::runtime_error("the WebP encoder gave no WebP file");
    }
    struct Chunk {
        std::string name;
        std::size_t offset;
        std::size_t size;  // header, payload and padding
    };
    std::vector<Chunk> kept;
    for (std::size_t at = RIFF_HEADER; at + CHUNK_HEADER <= file.size();) {
        const std::uint32_t payload = read_le32(file.data() + at + 4);
        const std::size_t size = CHUNK_HEADER + payload + (payload % 2);
        if (at + size > file.size()) {
            throw std::runtime_error("the WebP encoder gave a damaged file");
        }
        std::string name(reinterpret_cast<const char*>(file.data() + at), 4);
        if (name != "EXIF" && name != "XMP " && name != "ICCP") {
            kept.push_back({std::move(name), at, size});
        }
        at += size;
    }
    std::vector<std::uint8_t> out(file.begin(), file.begin() + RIFF_HEADER);
    const bool extended = !kept.empty() && kept.front().name == "VP8X";
    const bool bitstream_only =
        extended && kept.size() == 2 && (file[kept.front().offset + CHUNK_HEADER] & ~METADATA_FLAGS) == 0;
    for (std::size_t i = bitstream_only ? 1 : 0; i < kept.size(); ++i) {
        const auto begin = file.begin() + static_cast<std::ptrdiff_t>(kept[i].offset);
        out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(kept[i].size));
        if (i == 0 && extended) {
            out[RIFF_HEADER + CHUNK_HEADER] &= static_cast<std::uint8_t>(~METADATA_FLAGS);
        }
    }
    std::vector<std::uint8_t> riff_size;
    append_le32(riff_size, static_cast<std::uint32_t>(out.size() - 8));
    std::copy(riff_size.begin(), riff_size.end(), out.begin() + 4);
    return out;
}

// RGB for JPEG, opaque RGBA for the others.
VImage saveable_image(const Photo& photo, SaveFormat format) {
    const VImage rgb = wrap_photo(photo);
    return format == SaveFormat::Jpeg ? rgb : rgb.bandjoin_const({OPAQUE_ALPHA});
}

vips::VOption* jpeg_options() {
    return VImage::option()
        ->set("Q", JPEG_QUALITY)
        ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF)
        ->set("strip", true);
}

vips::VOption* webp_options() {
    return VImage::option()->set("Q", WEBP_QUALITY)->set("strip", true);
}

std::string lower_extension(const fs::path& path) {
    std::string extension = utf8_path(path.extension());
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string system_error_text(int error_number) {
    return std::system_category().message(error_number);
}

// Writes the encoded photo into the open file: PNG and JPEG stream straight from the encoder, so a
// large photo's file never sits in memory; WebP is cleaned of metadata in memory first.
void write_encoded(const Photo& photo, SaveFormat format, AtomicFile& file) {
    if (format == SaveFormat::Png) {
        encode_png(photo, [&file](std::string_view bytes) { file.write(bytes); });
        return;
    }
    if (format == SaveFormat::Webp) {
        const std::vector<std::uint8_t> bytes = encode_photo(photo, format);
        file.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return;
    }
    const VImage image = saveable_image(photo, format);
    vips::VTarget target = vips::VTarget::new_to_descriptor(file.descriptor());
    image.jpegsave_target(target, jpeg_options());
}

// The permissions of an existing regular file at the target, after checking that the user could
// open it for writing; nothing when there is no such file.
std::optional<fs::perms> permissions_of_replaceable_file(const fs::path& target) {
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (error || !fs::is_regular_file(status)) {
        return std::nullopt;
    }
#ifdef _WIN32
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
        throw std::runtime_error("cannot write " + quoted(target) + ": " + system_error_text(EACCES));
    }
#else
    if (::access(target.c_str(), W_OK) != 0 && errno == EACCES) {
        throw std::runtime_error("cannot write " + quoted(target) + ": " + system_error_text(EACCES));
    }
#endif
    return status.permissions();
}

}  // namespace

std::string utf8_path(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::string library_error_text(const vips::VError& error) {
    std::string text = error.what();
    std::ranges::replace(text, '\n', ' ');
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

void initialise_image_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("lumivane") != 0) {
            const std::string reason = vips_error_buffer();
            vips_error_clear();
            throw std::runtime_error("cannot start the image library: " + reason);
        }
        // Photos pass through once; cached operations would only pin their buffers in memory.
        vips_cache_set_max(0);
        // Decoder warnings become errors through fail_on; their text has no reader on the console.
        g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, discard_library_warning, nullptr);
    });
}

ImageSize read_image_size(const fs::path& path) {
    initialise_image_library();
    const std::string signature = read_signature(path);
    if (is_bmp_signature(signature)) {
        std::ifstream file(path, std::ios::binary);
        return read_bmp_size(file, utf8_path(path));
    }
    try {
        const VImage image = open_with_source_loader(path, false);
        return {image.width(), image.height()};
    } catch (const vips::VError& error) {
        throw std::runtime_error("cannot read " + quoted(path) + ": " + library_error_text(error));
    }
}

Photo decode_photo(const fs::path& path) {
    initialise_image_library();
    const std::string signature = read_signature(path);
    try {
        if (is_bmp_signature(signature)) {
            // Checks the header first: the BMP decoder accepts files that are not BMPs at all.
            std::ifstream file(path, std::ios::binary);
            read_bmp_size(file, utf8_path(path));
            const std::vector<char> bytes = read_whole_file(path);
            return decode_to_photo(VImage::new_from_buffer(
                bytes.data(), bytes.size(), "", VImage::option()->set("fail_on", VIPS_FAIL_ON_ERROR)));
        }
        return decode_to_photo(open_with_source_loader(path, true));
    } catch (const vips::VError& error) {
        throw std::runtime_error("cannot decode " + quoted(path) + ": " + library_error_text(error));
    }
}

SaveFormat save_format_for(const fs::path& target) {
    const std::string extension = lower_extension(target);
    if (extension == ".jpg" || extension == ".jpeg") {
        return SaveFormat::Jpeg;
    }
    if (extension == ".webp") {
        return SaveFormat::Webp;
    }
    return SaveFormat::Png;
}

std::vector<std::uint8_t> encode_photo(const Photo& photo, SaveFormat format) {
    if (photo.empty()) {
        throw std::invalid_argument("cannot encode an empty photo");
    }
    if (format == SaveFormat::Png) {
        std::vector<std::uint8_t> bytes;
        encode_png(photo,
                   [&bytes](std::string_view part) { bytes.insert(bytes.end(), part.begin(), part.end()); });
        return bytes;
    }
    initialise_image_library();
    try {
        const VImage image = saveable_image(photo, format);
        switch (format) {
            case SaveFormat::Jpeg:
                return take_blob(image.jpegsave_buffer(jpeg_options()));
            case SaveFormat::Webp:
                return strip_webp_metadata(take_blob(image.webpsave_buffer(webp_options())));
            case SaveFormat::Png:
                break;  // encoded above
        }
    } catch (const vips::VError& error) {
        throw std::runtime_error("cannot encode the image: " + library_error_text(error));
    }
    throw std::invalid_argument("unknown save format");
}

void save_photo(const Photo& photo, const fs::path& requested_target) {
    if (photo.empty()) {
        throw std::invalid_argument("cannot save an empty photo");
    }
    if (!requested_target.has_filename()) {
        throw std::runtime_error("cannot write " + quoted(requested_target) + ": no file name given");
    }
    fs::path target = requested_target;
    std::error_code error;
    // A link is written through, as opening the name for writing would.
    if (fs::is_symlink(target, error)) {
        const fs::path resolved = fs::weakly_canonical(target, error);
        if (!error) {
            target = resolved;
        }
    }
    const fs::path absolute_target = fs::absolute(target, error);
    if (!error) {
        target = absolute_target;
    }
    const fs::path folder = target.parent_path();
    fs::create_directories(folder, error);
    if (error) {
        throw std::runtime_error("cannot create the folder " + quoted(folder) + ": " + error.message());
    }

    // The format follows the name the user chose, even when it is a link to another name.
    const SaveFormat format = save_format_for(requested_target);
    // Replacing by rename would get past a file the user may not write to; opening it would not.
    const std::optional<fs::perms> existing_permissions = permissions_of_replaceable_file(target);
    initialise_image_library();
    // Every way out of this function before the commit, by any exception, removes the temporary file.
    AtomicFile file(target);
    std::string reason;
    try {
        write_encoded(photo, format, file);
        // The new file keeps the access rights of the one it replaces.
        file.commit(existing_permissions);
        return;
    } catch (const vips::VError& failure) {
        reason = library_error_text(failure);
    } catch (const std::system_error& failure) {
        reason = failure.code().message();
    } catch (const std::bad_alloc&) {
        reason = "not enough memory (std::bad_alloc)";
    } catch (const std::exception& failure) {
        reason = failure.what();
    } catch (...) {
        reason = "unknown error";
    }
    throw std::runtime_error("cannot write " + quoted(requested_target) + ": " + reason);
}

}  // namespace lumivane
