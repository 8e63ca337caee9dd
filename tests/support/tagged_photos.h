#pragma once
// Photos as cameras and phones write them, for the tests of what a result keeps of its photo: a
// colour profile other than sRGB and an orientation tag. Header only; needs the image library.

#include <cstdint>
#include <filesystem>
#include <vector>
// GLib (below libvips) names a member "signals", which Qt's keyword macro would rewrite.
#pragma push_macro("signals")
#undef signals
#include <vips/vips8>
#pragma pop_macro("signals")

#include "imaging/image_io.h"
#include "imaging/photo.h"

namespace lumivane::testing {

// The Display P3 profile that the image library carries (736 bytes): what phones embed today.
inline std::vector<std::uint8_t> display_p3_profile() {
    initialise_image_library();
    VipsBlob* blob = vips::VImage::profile_load("p3");
    std::size_t size = 0;
    const auto* data = static_cast<const std::uint8_t*>(vips_blob_get(blob, &size));
    std::vector<std::uint8_t> profile(data, data + size);
    vips_area_unref(reinterpret_cast<VipsArea*>(blob));
    return profile;
}

// Saves the photo with a Display P3 profile and the given orientation (through the program's own
// writer, whose output the imaging tests check with the library's reader).
inline std::filesystem::path write_tagged_photo(const std::filesystem::path& path, const Photo& photo,
                                                int orientation = 1) {
    PhotoMetadata metadata;
    metadata.icc_profile = display_p3_profile();
    metadata.orientation = orientation;
    save_photo(photo.with_metadata(std::move(metadata)), path);
    return path;
}

// A metadata blob of a file as the library reads it; empty when the file has none.
inline std::vector<std::uint8_t> file_blob(const std::filesystem::path& path, const char* name) {
    const vips::VImage image = vips::VImage::new_from_file(path.string().c_str());
    if (image.get_typeof(name) != VIPS_TYPE_BLOB) {
        return {};
    }
    std::size_t size = 0;
    const auto* data = static_cast<const std::uint8_t*>(image.get_blob(name, &size));
    return {data, data + size};
}

// The orientation tag of a file as the library reads it; 1 without one.
inline int file_orientation(const std::filesystem::path& path) {
    const vips::VImage image = vips::VImage::new_from_file(path.string().c_str());
    return image.get_typeof(VIPS_META_ORIENTATION) == G_TYPE_INT ? image.get_int(VIPS_META_ORIENTATION) : 1;
}

}  // namespace lumivane::testing
