#pragma once
// Reading and writing photo files through the image library (image_reader.cpp, image_writer.cpp);
// which formats by which names: image_formats.h. Every function may be called from any thread; the
// library is initialised once, on first use.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/image_formats.h"
#include "imaging/photo.h"
#include "imaging/result_metadata.h"

namespace lumivane {

// Starts the image library once per process (later calls do nothing); safe to call from any thread.
void initialise_image_library();

struct ImageSize {
    int width;
    int height;
    SampleDepth depth = SampleDepth::eight;  // of the photo that decode_photo makes of the file
};

// Width, height and the decoded photo's sample depth from the file's header alone (PNG, JPEG, WebP,
// BMP, TIFF), without decoding pixels.
// Throws std::runtime_error when the file is missing, is not a regular file (a device, a pipe: it
// might never end) or is no such image.
ImageSize read_image_size(const std::filesystem::path& path);

// The name in IMAGE_FORMATS ("PNG", "JPEG", "BMP", ...) of the file's format, told by its content
// as the reader tells it. Throws as read_image_size.
std::string_view read_image_format(const std::filesystem::path& path);

// Decodes the whole file to RGB: transparency dropped (not blended), grey and palette photos
// converted; a file of 16-bit samples (PNG, TIFF) gives a 16-bit photo at full precision, every other
// one an 8-bit photo; CMYK converted to sRGB through the photo's
// own profile (or a standard CMYK profile), orientation tags not applied to the pixels. The photo's
// metadata comes along (Photo::metadata): its RGB colour profile when it is whole (a damaged one is
// left out, with a warning in PhotoMetadata::warnings), its orientation (from EXIF, PNG's
// raw-profile text, TIFF's tags), EXIF and XMP. Throws std::runtime_error on any failure, including
// a truncated or damaged file and one that is not a regular file. A file far shorter than the pixels
// its header claims need fails before any pixel is decoded, and the decoded photo takes memory only
// as its rows arrive, so a damaged file fails fast without taking what it claims. JPEG fails on
// damaged data that its decoder would fill with grey, but opens with the harmless warnings of real
// cameras' files (stray bytes between segments and the like).
Photo decode_photo(const std::filesystem::path& path);

// The encoded file: JPEG quality 95 with 4:4:4 colour from RGB; WebP quality 95 and PNG from opaque
// RGBA; TIFF deflate-compressed from RGB. PNG and TIFF keep a 16-bit photo's 16 bits; JPEG and WebP
// hold 8, to which each sample is rounded (sample_depth.h). It carries the photo's colour profile and
// orientation, so that it shows as the photo does, and with KeptMetadata::All its EXIF and XMP as well, as
// far as the format holds them (save_photo says what it left out); a photo without metadata gives a file
// without any. Throws std::runtime_error when encoding fails.
std::vector<std::uint8_t> encode_photo(const Photo& photo, SaveFormat format,
                                       KeptMetadata kept = KeptMetadata::ProfileAndOrientation);

struct SaveSettings {
    std::optional<SaveFormat> format;  // none: by the target's name (save_format_for)
    KeptMetadata kept = KeptMetadata::ProfileAndOrientation;
};

// Encodes (encode_photo) and writes the file atomically: missing folders are created, the data goes
// to a temporary file beside the target, which replaces the target only once complete. A failure of
// any kind (the encoder, the disk, a lack of memory) leaves any existing target untouched and no
// temporary file behind; it throws std::runtime_error with the reason. A target that is (or links
// to) a device, a pipe or a socket is refused before anything is written. Metadata never fails the
// save: what the format cannot hold of the photo's is left out, and returned, one sentence each, for
// a warning.
std::vector<std::string> save_photo(const Photo& photo, const std::filesystem::path& target,
                                    const SaveSettings& settings = {});

}  // namespace lumivane
