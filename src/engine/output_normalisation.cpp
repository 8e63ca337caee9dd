/*
 * Works out how a model output is laid out, then reads it as rows x columns x channels without
 * moving the data. The constructor settles layout, kept channels and scale once; index, raw and
 * normalised rely on these for each value. _normalize_denoise_output walks such a view to build a
 * full copy.
 */
#include "engine/output_normalisation.h"

#include <limits>

#include "base/lumivane_error.h"

namespace lumivane {
namespace {

constexpr float SCALE_TEST_LIMIT = 1.5F;
constexpr std::int64_t RGB_CHANNELS = 3;
constexpr std::size_t IMAGE_RANK = 3;

[[noreturn]] void unexpected_shape(const std::vector<std::int64_t>& shape) {
    throw LumivaneError("Unexpected AI output shape: " + python_shape_text(shape));
}

}  // namespace

DenoiseOutputView::DenoiseOutputView(std::span<const float> values, std::vector<std::int64_t> shape) {
    // Leading dimensions: keep the first element until three dimensions remain. Its values come first.
    while (shape.size() > IMAGE_RANK) {
        // Dropping a dimension of size 0 would leave a shape that promises values the output does
        // not have.
        if (shape.front() < 1) {
            unexpected_shape(shape);
        }
        shape.erase(shape.begin());
    }
    if (shape.size() != IMAGE_RANK) {
        unexpected_shape(shape);
    }
    // Only the first size decides: (3, 448, 448) is channel-first, (448, 448, 3) is channel-last.
    channel_first_ = shape[0] == 1 || shape[0] == 3 || shape[0] == 4;
    source_channels_ = channel_first_ ? shape[0] : shape[2];
    rows_ = channel_first_ ? shape[1] : shape[0];
    columns_ = channel_first_ ? shape[2] : shape[1];
    kept_ = (source_channels_ == 1 || source_channels_ > RGB_CHANNELS) ? RGB_CHANNELS : source_channels_;
    // Cuts the span to the first image: shape (2, 3, 4, 4) has 96 values, of which 48 stay. The
    // caller must supply at least as many values as the shape says.
    values_ = values.first(static_cast<std::size_t>(rows_ * columns_ * source_channels_));

    // Comparisons with NaN are false, so NaN never becomes the largest value.
    float largest = -std::numeric_limits<float>::infinity();
    // Grey has one source channel but three kept ones, so the smaller count avoids reading past
    // the data.
    const std::int64_t looked_at = std::min(source_channels_, kept_);
    // Here the kept channels lie together at the front. Interleaved pixels with extra channels
    // need the stepping loop below, so that a fourth channel cannot influence the scale.
    if (channel_first_ || looked_at == source_channels_) {
        for (float v : values_.first(static_cast<std::size_t>(rows_ * columns_ * looked_at))) {
            largest = v > largest ? v : largest;
        }
    } else {
        for (std::size_t p = 0; p < values_.size(); p += static_cast<std::size_t>(source_channels_)) {
            for (std::int64_t k = 0; k < looked_at; ++k) {
                const float v = values_[p + static_cast<std::size_t>(k)];
                largest = v > largest ? v : largest;
            }
        }
    }
    // One decision for the whole output: a largest value of 1.2 is merely clipped, while 200 makes
    // every value be divided by 255.
    scaled_to_255_ = largest > SCALE_TEST_LIMIT;
}

FloatArray _normalize_denoise_output(FloatArray output) {
    const DenoiseOutputView view(output.values, output.shape);
    FloatArray normalised{
        view.shape(),
        std::vector<float>(static_cast<std::size_t>(view.rows() * view.columns() * view.channels()))};
    float* target = normalised.values.data();
    for (std::int64_t r = 0; r < view.rows(); ++r) {
        for (std::int64_t c = 0; c < view.columns(); ++c) {
            for (std::int64_t k = 0; k < view.channels(); ++k) {
                *target++ = view.normalised(view.raw(r, c, k));
            }
        }
    }
    return normalised;
}

}  // namespace lumivane
