#pragma once
// Glue between the photo type and the image library, shared by the imaging sources only.

#include <string>
#include <vips/vips8>

#include "imaging/photo.h"

namespace lumivane {

// The library's error text on one line.
std::string library_error_text(const vips::VError& error);

// The photo's pixels as a library image, without copying them; the photo must outlive the image.
inline vips::VImage wrap_photo(const Photo& photo) {
    // The library only reads from this image.
    auto* data = const_cast<std::uint8_t*>(photo.pixels().data());
    return vips::VImage::new_from_memory(data, photo.pixels().size(), photo.width(), photo.height(), 3,
                                         VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

}  // namespace lumivane
