#pragma once
// Photos and image files made on the fly for the imaging tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include <vips/vips8>

#include "imaging/photo.h"

namespace lumivane::testing {

// A red ramp across, a green ramp down and an 8-pixel blue checkerboard; the same pattern that
// tests/data/imaging_make_fixtures.py gives Pillow.
Photo pattern_photo(int width, int height);

// Pixels that vary from one to the next (a fixed pseudo-random sequence), for truncation tests.
Photo noisy_photo(int width, int height);

// The library image of raw interleaved 8-bit pixels (1 to 4 bands).
vips::VImage image_from_bytes(const std::vector<std::uint8_t>& bytes, int width, int height, int bands);

// All pixels of a library image, interleaved, cast to 8 bits.
std::vector<std::uint8_t> image_bytes(const vips::VImage& image);

// A BMP file: 24-bit rows padded to 4 bytes, bottom-up unless top_down; dib_header_bytes is 12
// (core header, 16-bit sizes) or 40 (info header).
std::string bmp_file(const Photo& photo, int dib_header_bytes, bool top_down);

// Mean absolute difference over all channels of two photos of the same size.
double mean_absolute_difference(const Photo& a, const Photo& b);

}  // namespace lumivane::testing
