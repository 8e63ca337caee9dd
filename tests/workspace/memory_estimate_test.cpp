#include "workspace/memory_estimate.h"

#include <gtest/gtest.h>

#include <string>

namespace lumivane {
namespace {

constexpr double MIB = 1024.0 * 1024.0;
constexpr std::int64_t WIDTH = 6000;  // 24 megapixels
constexpr std::int64_t HEIGHT = 4000;

// The estimate is the runtime with the model's session plus, for every pixel, the costlier of reading
// the photo file and of denoising and writing the result; the formats' own costs decide.
TEST(MemoryEstimate, CountsTheRuntimeTheModelAndEveryPixelByFormat) {
    const double pixels = static_cast<double>(WIDTH * HEIGHT);
    EXPECT_EQ(estimated_photo_memory(0, 0), runtime_and_session_bytes(0));
    // A larger model costs more: its weights and their working copies.
    EXPECT_GE(runtime_and_session_bytes(70 * 1024 * 1024) - runtime_and_session_bytes(0), 70 * 10 * MIB);
    EXPECT_EQ(
        estimated_photo_memory(WIDTH, HEIGHT, "PNG", SaveFormat::Webp, 1000),
        runtime_and_session_bytes(1000) +
            pixels * std::max(decoding_bytes_per_pixel("PNG"), denoising_bytes_per_pixel(SaveFormat::Webp)));

    // A WebP result costs the most of the results, a BMP photo the most of the photos (its decoder
    // keeps a copy of its own); an unknown format counts as the costliest.
    for (const SaveFormat result : {SaveFormat::Png, SaveFormat::Jpeg, SaveFormat::Tiff}) {
        EXPECT_GT(denoising_bytes_per_pixel(SaveFormat::Webp), denoising_bytes_per_pixel(result));
    }
    EXPECT_EQ(denoising_bytes_per_pixel(std::nullopt), denoising_bytes_per_pixel(SaveFormat::Webp));
    for (const char* photo : {"PNG", "JPEG", "WebP", "TIFF"}) {
        EXPECT_GT(decoding_bytes_per_pixel("BMP"), decoding_bytes_per_pixel(photo)) << photo;
        // The photo, the denoised image and the blend at least.
        EXPECT_GE(denoising_bytes_per_pixel(SaveFormat::Jpeg), 9.0) << photo;
    }
    EXPECT_EQ(decoding_bytes_per_pixel(""), decoding_bytes_per_pixel("BMP"));
    EXPECT_EQ(decoding_bytes_per_pixel("GIF"), decoding_bytes_per_pixel("BMP"));
    EXPECT_GT(estimated_photo_memory(WIDTH, HEIGHT),
              estimated_photo_memory(WIDTH, HEIGHT, "JPEG", SaveFormat::Jpeg));

    // The window holds its photo already when it denoises, and opening a photo loads no model.
    EXPECT_LT(estimated_denoise_memory(WIDTH, HEIGHT, 0),
              estimated_photo_memory(WIDTH, HEIGHT, "JPEG", SaveFormat::Jpeg));
    EXPECT_EQ(estimated_open_memory(WIDTH, HEIGHT, "PNG"), pixels * decoding_bytes_per_pixel("PNG"));
}

// A 16-bit photo's images take twice the memory: the estimate never falls below the peaks that
// bench/memory_peak.py measured for them at 24 megapixels (MiB per megapixel above the fixed cost,
// a blend at strength 50 included), and stays above the 8-bit photo's by at least the photo, the
// denoised image and the blend's extra.
TEST(MemoryEstimate, CountsASixteenBitPhotosDoubledPixels) {
    const struct {
        const char* photo;
        SaveFormat result;
        double measured;
    } peaks[] = {
        {"PNG", SaveFormat::Png, 13.80},  {"PNG", SaveFormat::Tiff, 13.19},  {"PNG", SaveFormat::Jpeg, 15.73},
        {"PNG", SaveFormat::Webp, 29.48}, {"TIFF", SaveFormat::Jpeg, 14.62},
    };
    const double pixels = static_cast<double>(WIDTH * HEIGHT);
    for (const auto& c : peaks) {
        const double eight = estimated_photo_memory(WIDTH, HEIGHT, c.photo, c.result, 0);
        const double sixteen =
            estimated_photo_memory(WIDTH, HEIGHT, c.photo, c.result, 0, SampleDepth::sixteen);
        EXPECT_GE(sixteen - runtime_and_session_bytes(0), c.measured * MIB * 24.0) << c.photo;
        EXPECT_GE(sixteen - eight, 9.0 * pixels) << c.photo;
    }
    EXPECT_GT(estimated_open_memory(WIDTH, HEIGHT, "PNG", SampleDepth::sixteen),
              estimated_open_memory(WIDTH, HEIGHT, "PNG"));
    EXPECT_GE(estimated_denoise_memory(WIDTH, HEIGHT, 0, SampleDepth::sixteen) -
                  estimated_denoise_memory(WIDTH, HEIGHT, 0),
              9.0 * pixels);
    // A format that never gives a 16-bit photo counts as the costliest that does.
    EXPECT_EQ(decoding_bytes_per_pixel("GIF", SampleDepth::sixteen),
              decoding_bytes_per_pixel("PNG", SampleDepth::sixteen));
}

TEST(MemoryEstimate, AShortageNamesWhatIsNeededAndWhatIsLeft) {
    const struct {
        double needed;
        std::optional<std::uint64_t> available;
        const char* shortage;  // nullptr: it fits
    } cases[] = {
        {300 * MIB, std::uint64_t{400} << 20, nullptr},
        {400 * MIB, std::uint64_t{400} << 20, nullptr},  // exactly what is left
        {1e15, std::nullopt, nullptr},                   // the system does not say
        {401 * MIB, std::uint64_t{400} << 20,
         "not enough memory: the photo has 6000 x 4000 pixels (24.0 megapixels) and needs about 401 MiB "
         "of memory, but only 400 MiB is available"},
        {21.1 * 1024 * MIB, std::uint64_t{3} << 30, "needs about 21.1 GiB of memory, but only 3.0 GiB"},
    };
    for (const auto& c : cases) {
        const auto shortage = memory_shortage(WIDTH, HEIGHT, c.needed, c.available);
        if (c.shortage == nullptr) {
            EXPECT_FALSE(shortage) << *shortage;
        } else {
            ASSERT_TRUE(shortage) << c.needed;
            EXPECT_NE(shortage->find(c.shortage), std::string::npos) << *shortage;
        }
    }
}

}  // namespace
}  // namespace lumivane
