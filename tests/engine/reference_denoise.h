/*
 * denoise() turns the photo into floats, pads it through the index lists of reflect_axis(), runs
 * the session on one tile after another, keeps the inner part of each result and rounds the joined
 * output back to bytes. Tile size, overlap and step come from denoise_tile_layout, and the index
 * arithmetic relies on those numbers fitting together. The two photo makers depend on nothing but
 * size and seed, so a test can build the same input again at will.
 */
#pragma once
// The tiled denoise written plainly with whole float arrays (source, mirror-padded photo, output),
// padding by repeated reflection about the current edge. The engine builds the same result with
// index maps and no whole-photo float arrays; tests compare the two bit for bit.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/float_array.h"
#include "engine/output_normalisation.h"
#include "engine/safe_session.h"
#include "engine/tiled_denoiser.h"
#include "imaging/photo.h"

namespace lumivane::reference {

// One axis padded by reflection, `before` and `after` samples, a chunk of at most length - 1 at a time;
// a one-sample axis repeats its sample.
inline std::vector<std::int64_t> reflect_axis(std::int64_t length, std::int64_t before, std::int64_t after) {
    // Holds source indices, not samples, so one list serves a whole axis. It starts as the
    // unpadded axis, and length must be at least 1.
    std::vector<std::int64_t> axis(static_cast<std::size_t>(length));
    for (std::int64_t i = 0; i < length; ++i) {
        axis[static_cast<std::size_t>(i)] = i;
    }
    // With one sample there is no neighbour to mirror: current - 1 would be 0 and the loop below
    // would never end.
    if (length == 1) {
        axis.insert(axis.begin(), static_cast<std::size_t>(before), 0);
        axis.insert(axis.end(), static_cast<std::size_t>(after), 0);
        return axis;
    }
    // Each round mirrors the axis as grown so far. Length 3 with 3 before and 1 after: 0 1 2
    // becomes 2 1 0 1 2 1 in the first round, as a chunk is at most 2, and the second round adds
    // the last index in front: 1 2 1 0 1 2 1.
    while (before > 0 || after > 0) {
        const auto current = static_cast<std::int64_t>(axis.size());
        const std::int64_t left = std::min(before, current - 1);
        const std::int64_t right = std::min(after, current - 1);
        std::vector<std::int64_t> grown;
        // Stops at 1, since the edge sample itself is not repeated, and counts down so that the
        // farthest sample comes first.
        for (std::int64_t k = left; k >= 1; --k) {
            grown.push_back(axis[static_cast<std::size_t>(k)]);
        }
        grown.insert(grown.end(), axis.begin(), axis.end());
        for (std::int64_t k = 1; k <= right; ++k) {
            grown.push_back(axis[static_cast<std::size_t>(current - 1 - k)]);
        }
        axis = std::move(grown);
        before -= left;
        after -= right;
    }
    return axis;
}

inline Photo denoise(const Photo& photo, VrelSafeSession& session) {
    const auto inputs = session.get_inputs();
    const std::int64_t h = photo.height();
    const std::int64_t w = photo.width();
    const TileLayout layout = denoise_tile_layout(inputs.front().shape, h, w);
    const std::int64_t ov = layout.overlap;

    std::vector<float> source(static_cast<std::size_t>(h * w * 3));
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<float>(photo.pixels()[i]) / 255.0F;
    }
    // The overlap goes in front and the rest of the padded size behind, so photo pixel (0, 0) lies
    // at (ov, ov) in the padded array.
    const auto rows = reflect_axis(h, ov, layout.padded_height - h - ov);
    const auto cols = reflect_axis(w, ov, layout.padded_width - w - ov);
    const std::int64_t ph = layout.padded_height;
    const std::int64_t pw = layout.padded_width;
    std::vector<float> padded(static_cast<std::size_t>(ph * pw * 3));
    for (std::int64_t y = 0; y < ph; ++y) {
        for (std::int64_t x = 0; x < pw; ++x) {
            for (std::int64_t c = 0; c < 3; ++c) {
                padded[static_cast<std::size_t>((y * pw + x) * 3 + c)] = source[static_cast<std::size_t>(
                    (rows[static_cast<std::size_t>(y)] * w + cols[static_cast<std::size_t>(x)]) * 3 + c)];
            }
        }
    }

