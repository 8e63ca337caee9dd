#include "engine/tiled_denoiser.h"

#include <fmt/format.h>
#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "engine/float_array.h"
#include "engine/mirror_padding.h"
#include "engine/output_normalisation.h"
#include "engine/safe_session.h"

namespace lumivane {
namespace {

constexpr std::int64_t MINIMUM_OVERLAP_TILE = 16;
constexpr std::int64_t OVERLAP_DIVISOR = 4;
constexpr int PROGRESS_START = 6;
constexpr int PROGRESS_SPAN = 90;
constexpr std::size_t RGB_CHANNELS = 3;
constexpr float EIGHT_BIT_MAXIMUM = 255.0F;
constexpr float SIXTEEN_BIT_MAXIMUM = 65535.0F;
constexpr std::int64_t IMAGE_INPUT_RANK = 4;

std::int64_t floor_division(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t ceil_division(std::int64_t a, std::int64_t b) {
    return (a + b - 1) / b;
}

// Each sample divided by the largest of its depth (255 or 65535) in 32-bit float arithmetic.
template <PhotoSample Sample>
std::vector<float> sample_values() {
    constexpr std::size_t COUNT = std::size_t{1} << (8 * sizeof(Sample));
    const float maximum = sizeof(Sample) == 1 ? EIGHT_BIT_MAXIMUM : SIXTEEN_BIT_MAXIMUM;
    std::vector<float> values(COUNT);
    for (std::size_t s = 0; s < values.size(); ++s) {
        values[s] = static_cast<float>(s) / maximum;
    }
    return values;
}

// floor(v * 255 + 0.5) with both steps rounded to 32-bit float, as the float arrays would compute it
// (the sum is done in double and rounded once, which no fused multiply-add can change); for 16-bit
// photos the same with 65535. NaN gives 0.
template <PhotoSample Sample>
Sample to_sample(float v) {
    if (std::isnan(v)) {
        return 0;
    }
    const float scaled = v * (sizeof(Sample) == 1 ? EIGHT_BIT_MAXIMUM : SIXTEEN_BIT_MAXIMUM);
    const auto rounded = static_cast<float>(static_cast<double>(scaled) + 0.5);
    return static_cast<Sample>(rounded);
}

std::size_t checked_product(std::int64_t a, std::int64_t b) {
    if (a < 0 || b < 0 || (a != 0 && b > std::numeric_limits<std::int64_t>::max() / a)) {
        throw std::bad_alloc();
    }
    return static_cast<std::size_t>(a * b);
}

// Copies the centre window of one tile's first output, normalised, into the result of the photo's
// depth; rows and columns past the photo are dropped. Float outputs are read in place. Returns how
// many of the samples copied were not finite (NaN or infinite) before normalisation.
template <PhotoSample Sample>
std::size_t write_centre_window(const Ort::Value& output, const TileLayout& layout, std::int64_t y,
                                std::int64_t x, std::int64_t height, std::int64_t width, Sample* result) {
    FloatArray converted;
    std::span<const float> values;
    std::vector<std::int64_t> shape;
    if (output.IsTensor() &&
        output.GetTensorTypeAndShapeInfo().GetElementType() == ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
        const auto info = output.GetTensorTypeAndShapeInfo();
        values = {output.GetTensorData<float>(), info.GetElementCount()};
        shape = info.GetShape();
    } else {
        converted = float_array_from_tensor(output);
        values = converted.values;
        shape = converted.shape;
    }
    const DenoiseOutputView view(values, std::move(shape));
    if (view.rows() < layout.overlap + layout.step_height ||
        view.columns() < layout.overlap + layout.step_width ||
        view.channels() != static_cast<std::int64_t>(RGB_CHANNELS)) {
        throw LumivaneError(fmt::format(
            "The AI output {} does not fit the tile: it needs at least {} rows, {} columns and 3 channels.",
            python_shape_text(view.shape()), layout.overlap + layout.step_height,
            layout.overlap + layout.step_width));
    }
    const std::int64_t last_row = std::min(y + layout.step_height, height);
    const std::int64_t last_column = std::min(x + layout.step_width, width);
    const std::size_t offsets[RGB_CHANNELS] = {view.channel_offset(0), view.channel_offset(1),
                                               view.channel_offset(2)};
    const std::size_t stride = view.pixel_stride();
    std::size_t not_finite = 0;
    const auto sample = [&](float raw) {
        not_finite += std::isfinite(raw) ? 0 : 1;
        return to_sample<Sample>(view.normalised(raw));
    };
    for (std::int64_t i = y; i < last_row; ++i) {
        const float* source =
            values.data() + view.index(layout.overlap + i - y, layout.overlap, 0) - offsets[0];
        Sample* target = result + static_cast<std::size_t>(i * width + x) * RGB_CHANNELS;
        for (std::int64_t j = x; j < last_column; ++j, source += stride) {
            *target++ = sample(source[offsets[0]]);
            *target++ = sample(source[offsets[1]]);
            *target++ = sample(source[offsets[2]]);
        }
    }
    return not_finite;
}

// A sound model gives a non-finite value (NaN or infinite) only by a rare numeric accident: a handful
// of samples, which the clipping turns into black or white specks. More than one sample in a thousand
// is a broken model or a broken run, whatever the clipping would make of it. The share is set by the
// smallest failure that must not pass as a result: one tile whose whole output is NaN, a black square
// of 448 x 448 pixels, is 0.8 % of a 24-megapixel photo and 0.2 % of a 100-megapixel one; at 0.1 %
// it fails on photos up to 200 megapixels. A 24-megapixel result that passes has fewer than 72,000
// such samples.
constexpr std::size_t MOST_NOT_FINITE_PER_THOUSAND = 1;
constexpr std::size_t THOUSAND = 1000;
constexpr double WHOLE_PERCENT = 1.0;

void check_mostly_finite(std::size_t not_finite, std::size_t samples) {
    if (not_finite * THOUSAND > samples * MOST_NOT_FINITE_PER_THOUSAND) {
        const double percent = 100.0 * static_cast<double>(not_finite) / static_cast<double>(samples);
        // Whole percents as they stand (rounded down, so that 99.9 never reads 100); a share below
        // one percent with two decimals, so that it never reads 0.
        const std::string share = percent >= WHOLE_PERCENT ? fmt::format("{}", not_finite * 100 / samples)
                                                           : fmt::format("{:.2f}", percent);
        throw LumivaneError(fmt::format(
            "The AI output is unusable: {} % of its values are not finite numbers (NaN or infinite).",
            share));
    }
}

void check_cancel(const DenoiseContext& context) {
    if (context.cancel_requested.load()) {
        throw DenoiseCancelled();
    }
}

}  // namespace

std::optional<std::int64_t> _model_dimension(const ShapeEntry& value) {
    if (const auto* size = std::get_if<std::int64_t>(&value)) {
        return *size > 0 ? std::optional(*size) : std::nullopt;
    }
    if (const auto* name = std::get_if<std::string>(&value)) {
        if (name->empty() || !std::ranges::all_of(*name, [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        std::int64_t size = 0;
        const auto [end, error] = std::from_chars(name->data(), name->data() + name->size(), size);
        if (error != std::errc() || size <= 0) {
            return std::nullopt;
        }
        return size;
    }
    return std::nullopt;
}

TileLayout denoise_tile_layout(const std::vector<ShapeEntry>& input_shape, std::int64_t photo_height,
                               std::int64_t photo_width) {
    std::optional<std::int64_t> fixed_height;
    std::optional<std::int64_t> fixed_width;
    if (input_shape.size() >= IMAGE_INPUT_RANK) {
        fixed_height = _model_dimension(input_shape[input_shape.size() - 2]);
        fixed_width = _model_dimension(input_shape[input_shape.size() - 1]);
    }
    TileLayout layout;
    layout.tile_height = fixed_height.value_or(DENOISE_TILE);
    layout.tile_width = fixed_width.value_or(DENOISE_TILE);
    const std::int64_t smaller_edge = std::min(layout.tile_height, layout.tile_width);
    layout.overlap = std::min(
        DENOISE_OVERLAP,
        std::max<std::int64_t>(0, floor_division(smaller_edge - MINIMUM_OVERLAP_TILE, OVERLAP_DIVISOR)));
    layout.step_height = layout.tile_height - 2 * layout.overlap;
    layout.step_width = layout.tile_width - 2 * layout.overlap;
    layout.rows = std::max<std::int64_t>(1, ceil_division(photo_height, layout.step_height));
    layout.columns = std::max<std::int64_t>(1, ceil_division(photo_width, layout.step_width));
    layout.padded_height = layout.rows * layout.step_height + 2 * layout.overlap;
    layout.padded_width = layout.columns * layout.step_width + 2 * layout.overlap;
    return layout;
}

int denoise_progress_target(std::int64_t done, std::int64_t total) {
    return PROGRESS_START + static_cast<int>(PROGRESS_SPAN * done / total);
}

namespace {

// The tiling at the photo's depth: the samples come in as floats of 0..1 and go back at that depth.
template <PhotoSample Sample>
Photo denoise_tiles(const Photo& photo, const DenoiseContext& context, VrelSafeSession& session,
                    const std::vector<InputDescription>& inputs) {
    const std::int64_t height = photo.height();
    const std::int64_t width = photo.width();
    const TileLayout layout = denoise_tile_layout(inputs.front().shape, height, width);

    // The padded photo exists only as these two maps: padded (row, column) shows photo
    // (row_source[row], column_source[column]).
    const std::vector<std::int32_t> row_source =
        mirror_index_map(height, layout.overlap, layout.padded_height);
    const std::vector<std::int32_t> column_source =
        mirror_index_map(width, layout.overlap, layout.padded_width);
    const std::vector<float> sample_value = sample_values<Sample>();

    const std::size_t plane = checked_product(layout.tile_height, layout.tile_width);
    std::vector<float> tile(checked_product(static_cast<std::int64_t>(plane), RGB_CHANNELS));
    const std::array<std::int64_t, 4> tile_shape = {1, static_cast<std::int64_t>(RGB_CHANNELS),
                                                    layout.tile_height, layout.tile_width};
    const Ort::MemoryInfo memory_info = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    InputFeeds feeds;
    feeds.names.push_back(inputs.front().name);
    feeds.values.push_back(Ort::Value::CreateTensor<float>(memory_info, tile.data(), tile.size(),
                                                           tile_shape.data(), tile_shape.size()));

    std::vector<Sample> result(photo.pixel_count() * RGB_CHANNELS);
    const std::int64_t total = layout.tile_count();
    std::int64_t done = 0;
    std::size_t not_finite = 0;
    for (std::int64_t r = 0; r < layout.rows; ++r) {
        for (std::int64_t c = 0; c < layout.columns; ++c) {
            check_cancel(context);
            const std::int64_t y = r * layout.step_height;
            const std::int64_t x = c * layout.step_width;

            float* red = tile.data();
            float* green = red + plane;
            float* blue = green + plane;
            for (std::int64_t ty = 0; ty < layout.tile_height; ++ty) {
                const Sample* source_row = photo.row<Sample>(row_source[static_cast<std::size_t>(y + ty)]);
                const std::size_t offset = static_cast<std::size_t>(ty * layout.tile_width);
                for (std::int64_t tx = 0; tx < layout.tile_width; ++tx) {
                    const Sample* pixel =
                        source_row + RGB_CHANNELS * static_cast<std::size_t>(
                                                        column_source[static_cast<std::size_t>(x + tx)]);
                    const auto i = offset + static_cast<std::size_t>(tx);
                    red[i] = sample_value[pixel[0]];
                    green[i] = sample_value[pixel[1]];
                    blue[i] = sample_value[pixel[2]];
                }
            }

            std::vector<Ort::Value> outputs;
            try {
                outputs = session.run({}, feeds, context.run_options);
            } catch (const std::exception&) {
                check_cancel(context);
                throw;
            }
            if (outputs.empty()) {
                throw LumivaneError("The AI ONNX file gave no output.");
            }
            not_finite += write_centre_window(outputs.front(), layout, y, x, height, width, result.data());
            outputs.clear();

            ++done;
            if (context.queue_processing_status) {
                context.queue_processing_status(DENOISE_RUNNING_KEY, denoise_progress_target(done, total),
                                                done, total);
            }
        }
    }
    check_mostly_finite(not_finite, result.size());
    return Photo(photo.width(), photo.height(), std::move(result));
}

}  // namespace

Photo _run_denoise(const Photo& photo, const DenoiseContext& context) {
    VrelSafeSession& session = context.get_session();
    check_cancel(context);
    const std::vector<InputDescription> inputs = session.get_inputs();
    if (inputs.empty()) {
        throw LumivaneError("The AI ONNX file has no image input.");
    }
    return photo.depth() == SampleDepth::sixteen
               ? denoise_tiles<std::uint16_t>(photo, context, session, inputs)
               : denoise_tiles<std::uint8_t>(photo, context, session, inputs);
}

bool is_cancellation(const std::exception_ptr& failure) {
    if (!failure) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const DenoiseCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace lumivane
