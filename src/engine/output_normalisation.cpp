#include "engine/output_normalisation.h"

#include <algorithm>
#include <cmath>

#include "errors/lumivane_error.h"

namespace lumivane {
namespace {

constexpr float SCALE_TEST_LIMIT = 1.5F;
constexpr float EIGHT_BIT_MAXIMUM = 255.0F;
constexpr std::size_t RGB_CHANNELS = 3;

[[noreturn]] void unexpected_shape(const std::vector<std::int64_t>& shape) {
    throw LumivaneError("Unexpected AI output shape: " + python_shape_text(shape));
}

}  // namespace

FloatArray _normalize_denoise_output(FloatArray output) {
    // Leading dimensions: keep the first element until three dimensions remain.
    while (output.shape.size() > 3) {
        if (output.shape.front() < 1) {
            unexpected_shape(output.shape);
        }
        output.shape.erase(output.shape.begin());
        std::size_t inner = 1;
        for (std::int64_t size : output.shape) {
            inner *= static_cast<std::size_t>(size);
        }
        output.values.resize(inner);
    }
    if (output.shape.size() != 3) {
        unexpected_shape(output.shape);
    }

    const bool channel_first = output.shape[0] == 1 || output.shape[0] == 3 || output.shape[0] == 4;
    const auto channels = static_cast<std::size_t>(channel_first ? output.shape[0] : output.shape[2]);
    const auto rows = static_cast<std::size_t>(channel_first ? output.shape[1] : output.shape[0]);
    const auto columns = static_cast<std::size_t>(channel_first ? output.shape[2] : output.shape[1]);
    const std::size_t kept = (channels == 1 || channels >= 4) ? RGB_CHANNELS : channels;
    const std::size_t plane = rows * columns;

    if (channel_first || kept != channels) {
        FloatArray reordered{{static_cast<std::int64_t>(rows), static_cast<std::int64_t>(columns),
                              static_cast<std::int64_t>(kept)},
                             std::vector<float>(plane * kept)};
        for (std::size_t k = 0; k < kept; ++k) {
            const std::size_t source_channel = channels == 1 ? 0 : k;
            float* target = reordered.values.data() + k;
            if (channel_first) {
                const float* source = output.values.data() + source_channel * plane;
                for (std::size_t p = 0; p < plane; ++p) {
                    target[p * kept] = source[p];
                }
            } else {
                const float* source = output.values.data() + source_channel;
                for (std::size_t p = 0; p < plane; ++p) {
                    target[p * kept] = source[p * channels];
                }
            }
        }
        output = std::move(reordered);
    }

    float largest = -INFINITY;
    bool any_number = false;
    for (float v : output.values) {
        if (!std::isnan(v)) {
            largest = any_number ? std::max(largest, v) : v;
            any_number = true;
        }
    }
    const bool scaled_to_255 = any_number && largest > SCALE_TEST_LIMIT;
    for (float& v : output.values) {
        if (scaled_to_255) {
            v = v / EIGHT_BIT_MAXIMUM;
        }
        if (!std::isnan(v)) {
            v = std::clamp(v, 0.0F, 1.0F);
        }
    }
    return output;
}

}  // namespace lumivane
