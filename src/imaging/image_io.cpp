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
#include "imaging/result_metadata.h"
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

std::vector<std::uint8_t> blob_field(const VImage& image, const char* name) {
    if (image.get_typeof(name) != VIPS_TYPE_BLOB) {
        return {};
    }
    std::size_t size = 0;
    const auto* data = static_cast<const std::uint8_t*>(image.get_blob(name, &size));
    return std::vector<std::uint8_t>(data, data + size);
}

// A profile describes the pixels only while they keep their encoded RGB values: a CMYK, Lab or grey
// photo becomes RGB by a conversion, and its profile would then describe something else.
bool profile_fits_rgb8(const std::vector<std::uint8_t>& profile, const VImage& image) {
    constexpr std::size_t PROFILE_HEADER = 128;
    constexpr std::size_t COLOUR_SPACE_AT = 16;
    if (profile.size() < PROFILE_HEADER || std::memcmp(profile.data() + COLOUR_SPACE_AT, "RGB ", 4) != 0 ||
        image.bands() < 3) {
        return false;
    }
    const VipsInterpretation interpretation = image.guess_interpretation();
    return interpretation == VIPS_INTERPRETATION_sRGB || interpretation == VIPS_INTERPRETATION_RGB ||
           interpretation == VIPS_INTERPRETATION_RGB16;
}

PhotoMetadata read_metadata(const VImage& image) {
    PhotoMetadata metadata;
    std::vector<std::uint8_t> profile = blob_field(image, VIPS_META_ICC_NAME);
    if (profile_fits_rgb8(profile, image)) {
        metadata.icc_profile = std::move(profile);
    }
    if (image.get_typeof(VIPS_META_ORIENTATION) == G_TYPE_INT) {
        const int orientation = image.get_int(VIPS_META_ORIENTATION);
        metadata.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    }
    metadata.exif = blob_field(image, VIPS_META_EXIF_NAME);
    metadata.xmp = blob_field(image, VIPS_META_XMP_NAME);
    return metadata;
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

void set_blob_field(VImage& image, const char* name, const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) {
        vips_image_set_blob_copy(image.get_image(), name, bytes.data(), bytes.size());
    }
}

// RGB for JPEG and TIFF, opaque RGBA for the others, carrying the result's profile, orientation and
// XMP; the savers write exactly those when they are not told to strip, and an EXIF block of their
// own that holds the orientation (jpeg_with_exif_block and webp_with_exif_block put a photo's
// whole EXIF in its place).
VImage saveable_image(const Photo& photo, SaveFormat format, const ResultMetadata& metadata) {
    const VImage rgb = wrap_photo(photo);
    VImage image =
        format == SaveFormat::Jpeg || format == SaveFormat::Tiff ? rgb : rgb.bandjoin_const({OPAQUE_ALPHA});
    if (!metadata.empty()) {
        set_blob_field(image, VIPS_META_ICC_NAME, metadata.icc_profile);
        set_blob_field(image, VIPS_META_XMP_NAME, metadata.xmp);
        image.set(VIPS_META_ORIENTATION, metadata.orientation);
    }
    return image;
}

std::uint16_t read_be16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

// The library writes EXIF from the image's own fields, so the tags of a photo's EXIF that it was
// not loaded with would be dropped: the result's own block replaces the one it wrote (JPEG's APP1
// "Exif" segment, before any other APP1 when it wrote none).
std::vector<std::uint8_t> jpeg_with_exif_block(const std::vector<std::uint8_t>& file,
                                               const std::vector<std::uint8_t>& exif) {
    constexpr std::size_t MAXIMUM_SEGMENT = 65535;
    constexpr std::uint8_t APP0 = 0xE0;
    constexpr std::uint8_t APP1 = 0xE1;
    constexpr std::uint8_t START_OF_SCAN = 0xDA;
    if (exif.size() + 2 > MAXIMUM_SEGMENT) {
        throw std::runtime_error("the photo's EXIF data is too large for a JPEG file");
    }
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) {
        throw std::runtime_error("the JPEG encoder gave no JPEG file");
    }
    std::size_t insert_at = 2;
    std::size_t replaced_size = 0;
    for (std::size_t at = 2; at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != START_OF_SCAN;) {
        const std::size_t size = 2 + read_be16(file.data() + at + 2);
        if (file[at + 1] == APP0) {
            insert_at = at + size;
        } else if (file[at + 1] == APP1 && at + 10 <= file.size() &&
                   std::memcmp(file.data() + at + 4, "Exif", 4) == 0) {
            insert_at = at;
            replaced_size = size;
            break;
        }
        at += size;
    }
    if (insert_at + replaced_size > file.size()) {
        throw std::runtime_error("the JPEG encoder gave a damaged file");
    }
    std::vector<std::uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(insert_at));
    const std::size_t length = exif.size() + 2;
    out.insert(out.end(),
               {0xFF, APP1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), exif.begin(), exif.end());
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(insert_at + replaced_size), file.end());
    return out;
}

