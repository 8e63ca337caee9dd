/*
 * Gathers a result's metadata in one pass. The profile is copied and the orientation checked
 * first, since later steps write that checked orientation. With everything kept, the photo's EXIF
 * is edited in an ExifBlock and saved before its length is measured, so the JPEG limit is compared
 * with the bytes that will be stored. Whatever path leaves the EXIF empty ends in the same
 * fallback, a block with the orientation alone.
 */
#include "imaging/result_metadata.h"

#include "imaging/exif_block.h"

namespace lumivane {
namespace {

constexpr int FIRST_ORIENTATION = 1;
constexpr int LAST_ORIENTATION = 8;
constexpr std::size_t KIB = 1024;

// Rounds up, so 1 byte gives 1 KB and 1025 bytes give 2 KB; a small block does not show as 0 KB.
std::string kib_text(std::size_t bytes) {
    return std::to_string((bytes + KIB - 1) / KIB) + " KB";
}

std::vector<std::uint8_t> orientation_only(int orientation) {
    ExifBlock block;
    block.set_number(EXIF_IFD_0, EXIF_TAG_ORIENTATION, static_cast<std::uint32_t>(orientation), true);
    return block.save();
}

}  // namespace

ResultMetadata result_metadata(const Photo& photo, KeptMetadata kept, SaveFormat format) {
    const PhotoMetadata& source = photo.metadata();
    ResultMetadata result;
    result.icc_profile = source.icc_profile;
    // A value outside 1 to 8 is ignored, and the result stays at its default of 1.
    if (source.orientation >= FIRST_ORIENTATION && source.orientation <= LAST_ORIENTATION) {
        result.orientation = source.orientation;
    }
    const bool keep_all = kept == KeptMetadata::All;
    if (keep_all) {
        result.xmp = source.xmp;
        result.warnings = source.kept_metadata_warnings;
    }
    ExifBlock block = keep_all ? ExifBlock(source.exif) : ExifBlock();
    // Testing the source bytes first keeps a photo that has no EXIF at all from raising this
    // warning.
    if (keep_all && !source.exif.empty() && block.empty()) {
        result.warnings.push_back("the EXIF data could not be read (" + kib_text(source.exif.size()) +
                                  "): only the orientation was kept");
    }
    if (!block.empty()) {
        block.drop_thumbnail();
        block.set_number(EXIF_IFD_0, EXIF_TAG_ORIENTATION, static_cast<std::uint32_t>(result.orientation),
                         true);
        const auto width = static_cast<std::uint32_t>(photo.width());
        const auto height = static_cast<std::uint32_t>(photo.height());
        block.set_number(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, width, false);
        block.set_number(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, height, false);
        block.set_number(EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH, width, false);
        block.set_number(EXIF_IFD_0, EXIF_TAG_IMAGE_LENGTH, height, false);
        result.exif = block.save();
        result.exif_is_the_photos = true;
        // A full block from the camera has no room left for an orientation the result adds.
        if (format == SaveFormat::Jpeg && result.exif.size() > JPEG_EXIF_LIMIT) {
            const std::size_t full_size = result.exif.size();
            // The block is saved again only when notes were removed; otherwise the size stays over
            // the limit and the next check handles it.
            if (block.drop_maker_note()) {
                result.exif = block.save();
                result.warnings.push_back("the camera maker's notes were left out of the EXIF data (" +
                                          kib_text(full_size - result.exif.size()) +
                                          "), which is too large for a JPEG file with them");
            }
        }
        if (format == SaveFormat::Jpeg && result.exif.size() > JPEG_EXIF_LIMIT) {
            result.warnings.push_back("the EXIF data (" + kib_text(result.exif.size()) +
                                      ") is too large for a JPEG file: only its orientation was kept");
            // Clearing the bytes lets the fallback at the end supply the orientation.
            result.exif.clear();
            result.exif_is_the_photos = false;
        }
    }
    if (result.exif.empty() && result.orientation != FIRST_ORIENTATION) {
        result.exif = orientation_only(result.orientation);
    }
    return result;
}

}  // namespace lumivane
