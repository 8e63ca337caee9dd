#pragma once
// Scaling and cutting photos for the preview canvas.

#include "imaging/photo.h"

namespace lumivane {

// Resamples to exactly width x height (each at least 1) with the three-lobe Lanczos filter and a
// reducing gap of 3.0: an axis reduced by 6 or more is first shrunk by averaging blocks of
// k = floor(source / target / 3.0) pixels, then Lanczos takes it to the exact size. The screen shows
// 8 bits: the result is an 8-bit photo, a 16-bit photo's samples rounded to them at the end.
Photo resize_for_display(const Photo& photo, int width, int height);

// Copies only the given region, of the photo's depth (clamped to the photo; throws
// std::invalid_argument when nothing of it lies inside the photo).
Photo crop_photo(const Photo& photo, int x, int y, int width, int height);

}  // namespace lumivane
