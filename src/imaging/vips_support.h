#pragma once
// Glue between the photo type and the image library, shared by the imaging sources only.

#include <string>
#include <vips/vips8>

#include "imaging/photo.h"

namespace lumivane {

// The library's error text on one line.
std::string library_error_text(const vips::VError& error);

// The photo's pixels as a library image, without copying them, 8-bit sRGB or 16-bit RGB by the
// photo's depth; the photo must outlive the image.
inline vips::VImage wrap_photo(const Photo& photo) {
    const bool sixteen = photo.depth() == SampleDepth::sixteen;
    // The library only reads from this image.
    auto* data = const_cast<void*>(photo.pixel_data());
    return vips::VImage::new_from_memory(data, photo.pixel_bytes(), photo.width(), photo.height(), 3,
                                         sixteen ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation",
                                          sixteen ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB));
}

}  // namespace lumivane