    // The output covers whole tile steps and may be larger than the photo; the surplus at the
    // right and bottom is cut off when the bytes are written.
    const std::int64_t oh = layout.rows * layout.step_height;
    const std::int64_t ow = layout.columns * layout.step_width;
    std::vector<float> output(static_cast<std::size_t>(oh * ow * 3), -1.0F);
    const std::int64_t th = layout.tile_height;
    const std::int64_t tw = layout.tile_width;
    Ort::RunOptions run_options;
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    for (std::int64_t r = 0; r < layout.rows; ++r) {
        for (std::int64_t c = 0; c < layout.columns; ++c) {
            // One origin serves both arrays. The kept part starts ov further into the padded tile,
            // but the photo is itself shifted by ov there, so it lands at (y, x) in the output.
            const std::int64_t y = r * layout.step_height;
            const std::int64_t x = c * layout.step_width;
            // CreateTensor wraps this buffer without copying it, so it must stay alive and unmoved
            // until the run is over.
            std::vector<float> tensor(static_cast<std::size_t>(3 * th * tw));
            for (std::int64_t ch = 0; ch < 3; ++ch) {
                for (std::int64_t ty = 0; ty < th; ++ty) {
                    for (std::int64_t tx = 0; tx < tw; ++tx) {
                        // Goes from interleaved pixels to one plane per channel: the first sample
                        // of channel 1 lands at th * tw, right behind the whole plane of channel
                        // 0.
                        tensor[static_cast<std::size_t>((ch * th + ty) * tw + tx)] =
                            padded[static_cast<std::size_t>(((y + ty) * pw + x + tx) * 3 + ch)];
                    }
                }
            }
            const std::array<std::int64_t, 4> shape = {1, 3, th, tw};
            InputFeeds feeds;
            feeds.names.push_back(inputs.front().name);
            feeds.values.push_back(
                Ort::Value::CreateTensor<float>(memory, tensor.data(), tensor.size(), shape.data(), 4));
            auto outputs = session.run({}, feeds, run_options);
            const FloatArray result = _normalize_denoise_output(float_array_from_tensor(outputs.front()));
            // The row length is taken from the result, not from the tile. The result needs three
            // channels and must reach at least ov plus one step in both directions.
            const std::int64_t rc = result.shape[1];
            // The outer ov rows and columns are dropped, because the network saw too little around
            // them; neighbouring tiles then join without blending.
            for (std::int64_t i = 0; i < layout.step_height; ++i) {
                for (std::int64_t j = 0; j < layout.step_width; ++j) {
                    for (std::int64_t ch = 0; ch < 3; ++ch) {
                        output[static_cast<std::size_t>(((y + i) * ow + x + j) * 3 + ch)] =
                            result.values[static_cast<std::size_t>(((ov + i) * rc + ov + j) * 3 + ch)];
                    }
                }
            }
        }
    }

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(h * w * 3));
    for (std::int64_t i = 0; i < h; ++i) {
        for (std::int64_t j = 0; j < w; ++j) {
            for (std::int64_t ch = 0; ch < 3; ++ch) {
                const float v = output[static_cast<std::size_t>((i * ow + j) * 3 + ch)];
                const float scaled = v * 255.0F;
                // Adding a half and cutting off rounds to the nearest byte: 0.5 gives 127.5, then
                // 128. The largest value, 1.0, gives 255.5 and still fits as 255.
                const float rounded = scaled + 0.5F;
                // Normalising lets NaN through, and converting NaN to an integer is undefined, so
                // it becomes 0 here.
                bytes[static_cast<std::size_t>((i * w + j) * 3 + ch)] =
                    std::isnan(rounded) ? 0 : static_cast<std::uint8_t>(rounded);
            }
        }
    }
    return Photo(photo.width(), photo.height(), std::move(bytes));
}

// A photo with a little of everything: gradients, hard edges and noise.
inline Photo test_photo(int width, int height, std::uint32_t seed = 1) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::uint32_t state = seed;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps by definition, so a seed gives the same noise on every
            // platform. The top four bits are used, 0 to 15, because the low bits of such a
            // generator repeat quickly.
            state = state * 1664525U + 1013904223U;
            const auto noise = static_cast<int>(state >> 28);
            std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                            static_cast<std::size_t>(x)) *
                                               3;
            // The noise is shifted to -8 to 7 and clamped at the ends of the ramp. max(1, width -
            // 1) avoids dividing by zero for a photo one pixel wide.
            p[0] =
                static_cast<std::uint8_t>(std::clamp((x * 255) / std::max(1, width - 1) + noise - 8, 0, 255));
            p[1] = static_cast<std::uint8_t>(
                std::clamp((y * 255) / std::max(1, height - 1) + noise - 8, 0, 255));
            // Cells of 7 by 5 pixels alternate between 215 to 230 and 20 to 35, which gives hard
            // edges and needs no clamp.
            p[2] = static_cast<std::uint8_t>(((x / 7 + y / 5) % 2 == 0) ? 230 - noise : 20 + noise);
        }
    }
    return Photo(width, height, std::move(rgb));
}

// A 16-bit photo like a raw developer's smooth sky: ramps that use all 16 bits, whose low bytes
// carry the detail that 8 bits would band, with a little noise.
inline Photo test_photo16(int width, int height, std::uint32_t seed = 1) {
    std::vector<std::uint16_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::uint32_t state = seed;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525U + 1013904223U;
            // Eight bits of noise, 0 to 255, so it disturbs just about the low byte of a 16-bit
            // sample.
            const auto noise = static_cast<int>(state >> 24);
            rgb.push_back(static_cast<std::uint16_t>(
                std::clamp(x * 65535 / std::max(1, width - 1) + noise - 128, 0, 65535)));
            rgb.push_back(static_cast<std::uint16_t>(
                std::clamp(y * 65535 / std::max(1, height - 1) - noise, 0, 65535)));
            // Rises by 3 per pixel, far less than one 8-bit step of 257. It stays within 16 bits
            // while x + y is at most 15093.
            rgb.push_back(static_cast<std::uint16_t>(20000 + (x + y) * 3 + noise));
        }
    }
    return Photo(width, height, std::move(rgb));
}

}  // namespace lumivane::reference
