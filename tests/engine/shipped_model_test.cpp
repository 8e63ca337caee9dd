// The denoiser that ships beside the programs, run through the real engine and ONNX Runtime.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

#include "engine/denoise_session_cache.h"
#include "engine/float_array.h"
#include "engine/runtime_for_tests.h"
#include "engine/tiled_denoiser.h"
#include "imaging/photo.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

std::filesystem::path shipped_model() {
    return testing::bin_directory() / "models" / "lumivane-denoiser.onnx";
}

// Smooth gradients with a few hard-edged shapes: what a photo's flat areas and edges look like.
Photo clean_scene(int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Squared distances avoid a root. At 600 x 360 the centre is (200, 180) and the radius
            // 90.
            const bool disc = (x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2) <
                              (height / 4) * (height / 4);
            // Both bounds are exclusive: at width 600 the bar covers columns 401 to 439.
            const bool bar = x > width * 2 / 3 && x < width * 2 / 3 + 40;
            std::uint8_t* pixel = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(x)) *
                                       3];
            // The ramps stay within a byte: across 600 columns red runs from 40 to 149, and down
            // 360 rows green runs from 60 to 179. The disc changes red and blue, the bar only
            // green, so edges appear in every channel.
            pixel[0] = static_cast<std::uint8_t>(disc ? 200 : 40 + 150 * x / width);
            pixel[1] = static_cast<std::uint8_t>(bar ? 30 : 60 + 120 * y / height);
            pixel[2] = static_cast<std::uint8_t>(disc ? 70 : 150);
        }
    }
    return Photo(width, height, std::move(rgb));
}

Photo with_noise(const Photo& clean, double sigma) {
    // The fixed seed gives the same noise on every run, so the error limits are not compared with
    // changing input.
    std::mt19937 generator(25);
    std::normal_distribution<double> noise(0.0, sigma);
    std::vector<std::uint8_t> rgb(clean.pixels().begin(), clean.pixels().end());
    for (std::uint8_t& value : rgb) {
        // Clamping must come before the narrowing cast: 250 with noise of 12.6 rounds to 263 and
        // is held at 255, where a bare cast would wrap it to 7.
        value = static_cast<std::uint8_t>(std::clamp(std::lround(value + noise(generator)), 0L, 255L));
    }
    return Photo(clean.width(), clean.height(), std::move(rgb));
}

// Both photos must have the same size, because the length of the first one bounds the index into
// both; the test asserts the dimensions before it calls this. An empty photo would divide by zero.
double mean_squared_error(const Photo& a, const Photo& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.pixels().size(); ++i) {
        const double difference = double(a.pixels()[i]) - double(b.pixels()[i]);
        sum += difference * difference;
    }
    return sum / static_cast<double>(a.pixels().size());
}

class ShippedModelTest : public ::testing::Test {
  protected:
    testing::RuntimeLoaded runtime_loaded_;
    std::atomic<bool> cancel_{false};
    Ort::RunOptions run_options_;
    // The path is asked for when a session is first needed, and each test has its own fixture
    // object and so its own session.
    DenoiseSessionCache cache_{nullptr, [] { return shipped_model(); }};

    Photo denoise(const Photo& photo) {
        DenoiseContext context{
            [&]() -> VrelSafeSession& { return cache_._get_denoise_session(); }, cancel_, run_options_, {}};
        return _run_denoise(photo, context);
    }
};

TEST_F(ShippedModelTest, BringsANoisyPhotoClearlyCloserToTheCleanOne) {
    // Wider than one tile, so the seams between tiles are part of what is compared.
    const Photo clean = clean_scene(600, 360);
    const Photo noisy = with_noise(clean, 25.0);
    const Photo denoised = denoise(noisy);
    ASSERT_EQ(denoised.width(), clean.width());
    ASSERT_EQ(denoised.height(), clean.height());
    const double noisy_error = mean_squared_error(noisy, clean);
    const double denoised_error = mean_squared_error(denoised, clean);
    // Noise with sigma 25 has a mean squared error near 625, a little less after clamping, so the
    // result must come in under about 156. A quarter of the squared error means half the typical
    // deviation.
    EXPECT_LT(denoised_error, noisy_error / 4) << "noisy " << noisy_error << ", denoised " << denoised_error;
}

// The network halves the size three times inside; sizes that are no multiple of 8 must still come
// back whole and finite, down to a single pixel.
TEST_F(ShippedModelTest, TakesInputsOfAnySize) {
    // Runs the session directly, without the tiling, so the network itself meets these sizes
    // instead of padded tiles.
    VrelSafeSession& session = cache_._get_denoise_session();
    const struct { std::int64_t height, width; } sizes[] = {{1, 1}, {7, 13}, {37, 23}, {64, 64}, {99, 101}};
    for (const auto& size : sizes) {
        std::vector<float> input(static_cast<std::size_t>(3 * size.height * size.width));
        for (std::size_t i = 0; i < input.size(); ++i) {
            // 37 shares no factor with 256, so all 256 levels appear before the pattern repeats;
            // index 7 gives 259 % 256 = 3, hence 3 / 255.
            input[i] = static_cast<float>((i * 37) % 256) / 255.0F;
        }
        const std::vector<std::int64_t> shape = {1, 3, size.height, size.width};
        Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        InputFeeds feeds;
        feeds.names.push_back(session.get_inputs().front().name);
        // The tensor refers to the memory of input and does not copy it, so input must stay alive
        // and unresized until the run is over.
        feeds.values.push_back(
            Ort::Value::CreateTensor<float>(memory, input.data(), input.size(), shape.data(), shape.size()));
        const std::vector<Ort::Value> outputs = session.run({}, feeds, run_options_);
        ASSERT_EQ(outputs.size(), 1U);
        const FloatArray output = float_array_from_tensor(outputs.front());
        EXPECT_EQ(output.shape, shape) << size.height << " x " << size.width;
        // NaN fails every comparison, and infinities fall outside the range, so one bad sample is
        // enough to fail the size.
        EXPECT_TRUE(
            std::ranges::all_of(output.values, [](float v) { return std::isfinite(v) && v >= 0 && v <= 1; }))
            << size.height << " x " << size.width;
    }
}

}  // namespace
}  // namespace lumivane
