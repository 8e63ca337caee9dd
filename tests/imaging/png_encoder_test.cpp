// The parallel PNG encoder: however the image is cut into pieces and bands, the pieces join into one
// valid stream that decodes to the very same pixels, with an opaque alpha channel.

#include "imaging/png_encoder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vips/vips8>

#include "imaging/image_io.h"
#include "imaging/imaging_fixtures.h"

namespace lumivane {
namespace {

using vips::VImage;

std::string encoded(const Photo& photo, const PngEncoding& encoding) {
    std::string bytes;
    encode_png(
        photo, [&bytes](std::string_view part) { bytes.append(part); }, encoding);
    return bytes;
}

// Rows of several kinds, which suit different filters: flat, smooth in either direction, and noise.
Photo mixed_photo(int width, int height) {
    const Photo noise = testing::noisy_photo(width, height);
    std::vector<std::uint8_t> rgb(noise.pixels().begin(), noise.pixels().end());
    for (int y = 0; y < height; ++y) {
        if (y % 4 == 3) {
            continue;  // keeps its noise
        }
        for (int x = 0; x < width; ++x) {
            auto* pixel = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            pixel[0] = static_cast<std::uint8_t>(y % 4 == 0 ? 90 : x * 3 + y);
            pixel[1] = static_cast<std::uint8_t>(y % 4 == 1 ? x * 5 : y * 2);
            pixel[2] = static_cast<std::uint8_t>((x + y) / 2);
        }
    }
    return Photo(width, height, std::move(rgb));
}

TEST(PngEncoder, EveryCutIntoPiecesAndBandsDecodesToTheSamePixels) {
    initialise_image_library();
    const struct {
        const char* name;
        Photo photo;
        PngEncoding encoding;
    } cases[] = {
        {"one pixel", testing::noisy_photo(1, 1), {}},
        {"one pixel, more threads than rows", testing::noisy_photo(1, 1), {.threads = 4, .piece_bytes = 1}},
        {"narrow and tall, a piece per row", mixed_photo(3, 40), {.threads = 3, .piece_bytes = 1}},
        // Rows far shorter than the 32 KiB dictionary, which then reaches back over many bands.
        {"many bands", mixed_photo(61, 90), {.threads = 2, .piece_bytes = 2000}},
        {"one thread", mixed_photo(200, 150), {.threads = 1, .piece_bytes = 8192}},
        // Pieces larger than the dictionary, split unevenly over the threads.
        {"large pieces", mixed_photo(700, 97), {.threads = 3, .piece_bytes = 100000}},
        {"the defaults", mixed_photo(640, 480), {}},
    };
    for (const auto& c : cases) {
        const std::string file = encoded(c.photo, c.encoding);
        const VImage image = VImage::new_from_buffer(file.data(), file.size(), "");
        ASSERT_EQ(image.bands(), 4) << c.name;
        EXPECT_EQ(image.extract_band(3).min(), 255) << c.name;
        EXPECT_EQ(testing::image_bytes(image.extract_band(0, VImage::option()->set("n", 3))),
                  std::vector<std::uint8_t>(c.photo.pixels().begin(), c.photo.pixels().end()))
            << c.name;
    }
}

TEST(PngEncoder, AFailingSinkEndsTheEncodingWithItsError) {
    int calls = 0;
    EXPECT_THROW(encode_png(mixed_photo(300, 200),
                            [&calls](std::string_view) {
                                if (++calls == 5) {
                                    throw std::runtime_error("disk full");
                                }
                            }),
                 std::runtime_error);
    EXPECT_EQ(calls, 5);
    EXPECT_THROW(encode_png(Photo(), [](std::string_view) {}), std::invalid_argument);
}

}  // namespace
}  // namespace lumivane
