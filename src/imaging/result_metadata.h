#pragma once
// The metadata a saved result carries, taken from the photo it was made from. May be called from
// any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/image_formats.h"
#include "imaging/photo.h"

namespace lumivane {

// How much of the photo's metadata a result keeps. By default only what makes it look like the
// photo: the colour profile and the orientation. Everything else (camera, date, place, XMP) only
// when the user asks for it.
enum class KeptMetadata { ProfileAndOrientation, All };

struct ResultMetadata {
    std::vector<std::uint8_t> icc_profile;  // empty: none
    int orientation = 1;
    // "Exif\0\0" and TIFF data: the orientation alone, or with everything kept the photo's own EXIF
    // without its thumbnail (it would show the noisy photo) and with the result's true size.
    // Empty when there is nothing to say (orientation 1 and nothing kept).
    std::vector<std::uint8_t> exif;
    bool exif_is_the_photos = false;  // exif holds the photo's own tags, not the orientation alone
    std::vector<std::uint8_t> xmp;    // only with everything kept
    // What the result leaves out of what it was asked to keep, one sentence each, for a warning.
    std::vector<std::string> warnings;

    bool empty() const { return icc_profile.empty() && orientation == 1 && exif.empty() && xmp.empty(); }
};

// The largest EXIF block, "Exif\0\0" and TIFF data, that one JPEG segment holds.
inline constexpr std::size_t JPEG_EXIF_LIMIT = 65533;

// The metadata for a result of the photo's size in the format, from the photo's own
// (photo.metadata()). A JPEG's EXIF must fit one segment: when the photo's does not, even without
// its thumbnail, the camera maker's notes are left out, and failing that everything but the
// orientation; each step is named in the warnings. With everything kept, the warnings begin with what
// the photo's file lost of its EXIF and XMP (PhotoMetadata::kept_metadata_warnings).
ResultMetadata result_metadata(const Photo& photo, KeptMetadata kept, SaveFormat format);

}  // namespace lumivane
