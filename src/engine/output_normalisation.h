#pragma once
// Brings one tile's model output into rows x columns x channels with values in 0..1.

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/float_array.h"

namespace lumivane {

// Drops leading dimensions down to three, reorders channel-first outputs (first size 1, 3 or 4),
// repeats grey, drops channels past the third, divides by 255 when the largest value (NaN ignored)
// is above 1.5, and clips to 0..1 (NaN stays NaN). Two-channel outputs keep their two channels.
// Throws LumivaneError "Unexpected AI output shape: (...)" when fewer than three dimensions remain.
FloatArray _normalize_denoise_output(FloatArray output);

// The same normalisation read in place from an output's values, without copying them: the tiler
// uses it to take only the centre window of each tile.
class DenoiseOutputView {
  public:
    // Throws like _normalize_denoise_output for shapes it cannot read.
    DenoiseOutputView(std::span<const float> values, std::vector<std::int64_t> shape);

    std::int64_t rows() const { return rows_; }
    std::int64_t columns() const { return columns_; }
    std::int64_t channels() const { return kept_; }  // after grey repetition and dropping extras
    std::vector<std::int64_t> shape() const { return {rows_, columns_, kept_}; }

    // Where (row, column, channel) of the normalised array is in the values.
    std::size_t index(std::int64_t row, std::int64_t column, std::int64_t channel) const {
        const std::int64_t source_channel = source_channels_ == 1 ? 0 : channel;
        const std::int64_t offset = channel_first_
                                        ? (source_channel * rows_ + row) * columns_ + column
                                        : (row * columns_ + column) * source_channels_ + source_channel;
        return static_cast<std::size_t>(offset);
    }
    float raw(std::int64_t row, std::int64_t column, std::int64_t channel) const {
        return values_[index(row, column, channel)];
    }

    // Values of the kept channels 0, 1, 2 at (row, column) are at index(row, column, k) =
    // base(row, column) + channel_offset(k); for reading a row in a loop.
    std::size_t channel_offset(std::int64_t channel) const { return index(0, 0, channel); }
    std::size_t pixel_stride() const {
        return channel_first_ ? 1 : static_cast<std::size_t>(source_channels_);
    }

    // Whether the largest number among the kept values (NaN ignored) is above 1.5.
    bool scaled_to_255() const { return scaled_to_255_; }

    // A raw value brought into 0..1 as the normalisation does (NaN stays NaN).
    float normalised(float v) const {
        if (scaled_to_255_) {
            v = v / EIGHT_BIT_SCALE;
        }
        return std::isnan(v) ? v : std::fmin(std::fmax(v, 0.0F), 1.0F);
    }

  private:
    static constexpr float EIGHT_BIT_SCALE = 255.0F;
    std::span<const float> values_;
    std::int64_t rows_ = 0;
    std::int64_t columns_ = 0;
    std::int64_t source_channels_ = 0;
    std::int64_t kept_ = 0;
    bool channel_first_ = false;
    bool scaled_to_255_ = false;
};

}  // namespace lumivane
