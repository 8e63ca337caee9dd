#pragma once
// The metadata a saved result carries, taken from the photo it was made from. May be called from
// any thread.

#include <cstdint>
#include <vector>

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

    bool empty() const { return icc_profile.empty() && orientation == 1 && exif.empty() && xmp.empty(); }
};

// The metadata for a result of the photo's size, from the photo's own (photo.metadata()).
ResultMetadata result_metadata(const Photo& photo, KeptMetadata kept);

// The TIFF data of an EXIF block, without the "Exif\0\0" header that JPEG and WebP put before it.
std::vector<std::uint8_t> exif_tiff_data(const std::vector<std::uint8_t>& exif);

}  // namespace lumivane
