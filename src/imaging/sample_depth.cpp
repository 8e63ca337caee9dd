/*
 * Makes a new 8-bit photo from a 16-bit one, sample by sample, and carries the metadata over; an
 * empty or already 8-bit photo is returned before any buffer is allocated.
 */
#include "imaging/sample_depth.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lumivane {

Photo to_eight_bit(const Photo& photo) {
    if (photo.empty() || photo.depth() == SampleDepth::eight) {
        return photo;
    }
    const std::span<const std::uint16_t> samples = photo.pixels<std::uint16_t>();
    std::vector<std::uint8_t> rgb = allocate_pixel_buffer(samples.size());
    std::ranges::transform(samples, rgb.begin(), eight_bit_sample);
    return Photo(photo.width(), photo.height(), std::move(rgb)).with_metadata_of(photo);
}

}  // namespace lumivane
