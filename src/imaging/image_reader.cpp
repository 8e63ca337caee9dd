// Reading photos: the file's size from its header, and the whole photo as RGB of 8 or 16 bits with its
// metadata.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>
#include <vips/vips8>

#include "base/utf8_text.h"
#include "imaging/bmp_header.h"
#include "imaging/colour_profile.h"
#include "imaging/exif_block.h"
#include "imaging/extended_xmp.h"
#include "imaging/image_formats.h"
#include "imaging/image_io.h"
#include "imaging/jpeg_data_check.h"
#include "imaging/jpeg_segments.h"
#include "imaging/png_header.h"
#include "imaging/png_raw_profile.h"
#include "imaging/vips_support.h"

namespace lumivane {

namespace fs = std::filesystem;
using vips::VImage;

namespace {

// Enough of the file's start to tell the formats apart.
constexpr std::size_t SIGNATURE_BYTES = 64;

bool is_jpeg_signature(std::string_view signature) {
    return signature.starts_with("\xFF\xD8\xFF");
}

bool is_tiff_signature(std::string_view signature) {
    return signature.starts_with(std::string_view("II*\0", 4)) ||
           signature.starts_with(std::string_view("MM\0*", 4));
}

// Reads the start of the file; throws with the system's reason when the file cannot be read.
std::string read_signature(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) {
        throw std::runtime_error("cannot open " + quoted_path(path) + ": No such file or directory");
    }
    if (fs::is_directory(status)) {
        throw std::runtime_error("cannot open " + quoted_path(path) + ": Is a directory");
    }
    // A device or a pipe may never end (/dev/zero) or never deliver (a pipe without a writer), and the
    // decoder would wait or spin for good; only a file that can be read to its end is a photo. A link
    // counts by what it points to, so /dev/stdin taken from a file still works.
    if (!fs::is_regular_file(status)) {
        throw std::runtime_error("cannot open " + quoted_path(path) +
                                 ": not a regular file (a device, a pipe or a socket)");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " + quoted_path(path) + ": " + std::strerror(errno));
    }
    std::string bytes(SIGNATURE_BYTES, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

// The first `size` bytes of the file; a longer file's rest is never read.
std::vector<char> read_file_start(const fs::path& path, std::uint64_t size) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " + quoted_path(path) + ": " + std::strerror(errno));
    }
    std::vector<char> bytes(static_cast<std::size_t>(size));
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        throw std::runtime_error("cannot read " + quoted_path(path));
    }
    return bytes;
}

std::uint64_t file_bytes(const fs::path& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        throw std::runtime_error("cannot read " + quoted_path(path) + ": " + error.message());
    }
    return size;
}

// Refuses a file that holds fewer bytes than the pixels its header claims can possibly be stored in:
// it was cut short, or made to claim a size it does not hold. Decoding it would take the memory and
// the time of the whole claimed size before failing, or fill the missing rows with grey.
void check_holds_its_pixels(const fs::path& path, std::uint64_t holds, std::optional<std::uint64_t> least) {
    if (least && holds < *least) {
        throw std::runtime_error("cannot decode " + quoted_path(path) +
                                 ": the file is damaged or cut short: it holds " + std::to_string(holds) +
                                 " bytes, but the pixels its header claims need at least " +
                                 std::to_string(*least));
    }
}

constexpr std::string_view JPEG_LOADER = "VipsForeignLoadJpegSource";

// The source loader that reads the source, when it is one of the photo formats.
std::string photo_source_loader(const vips::VSource& source, const fs::path& path) {
    const char* loader = vips_foreign_find_load_source(source.get_source());
    if (loader == nullptr) {
        vips_error_clear();
        throw std::runtime_error(quoted_path(path) + " is not a supported image file");
    }
    if (!is_photo_loader(loader)) {
        throw std::runtime_error(quoted_path(path) + " is not a supported image file");
    }
    return loader;
}

std::string photo_source_loader(const fs::path& path) {
    return photo_source_loader(vips::VSource::new_from_file(path_to_utf8(path).c_str()), path);
}

// Opens a non-BMP file through the library's source loaders; only the header is read here. With
// `fail_on`, the image is set up for decoding: read sequentially, so that a truncated file fails
// while pixels are read instead of coming out grey, and failing at that level of trouble.
VImage open_with_source_loader(const fs::path& path, std::optional<VipsFailOn> fail_on) {
    vips::VSource source = vips::VSource::new_from_file(path_to_utf8(path).c_str());
    photo_source_loader(source, path);
    vips::VOption* options = VImage::option();
    if (fail_on) {
        options->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", *fail_on);
    }
    return VImage::new_from_source(source, "", options);
}

