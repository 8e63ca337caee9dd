// Writing results: encoding a photo in a format with the metadata it keeps, and replacing a file
// with it atomically.

#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vips/vips8>

#include "base/atomic_file.h"
#include "base/utf8_text.h"
#include "imaging/exif_block.h"
#include "imaging/image_io.h"
#include "imaging/jpeg_segments.h"
#include "imaging/png_encoder.h"
#include "imaging/replaceable_file.h"
#include "imaging/result_metadata.h"
#include "imaging/sample_depth.h"
#include "imaging/vips_support.h"
#include "imaging/webp_chunks.h"

namespace lumivane {

namespace fs = std::filesystem;
using vips::VImage;

namespace {

constexpr int JPEG_QUALITY = 95;
constexpr int WEBP_QUALITY = 95;
constexpr double OPAQUE_ALPHA = 255.0;

std::vector<std::uint8_t> take_blob(VipsBlob* blob) {
    // Released even when the copy below cannot get its memory.
    const auto release = [](VipsBlob* owned) { vips_area_unref(reinterpret_cast<VipsArea*>(owned)); };
    const std::unique_ptr<VipsBlob, decltype(release)> owned(blob, release);
    std::size_t size = 0;
    const auto* data = static_cast<const std::uint8_t*>(vips_blob_get(blob, &size));
    return std::vector<std::uint8_t>(data, data + size);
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
        // JPEG's XMP goes in after encoding (jpeg_with_xmp): the library drops a packet larger than
        // a segment.
        if (format != SaveFormat::Jpeg) {
            set_blob_field(image, VIPS_META_XMP_NAME, metadata.xmp);
        }
        image.set(VIPS_META_ORIENTATION, metadata.orientation);
    }
    return image;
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
    if (metadata.exif_is_the_photos) {
        file = jpeg_with_exif_block(file, metadata.exif);
    }
    return metadata.xmp.empty() ? file : jpeg_with_xmp(file, metadata.xmp);
}

// The library writes no EXIF into TIFF: a photo's goes into the file's own tags after encoding.
std::vector<std::uint8_t> encode_tiff(const Photo& photo, const ResultMetadata& metadata) {
    const VImage image = saveable_image(photo, SaveFormat::Tiff, metadata);
    std::vector<std::uint8_t> file = take_blob(image.tiffsave_buffer(tiff_options(metadata)));
    return metadata.exif_is_the_photos ? tiff_file_with_exif(std::move(file), metadata.exif) : file;
}

// The photo as the format holds it: JPEG and WebP take 8 bits, to which a 16-bit photo's samples are
// rounded here, once; PNG and TIFF keep either depth.
Photo in_format_depth(const Photo& photo, SaveFormat format) {
    return holds_sixteen_bits(format) ? photo : to_eight_bit(photo);
}

// A JPEG is made in memory when its EXIF or XMP goes in after encoding.
bool jpeg_needs_editing(const ResultMetadata& metadata) {
    return metadata.exif_is_the_photos || !metadata.xmp.empty();
}

// The PNG encoder's chunks for the result's metadata; they point into exif_tiff, which must outlive
// them.
PngMetadata png_metadata(const ResultMetadata& metadata, std::vector<std::uint8_t>& exif_tiff) {
    exif_tiff = exif_tiff_data(metadata.exif);
    return {metadata.icc_profile, exif_tiff, metadata.xmp};
}

// Writes the encoded photo into the open file: PNG, JPEG and TIFF stream straight from the encoder,
// so a large photo's file never sits in memory; WebP is cleaned of metadata in memory first, and a
// JPEG or TIFF is made in memory when the photo's EXIF or XMP goes in after encoding.
void write_encoded(const Photo& photo, SaveFormat format, const ResultMetadata& metadata, AtomicFile& file) {
    if (format == SaveFormat::Png) {
        std::vector<std::uint8_t> exif_tiff;
        encode_png(
            photo, [&file](std::string_view bytes) { file.write(bytes); }, {},
            png_metadata(metadata, exif_tiff));
        return;
    }
    if (format == SaveFormat::Webp || (format == SaveFormat::Jpeg && jpeg_needs_editing(metadata))) {
        const std::vector<std::uint8_t> bytes =
            format == SaveFormat::Webp ? encode_webp(photo, metadata) : encode_jpeg(photo, metadata);
        file.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return;
    }
    if (format == SaveFormat::Tiff && metadata.exif_is_the_photos) {
        const std::vector<std::uint8_t> bytes = encode_tiff(photo, metadata);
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

}  // namespace

std::vector<std::uint8_t> encode_photo(const Photo& any_depth_photo, SaveFormat format, KeptMetadata kept) {
    if (any_depth_photo.empty()) {
        throw std::invalid_argument("cannot encode an empty photo");
    }
    const Photo photo = in_format_depth(any_depth_photo, format);
    const ResultMetadata metadata = result_metadata(photo, kept, format);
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
                return encode_tiff(photo, metadata);
            case SaveFormat::Png:
                break;  // encoded above
        }
    } catch (const vips::VError& error) {
        throw std::runtime_error("cannot encode the image: " + library_error_text(error));
    }
    throw std::invalid_argument("unknown save format");
}

std::vector<std::string> save_photo(const Photo& photo, const fs::path& requested_target,
                                    const SaveSettings& settings) {
    if (photo.empty()) {
        throw std::invalid_argument("cannot save an empty photo");
    }
    if (!requested_target.has_filename()) {
        throw std::runtime_error("cannot write " + quoted_path(requested_target) + ": no file name given");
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
        throw std::runtime_error("cannot create the folder " + quoted_path(folder) + ": " + error.message());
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
        ResultMetadata metadata = result_metadata(photo, settings.kept, format);
        write_encoded(in_format_depth(photo, format), format, metadata, file);
        // The new file keeps the access rights of the one it replaces.
        file.commit(existing_permissions);
        return std::move(metadata.warnings);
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
    throw std::runtime_error("cannot write " + quoted_path(requested_target) + ": " + reason);
}

}  // namespace lumivane
