#pragma once
// Mirror padding as an index map: which photo row (or column) each padded row (or column) shows.

#include <cstdint>
#include <vector>

namespace lumivane {

// The photo coordinate shown at coordinate i (relative to the photo, negative before it) of an axis
// of length n: reflected about the first and last sample without repeating them, periodically
// where the border is longer than the axis; a one-sample axis repeats its sample.
std::int64_t mirror_index(std::int64_t i, std::int64_t n);

// Photo coordinates for padded coordinates 0 .. padded_length - 1 of an axis of length n whose
// padding before the photo is `before` samples.
std::vector<std::int32_t> mirror_index_map(std::int64_t n, std::int64_t before, std::int64_t padded_length);

}  // namespace lumivane