// The same for WebP's EXIF chunk, which the library writes into the extended format with the
// metadata; a file without one gets it at its end.
std::vector<std::uint8_t> webp_with_exif_block(const std::vector<std::uint8_t>& file,
                                               const std::vector<std::uint8_t>& exif) {
    constexpr std::size_t RIFF_HEADER = 12;
    constexpr std::size_t CHUNK_HEADER = 8;
    constexpr std::uint8_t EXIF_FLAG = 0x08;
    if (file.size() < RIFF_HEADER + CHUNK_HEADER || std::memcmp(file.data() + RIFF_HEADER, "VP8X", 4) != 0) {
        throw std::runtime_error("the WebP encoder gave no extended WebP file");
    }
    std::vector<std::uint8_t> out(file.begin(), file.begin() + RIFF_HEADER);
    const auto append_exif = [&] {
        out.insert(out.end(), {'E', 'X', 'I', 'F'});
        append_le32(out, static_cast<std::uint32_t>(exif.size()));
        out.insert(out.end(), exif.begin(), exif.end());
        if (exif.size() % 2 != 0) {
            out.push_back(0);
        }
    };
    bool written = false;
    for (std::size_t at = RIFF_HEADER; at + CHUNK_HEADER <= file.size();) {
        const std::uint32_t payload = read_le32(file.data() + at + 4);
        const std::size_t size = CHUNK_HEADER + payload + (payload % 2);
        if (at + size > file.size()) {
            throw std::runtime_error("the WebP encoder gave a damaged file");
        }
        if (std::memcmp(file.data() + at, "EXIF", 4) == 0) {
            append_exif();
            written = true;
        } else {
            const auto begin = file.begin() + static_cast<std::ptrdiff_t>(at);
            out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(size));
        }
        at += size;
    }
    if (!written) {
        append_exif();
    }
    out[RIFF_HEADER + CHUNK_HEADER] |= EXIF_FLAG;
    std::vector<std::uint8_t> riff_size;
    append_le32(riff_size, static_cast<std::uint32_t>(out.size() - 8));
    std::copy(riff_size.begin(), riff_size.end(), out.begin() + 4);
    return out;
}

vips::VOption* jpeg_options(const ResultMetadata& metadata) {
    return VImage::option()
        ->set("Q", JPEG_QUALITY)
        ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF)
        ->set("strip", metadata.empty());
}

vips::VOption* webp_options(const ResultMetadata& metadata) {
    return VImage::option()->set("Q", WEBP_QUALITY)->set("strip", metadata.empty());
}

vips::VOption* tiff_options(const ResultMetadata& metadata) {
    return VImage::option()
        ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE)
        ->set("predictor", VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL)
        ->set("strip", metadata.empty());
}

std::vector<std::uint8_t> encode_webp(const Photo& photo, const ResultMetadata& metadata) {
    const VImage image = saveable_image(photo, SaveFormat::Webp, metadata);
    std::vector<std::uint8_t> file = take_blob(image.webpsave_buffer(webp_options(metadata)));
    if (metadata.empty()) {
        return strip_webp_metadata(file);
    }
    return metadata.exif_is_the_photos ? webp_with_exif_block(file, metadata.exif) : file;
}

std::vector<std::uint8_t> encode_jpeg(const Photo& photo, const ResultMetadata& metadata) {
    const VImage image = saveable_image(photo, SaveFormat::Jpeg, metadata);
    std::vector<std::uint8_t> file = take_blob(image.jpegsave_buffer(jpeg_options(metadata)));
    return metadata.exif_is_the_photos ? jpeg_with_exif_block(file, metadata.exif) : file;
}

