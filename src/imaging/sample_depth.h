#pragma once
// Between the two sample depths of a photo.

#include <cstdint>

#include "imaging/photo.h"

namespace lumivane {

// A 16-bit sample as the nearest 8-bit one: round(v * 255 / 65535), which is (v + 128) / 257 in whole
// numbers. Exact for samples that came from 8 bits (v = 257 * s gives s back).
constexpr std::uint8_t eight_bit_sample(std::uint16_t v) {
    constexpr unsigned HALF_STEP = 128;
    constexpr unsigned STEP = 257;
    return static_cast<std::uint8_t>((v + HALF_STEP) / STEP);
}

// The photo with 8-bit samples, each rounded once to the nearest (never cut to its high byte), for a
// format or a screen that holds 8 bits; an 8-bit photo comes back as it is. The metadata comes along.
Photo to_eight_bit(const Photo& photo);

}  // namespace lumivane
