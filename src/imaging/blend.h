#pragma once
// The strength blend of the photo with its denoised version.

#include "imaging/photo.h"

namespace lumivane {

// A new photo, per channel photo * (1 - amount) + denoised * amount, rounded exactly as the
// reference float arithmetic does, at the photos' depth (8 or 16 bits). Both photos must have the
// same size and depth (std::invalid_argument otherwise); amount is clamped to 0..1.
Photo blend_photos(const Photo& photo, const Photo& denoised, double amount);

// The result at a strength in percent (clamped to 0..100), for the window and the batch tool alike:
// from 99.9 % the denoised image itself, up to 0.1 % the photo itself, a blend in between.
Photo blend_at_strength(const Photo& photo, const Photo& denoised, double strength_percent);

}  // namespace lumivane