// The PNG encoder's chunks for the result's metadata; they point into exif_tiff, which must outlive
// them.
PngMetadata png_metadata(const ResultMetadata& metadata, std::vector<std::uint8_t>& exif_tiff) {
    exif_tiff = exif_tiff_data(metadata.exif);
    return {metadata.icc_profile, exif_tiff, metadata.xmp};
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

// Writes the encoded photo into the open file: PNG, JPEG and TIFF stream straight from the encoder,
// so a large photo's file never sits in memory; WebP is cleaned of metadata in memory first.
void write_encoded(const Photo& photo, SaveFormat format, const ResultMetadata& metadata, AtomicFile& file) {
    if (format == SaveFormat::Png) {
        std::vector<std::uint8_t> exif_tiff;
        encode_png(
            photo, [&file](std::string_view bytes) { file.write(bytes); }, {},
            png_metadata(metadata, exif_tiff));
        return;
    }
    // A photo's whole EXIF goes in after encoding, so that JPEG too is made in memory then.
    if (format == SaveFormat::Webp || (format == SaveFormat::Jpeg && metadata.exif_is_the_photos)) {
        const std::vector<std::uint8_t> bytes =
            format == SaveFormat::Webp ? encode_webp(photo, metadata) : encode_jpeg(photo, metadata);
        file.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return;
    }
    const VImage image = saveable_image(photo, format, metadata);
    vips::VTarget target = vips::VTarget::new_to_descriptor(file.descriptor());
    if (format == SaveFormat::Tiff) {
        image.tiffsave_target(target, tiff_options(metadata));
    } else {
        image.jpegsave_target(target, jpeg_options(metadata));
    }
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
        const VImage image = open_with_source_loader(path, true);
        PhotoMetadata metadata = read_metadata(image);
        return decode_to_photo(image).with_metadata(std::move(metadata));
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

std::optional<SaveFormat> save_format_named_by(const fs::path& target) {
    const std::string extension = lower_extension(target);
    if (extension == ".png") {
        return SaveFormat::Png;
    }
    if (extension == ".tif" || extension == ".tiff") {
        return SaveFormat::Tiff;
    }
    const SaveFormat format = save_format_for(target);
    return format == SaveFormat::Png ? std::nullopt : std::optional(format);
}

std::vector<std::uint8_t> encode_photo(const Photo& photo, SaveFormat format, KeptMetadata kept) {
    if (photo.empty()) {
        throw std::invalid_argument("cannot encode an empty photo");
    }
    const ResultMetadata metadata = result_metadata(photo, kept);
    if (format == SaveFormat::Png) {
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> exif_tiff;
        encode_png(
            photo, [&bytes](std::string_view part) { bytes.insert(bytes.end(), part.begin(), part.end()); },
            {}, png_metadata(metadata, exif_tiff));
        return bytes;
    }
    initialise_image_library();
    try {
        switch (format) {
            case SaveFormat::Jpeg:
                return encode_jpeg(photo, metadata);
            case SaveFormat::Webp:
                return encode_webp(photo, metadata);
            case SaveFormat::Tiff:
                return take_blob(
                    saveable_image(photo, format, metadata).tiffsave_buffer(tiff_options(metadata)));
            case SaveFormat::Png:
                break;  // encoded above
        }
    } catch (const vips::VError& error) {
        throw std::runtime_error("cannot encode the image: " + library_error_text(error));
    }
    throw std::invalid_argument("unknown save format");
}

void save_photo(const Photo& photo, const fs::path& requested_target, const SaveSettings& settings) {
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
    const SaveFormat format = settings.format.value_or(save_format_for(requested_target));
    // Replacing by rename would get past a file the user may not write to; opening it would not.
    const std::optional<fs::perms> existing_permissions = permissions_of_replaceable_file(target);
    initialise_image_library();
    // Every way out of this function before the commit, by any exception, removes the temporary file.
    AtomicFile file(target);
    std::string reason;
    try {
        write_encoded(photo, format, result_metadata(photo, settings.kept), file);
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
