// The parallel PNG encoder: however the image is cut into pieces and bands, the pieces join into one
// valid stream that decodes to the very same pixels, with an opaque alpha channel.

#include "imaging/png_encoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vips/vips8>

#include "imaging/image_io.h"
#include "imaging/imaging_fixtures.h"

namespace lumivane {
namespace {

using vips::VImage;

std::uint32_t big_endian_at(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Where the last IDAT chunk's data ends (its CRC follows there).
std::size_t end_of_last_idat(const std::string& file) {
    std::size_t end = 0;
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::size_t length = big_endian_at(file, at);
        if (file.compare(at + 4, 4, "IDAT") == 0) {
            end = at + 8 + length;
        }
        at += 12 + length;
    }
    return end;
}

// What libvips only warns about, or may notice after the last row when it runs threaded: every
// chunk's CRC, and the Adler-32 at the end of the zlib stream that the IDAT chunks carry together.
void verify_chunks_and_stream(const std::string& file) {
    std::string stream;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = big_endian_at(file, at);
        const auto* typed_data = reinterpret_cast<const Bytef*>(file.data() + at + 4);
        if (crc32(0L, typed_data, static_cast<uInt>(length + 4)) != big_endian_at(file, at + 8 + length)) {
            throw std::runtime_error("wrong CRC of a " + file.substr(at + 4, 4) + " chunk");
        }
        if (file.compare(at + 4, 4, "IDAT") == 0) {
            stream.append(file, at + 8, length);
        }
        at += 12 + length;
    }
    z_stream inflater{};
    if (inflateInit(&inflater) != Z_OK) {
        throw std::runtime_error("zlib could not start");
    }
    inflater.next_in = reinterpret_cast<Bytef*>(stream.data());
    inflater.avail_in = static_cast<uInt>(stream.size());
    std::string rows(1 << 16, '\0');
    int status = Z_OK;
    while (status == Z_OK) {
        inflater.next_out = reinterpret_cast<Bytef*>(rows.data());
        inflater.avail_out = static_cast<uInt>(rows.size());
        status = inflate(&inflater, Z_NO_FLUSH);
    }
    inflateEnd(&inflater);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("damaged zlib stream in the IDAT chunks");
    }
}

// Decodes as strictly as the program's reader does (libvips failing on any error), after the checks
// above: a wrong CRC or Adler-32 is an error, not a warning. The pixels are read before the file's
// bytes go.
std::vector<std::uint8_t> strictly_decoded_rgba(const std::string& file, int& bands, double& lowest_alpha) {
    verify_chunks_and_stream(file);
    const VImage image = VImage::new_from_buffer(file.data(), file.size(), "",
                                                 VImage::option()->set("fail_on", VIPS_FAIL_ON_ERROR));
    bands = image.bands();
    lowest_alpha = bands == 4 ? image.extract_band(3).min() : 0.0;
    return testing::image_bytes(image.extract_band(0, VImage::option()->set("n", 3)));
}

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
        int bands = 0;
        double lowest_alpha = 0.0;
        const std::vector<std::uint8_t> rgb = strictly_decoded_rgba(file, bands, lowest_alpha);
        ASSERT_EQ(bands, 4) << c.name;
        EXPECT_EQ(lowest_alpha, 255) << c.name;
        EXPECT_EQ(rgb, std::vector<std::uint8_t>(c.photo.pixels().begin(), c.photo.pixels().end())) << c.name;
    }
}

// The strict reader does catch what a fault in joining the deflated pieces would leave behind.
TEST(PngEncoder, TheStrictReaderRefusesAWrongChecksum) {
    initialise_image_library();
    const std::string file = encoded(mixed_photo(120, 80), {.threads = 3, .piece_bytes = 2000});
    const std::size_t crc = end_of_last_idat(file);
    ASSERT_GT(crc, 8U);
    const struct {
        const char* name;
        std::size_t at;
    } cases[] = {{"Adler-32 of the zlib stream", crc - 1}, {"CRC of the last IDAT chunk", crc + 3}};
    for (const auto& c : cases) {
        std::string damaged = file;
        damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x5A);
        int bands = 0;
        double lowest_alpha = 0.0;
        EXPECT_THROW(strictly_decoded_rgba(damaged, bands, lowest_alpha), std::exception) << c.name;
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
