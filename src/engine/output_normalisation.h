#pragma once
// Brings one tile's model output into rows x columns x channels with values in 0..1.

#include "engine/float_array.h"

namespace lumivane {

// Drops leading dimensions down to three, reorders channel-first outputs (first size 1, 3 or 4),
// repeats grey, drops channels past the third, divides by 255 when the largest value (NaN ignored)
// is above 1.5, and clips to 0..1 (NaN stays NaN). Two-channel outputs keep their two channels.
// Throws LumivaneError "Unexpected AI output shape: (...)" when fewer than three dimensions remain.
FloatArray _normalize_denoise_output(FloatArray output);

}  // namespace lumivane