// RGB and grey colour models, whose channels are taken as they are, without a conversion.
bool is_rgb_or_grey(VipsInterpretation interpretation) {
    switch (interpretation) {
        case VIPS_INTERPRETATION_sRGB:
        case VIPS_INTERPRETATION_RGB:
        case VIPS_INTERPRETATION_B_W:
        case VIPS_INTERPRETATION_MULTIBAND:
        case VIPS_INTERPRETATION_RGB16:
        case VIPS_INTERPRETATION_GREY16:
            return true;
        default:
            return false;
    }
}

// Whether the decoded photo keeps 16 bits: a file of 16-bit samples in an RGB, grey or CMYK colour
// model. Every other photo is decoded to 8 bits.
bool keeps_sixteen_bits(const VImage& image) {
    const VipsInterpretation interpretation = image.guess_interpretation();
    return image.format() == VIPS_FORMAT_USHORT &&
           (is_rgb_or_grey(interpretation) || interpretation == VIPS_INTERPRETATION_CMYK);
}

// Any colour model and sample format to three channels of 8 bits, or of 16 when keeps_sixteen_bits
// says so; alpha is dropped, never blended.
VImage to_rgb(VImage image) {
    const bool sixteen = keeps_sixteen_bits(image);
    const VipsInterpretation interpretation = image.guess_interpretation();
    if (interpretation == VIPS_INTERPRETATION_CMYK) {
        // Through the photo's own profile when it has a whole one (with_whole_profile), else through
        // the library's standard CMYK profile; the result is sRGB of the photo's depth.
        image = image.icc_transform("srgb", VImage::option()
                                                ->set("embedded", true)
                                                ->set("input_profile", "cmyk")
                                                ->set("depth", sixteen ? 16 : 8));
    } else if (!is_rgb_or_grey(interpretation)) {  // Lab, XYZ, scRGB and the like
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    }
    const VipsBandFormat format = sixteen ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR;
    if (image.format() != format) {
        image = image.cast(format);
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

// The image with its colour profile only when that is whole: a JPEG's profile as its segments join
// (the library joins no more than 100 and stops at a missing one), any other as the library read it.
// A damaged profile is taken off and noted; the pixels are then taken as sRGB (as a standard
// profile of their colour model).
VImage with_whole_profile(VImage image, const fs::path& path, bool jpeg, std::vector<std::string>& warnings) {
    std::vector<std::uint8_t> profile;
    std::string fault;
    if (jpeg) {
        std::ifstream file(path, std::ios::binary);
        JpegProfile segments;
        try {
            segments = read_jpeg_profile(file);
        } catch (const std::runtime_error& error) {
            throw std::runtime_error("cannot decode " + quoted_path(path) + ": " + error.what());
        }
        profile = std::move(segments.bytes);
        fault = std::move(segments.fault);
    } else {
        profile = blob_field(image, VIPS_META_ICC_NAME);
    }
    if (fault.empty() && !profile.empty()) {
        fault = icc_profile_fault(profile);
    }
    image = image.copy();
    if (!fault.empty()) {
        warnings.push_back("its colour profile was left out, because " + fault +
                           "; its colours are taken as the standard ones");
        profile.clear();
    }
    if (profile.empty()) {
        image.remove(VIPS_META_ICC_NAME);
    } else {
        vips_image_set_blob_copy(image.get_image(), VIPS_META_ICC_NAME, profile.data(), profile.size());
    }
    return image;
}

// A profile describes the pixels only while they keep their encoded RGB values: a CMYK, Lab or grey
// photo becomes RGB by a conversion, and its profile would then describe something else.
bool profile_fits_rgb(const std::vector<std::uint8_t>& profile, const VImage& image) {
    if (icc_colour_space(profile) != "RGB " || image.bands() < 3) {
        return false;
    }
    const VipsInterpretation interpretation = image.guess_interpretation();
    return interpretation == VIPS_INTERPRETATION_sRGB || interpretation == VIPS_INTERPRETATION_RGB ||
           interpretation == VIPS_INTERPRETATION_RGB16;
}

// The EXIF block of a PNG that carries it only in a "Raw profile type exif" text chunk (the reader
// names such chunks "png-comment-<number>-<keyword>"); empty when there is none that reads whole.
std::vector<std::uint8_t> raw_profile_exif(const VImage& image) {
    constexpr std::string_view TEXT_FIELD = "png-comment-";
    const std::unique_ptr<gchar*, decltype(&g_strfreev)> fields(vips_image_get_fields(image.get_image()),
                                                                &g_strfreev);
    for (gchar** field = fields.get(); field != nullptr && *field != nullptr; ++field) {
        const std::string_view name = *field;
        const std::size_t keyword_at = name.find('-', TEXT_FIELD.size());
        if (!name.starts_with(TEXT_FIELD) || keyword_at == std::string_view::npos ||
            std::ranges::find(RAW_EXIF_PROFILE_KEYWORDS, name.substr(keyword_at + 1)) ==
                std::end(RAW_EXIF_PROFILE_KEYWORDS) ||
            (image.get_typeof(*field) != VIPS_TYPE_REF_STRING && image.get_typeof(*field) != G_TYPE_STRING)) {
            continue;
        }
        if (std::optional<std::vector<std::uint8_t>> exif = raw_profile_bytes(image.get_string(*field))) {
            return std::move(*exif);
        }
    }
    return {};
}

PhotoMetadata read_metadata(const VImage& image) {
    PhotoMetadata metadata;
    std::vector<std::uint8_t> profile = blob_field(image, VIPS_META_ICC_NAME);
    if (profile_fits_rgb(profile, image)) {
        metadata.icc_profile = std::move(profile);
    }
    if (image.get_typeof(VIPS_META_ORIENTATION) == G_TYPE_INT) {
        const int orientation = image.get_int(VIPS_META_ORIENTATION);
        metadata.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    }
    metadata.exif = blob_field(image, VIPS_META_EXIF_NAME);
    if (metadata.exif.empty()) {
        metadata.exif = raw_profile_exif(image);
        metadata.orientation = exif_orientation(metadata.exif).value_or(metadata.orientation);
    }
    metadata.xmp = blob_field(image, VIPS_META_XMP_NAME);
    return metadata;
}

// Rows decoded per step: enough to keep the per-call overhead small, few enough to keep memory flat.
constexpr int DECODE_STRIP_ROWS = 256;

// Decodes on the calling thread, strip by strip, straight into the photo's buffer. The library's
// threaded sinks lose a sequential loader's read error now and then (a truncated PNG then comes
// out partly grey as if it were whole); evaluated on one thread, every error reaches us. The buffer
// takes memory only as rows arrive, so a file that fails early never takes what its header claims.
template <PhotoSample Sample>
Photo decode_rows(const VImage& image) {
    const int width = image.width();
    const int height = image.height();
    const std::size_t row_samples = static_cast<std::size_t>(width) * 3;
    std::vector<Sample> rgb = reserve_pixel_buffer<Sample>(row_samples * static_cast<std::size_t>(height));
    std::unique_ptr<VipsRegion, decltype(&g_object_unref)> region(vips_region_new(image.get_image()),
                                                                  &g_object_unref);
    for (int top = 0; top < height; top += DECODE_STRIP_ROWS) {
        VipsRect strip{0, top, width, std::min(DECODE_STRIP_ROWS, height - top)};
        if (vips_region_prepare(region.get(), &strip) != 0) {
            // The header was read, so the data that follows it is what failed.
            throw vips::VError("the file is damaged or incomplete: " + std::string(vips_error_buffer()));
        }
        for (int y = strip.top; y < strip.top + strip.height; ++y) {
            const auto* source = reinterpret_cast<const Sample*>(VIPS_REGION_ADDR(region.get(), 0, y));
            rgb.insert(rgb.end(), source, source + row_samples);
        }
    }
    return Photo(width, height, std::move(rgb));
}

Photo decode_to_photo(VImage image) {
    image = to_rgb(image);
    return image.format() == VIPS_FORMAT_USHORT ? decode_rows<std::uint16_t>(image)
                                                : decode_rows<std::uint8_t>(image);
}

Photo decode_with_source_loader(const fs::path& path, std::string_view signature, VipsFailOn fail_on) {
    std::vector<std::string> warnings;
    const VImage image = with_whole_profile(open_with_source_loader(path, fail_on), path,
                                            is_jpeg_signature(signature), warnings);
    PhotoMetadata metadata = read_metadata(image);
    // The library reads a JPEG's main XMP packet only; an extended one is joined to it here.
    if (is_jpeg_signature(signature)) {
        std::ifstream file(path, std::ios::binary);
        JpegXmp xmp;
        try {
            xmp = read_jpeg_xmp(file);
        } catch (const std::runtime_error& error) {
            throw std::runtime_error("cannot decode " + quoted_path(path) + ": " + error.what());
        }
        metadata.xmp = std::move(xmp.packet);
        if (!xmp.fault.empty()) {
            metadata.kept_metadata_warnings.push_back("its extended XMP data was left out, because " +
                                                      xmp.fault);
        }
    }
    metadata.warnings = std::move(warnings);
    // The library reads no EXIF from TIFF; the file's own tags hold it.
    if (metadata.exif.empty() && is_tiff_signature(signature)) {
        const std::vector<char> file = read_file_start(path, file_bytes(path));
        metadata.exif = tiff_file_exif({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
    }
    return decode_to_photo(image).with_metadata(std::move(metadata));
}

Photo decode_bmp(const fs::path& path) {
    // Checks the header first: the BMP decoder accepts files that are not BMPs at all.
    std::ifstream file(path, std::ios::binary);
    const BmpLayout layout = read_bmp_layout(file, path_to_utf8(path));
    const std::uint64_t holds = file_bytes(path);
    check_holds_its_pixels(path, holds, bmp_least_file_bytes(layout));
    // The decoder takes the file in memory: only the part that its pixels can use, however much
    // padding follows them.
    const std::vector<char> bytes = read_file_start(path, std::min(holds, bmp_used_file_bytes(layout)));
    return decode_to_photo(VImage::new_from_buffer(bytes.data(), bytes.size(), "",
                                                   VImage::option()->set("fail_on", VIPS_FAIL_ON_ERROR)));
}

}  // namespace

ImageSize read_image_size(const fs::path& path) {
    initialise_image_library();
    const std::string signature = read_signature(path);
    if (is_bmp_signature(signature)) {
        std::ifstream file(path, std::ios::binary);
        return read_bmp_size(file, path_to_utf8(path));
    }
    try {
        const VImage image = open_with_source_loader(path, std::nullopt);
        return {image.width(), image.height(),
                keeps_sixteen_bits(image) ? SampleDepth::sixteen : SampleDepth::eight};
    } catch (const vips::VError& error) {
        throw std::runtime_error("cannot read " + quoted_path(path) + ": " + library_error_text(error));
    }
}

std::string_view read_image_format(const fs::path& path) {
    initialise_image_library();
    if (is_bmp_signature(read_signature(path))) {
        return "BMP";
    }
    try {
        const std::string loader = photo_source_loader(path);
        return std::ranges::find_if(IMAGE_FORMATS,
                                    [&](const ImageFormat& row) { return row.loader == loader; })
            ->name;
    } catch (const vips::VError& error) {
        vips_error_clear();
        throw std::runtime_error("cannot read " + quoted_path(path) + ": " + library_error_text(error));
    }
}

Photo decode_photo(const fs::path& path) {
    initialise_image_library();
    const std::string signature = read_signature(path);
    // The library's error text is kept until cleared: it would otherwise carry an earlier file's
    // trouble into this one's message and into the judging of its warnings.
    vips_error_clear();
    try {
        if (is_bmp_signature(signature)) {
            return decode_bmp(path);
        }
        check_holds_its_pixels(path, file_bytes(path), png_least_file_bytes(signature));
        const bool jpeg = photo_source_loader(path) == JPEG_LOADER;
        if (!jpeg) {
            return decode_with_source_loader(path, signature, VIPS_FAIL_ON_ERROR);
        }
        check_holds_its_pixels(path, file_bytes(path), jpeg_least_file_bytes(path));
        // The JPEG decoder carries on past missing or corrupt data with no more than a warning, and
        // fills what is missing with grey, so a JPEG is decoded failing on every warning. Files of
        // real cameras and editors whose pixels are whole carry a few harmless ones, though, and the
        // library names only the first warning, which may hide a later fault: a photo that warns
        // at all is judged by every warning its data gives (jpeg_data_fault), and decoded again,
        // failing on errors only, when none of them tells of damage.
        try {
            return decode_with_source_loader(path, signature, VIPS_FAIL_ON_WARNING);
        } catch (const vips::VError&) {
            vips_error_clear();
        }
        if (const std::optional<std::string> fault = jpeg_data_fault(path)) {
            throw std::runtime_error("cannot decode " + quoted_path(path) +
                                     ": the file is damaged or incomplete: " + *fault);
        }
        return decode_with_source_loader(path, signature, VIPS_FAIL_ON_ERROR);
    } catch (const vips::VError& error) {
        vips_error_clear();
        throw std::runtime_error("cannot decode " + quoted_path(path) + ": " + library_error_text(error));
    }
}

}  // namespace lumivane
