// 16-bit photos: decoded whole, blended and written at 16 bits, rounded (never cut) where a format
// holds 8.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>
#include <vips/vips8>

#include "imaging/blend.h"
#include "imaging/image_io.h"
#include "imaging/resample.h"
#include "imaging/sample_depth.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using vips::VImage;

// A smooth gradient that uses every bit: red rises across, green down, blue across the other way, with
// low bytes that truncation to the high byte would lose.
Photo gradient16(int width, int height) {
    std::vector<std::uint16_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Width and height must be at least 2, or the division is by zero. At width 23, x = 1
            // gives 65535 / 22 = 2978, which is 0x0BA2 and has a low byte worth keeping.
            rgb.push_back(static_cast<std::uint16_t>(x * 65535 / (width - 1)));
            rgb.push_back(static_cast<std::uint16_t>(y * 65535 / (height - 1)));
            // Falls to 25535 at the right edge, less 7 for each row, so it stays positive for the
            // few rows used here.
            rgb.push_back(static_cast<std::uint16_t>(65535 - (x * 40000 / (width - 1)) - y * 7));
        }
    }
    return Photo(width, height, std::move(rgb));
}

Photo flat16(int width, int height, std::uint16_t value) {
    return Photo(width, height,
                 std::vector<std::uint16_t>(
                     static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, value));
}

std::vector<std::uint16_t> samples16(const Photo& photo) {
    return {photo.pixels<std::uint16_t>().begin(), photo.pixels<std::uint16_t>().end()};
}

// The library image of interleaved 16-bit samples.
VImage image16(const std::vector<std::uint16_t>& samples, int width, int height, int bands,
               VipsInterpretation interpretation) {
    // The size is given in bytes, two per sample. The samples are copied, so the vector may go
    // away before the image.
    VipsImage* image = vips_image_new_from_memory_copy(samples.data(), samples.size() * 2, width, height,
                                                       bands, VIPS_FORMAT_USHORT);
    if (image == nullptr) {
        throw vips::VError();
    }
    // The bare numbers do not say whether they are grey or colour; the interpretation does, and
    // libvips consults it when saving. VImage takes over the reference to the image and releases
    // it.
    return VImage(image).copy(VImage::option()->set("interpretation", interpretation));
}

std::vector<std::uint16_t> library_samples16(const VImage& image) {
    std::size_t size = 0;
    void* data = image.write_to_memory(&size);
    // The size comes back in bytes, hence the division by 2. The buffer belongs to the caller, so
    // it is copied and then released with g_free.
    std::vector<std::uint16_t> samples(static_cast<const std::uint16_t*>(data),
                                       static_cast<const std::uint16_t*>(data) + size / 2);
    g_free(data);
    return samples;
}

class SixteenBitTest : public ::testing::Test {
  protected:
    void SetUp() override { initialise_image_library(); }
    TemporaryDirectory folder;
};

TEST_F(SixteenBitTest, PngAndTiffAreDecodedAtFullPrecision) {
    const Photo gradient = gradient16(23, 11);
    const VImage rgb16 = image16(samples16(gradient), 23, 11, 3, VIPS_INTERPRETATION_RGB16);
    // Neighbours on both sides of a carry into the high byte (255, 256) and of the sign bit
    // (32767, 32768) expose swapped bytes, cut values and signed arithmetic.
    const std::vector<std::uint16_t> grey{0, 1, 255, 256, 32767, 32768, 65534, 65535};
    const VImage grey16 = image16(grey, 4, 2, 1, VIPS_INTERPRETATION_GREY16);
    std::vector<std::uint16_t> grey_as_rgb;
    for (const std::uint16_t value : grey) {
        // Photos hold three channels, so a grey value is expected three times over.
        grey_as_rgb.insert(grey_as_rgb.end(), {value, value, value});
    }
    struct Case {
        const char* name;
        VImage image;
        std::vector<std::uint16_t> expected;
    };
    // The alpha case expects the same samples as the plain one: an opaque alpha band has to be
    // dropped without touching the colours.
    for (const Case& c :
         {Case{"rgb16.png", rgb16, samples16(gradient)}, Case{"rgb16.tif", rgb16, samples16(gradient)},
          Case{"rgba16.png", rgb16.bandjoin_const({65535.0}), samples16(gradient)},
          Case{"grey16.png", grey16, grey_as_rgb}, Case{"grey16.tif", grey16, grey_as_rgb}}) {
        const fs::path path = folder.path() / c.name;
        c.image.write_to_file(path.c_str());
        // The depth is reported by read_image_size as well as by the decoded photo, and the two
        // have to agree.
        EXPECT_EQ(read_image_size(path).depth, SampleDepth::sixteen) << c.name;
        const Photo photo = decode_photo(path);
        ASSERT_EQ(photo.depth(), SampleDepth::sixteen) << c.name;
        EXPECT_EQ(samples16(photo), c.expected) << c.name;
    }
}

TEST_F(SixteenBitTest, EightBitFilesStayEightBit) {
    const Photo photo(2, 1, {10, 20, 30, 200, 210, 220});
    for (const char* name : {"a.png", "a.tif", "a.jpg", "a.webp"}) {
        const fs::path path = folder.path() / name;
        save_photo(photo, path, {});
        // Guards the other direction: widening an 8-bit file would keep its look but change the
        // depth.
        EXPECT_EQ(read_image_size(path).depth, SampleDepth::eight) << name;
        EXPECT_EQ(decode_photo(path).depth(), SampleDepth::eight) << name;
    }
}

TEST_F(SixteenBitTest, PngAndTiffResultsKeepSixteenBits) {
    const Photo gradient = gradient16(37, 19);
    for (const char* name : {"out.png", "out.tif"}) {
        const fs::path path = folder.path() / name;
        save_photo(gradient, path, {});
        // Read back by the library itself, not by our reader.
        const VImage written = VImage::new_from_file(path.c_str());
        ASSERT_EQ(written.format(), VIPS_FORMAT_USHORT) << name;
        // The file may carry an alpha band, which the photo has not; only the three colour bands
        // are compared.
        const VImage rgb =
            written.bands() == 4 ? written.extract_band(0, VImage::option()->set("n", 3)) : written;
        EXPECT_EQ(library_samples16(rgb), samples16(gradient)) << name;
        if (written.bands() == 4) {
            // Opaque is 65535 at this depth; 255 carried over from 8 bits would be almost fully
            // transparent.
            EXPECT_EQ(written.extract_band(3).min(), 65535.0) << name;
        }
        EXPECT_EQ(decode_photo(path), gradient) << name;
    }
}

TEST_F(SixteenBitTest, JpegAndWebpResultsAreRoundedToEightBitsNotCut) {
    // 257 * 100 + 140 is 100.54 in 8 bits: cut to its high byte (100.94) it would be 100, rounded 101.
    // A flat grey passes both lossy encoders unchanged.
    const Photo photo = flat16(32, 32, 257 * 100 + 140);
    for (const char* name : {"out.jpg", "out.webp"}) {
        const fs::path path = folder.path() / name;
        save_photo(photo, path, {});
        const Photo written = decode_photo(path);
        ASSERT_EQ(written.depth(), SampleDepth::eight) << name;
        EXPECT_EQ(written.pixels()[0], 101) << name;
        EXPECT_EQ(written.pixels()[written.pixels().size() / 2], 101) << name;
    }
}

TEST_F(SixteenBitTest, EightBitSamplesAreTheNearest) {
    struct Case {
        std::uint16_t sixteen;
        std::uint8_t eight;
    };
    // Samples made from 8 bits come back exactly; halfway between two levels is where rounding turns.
    for (const Case c : {Case{0, 0}, Case{128, 0}, Case{129, 1}, Case{257, 1}, Case{257 * 100 + 128, 100},
                         Case{257 * 100 + 129, 101}, Case{65406, 254}, Case{65407, 255}, Case{65535, 255}}) {
        // Level s lies at 257 * s and the step to the next is 257, so the turn comes between 128
        // and 129 above a level: 65406 = 254 * 257 + 128 still gives 254, while 65407 gives 255.
        EXPECT_EQ(eight_bit_sample(c.sixteen), c.eight) << c.sixteen;
    }
    // Covers all 256 levels: widening by 257 and narrowing again must lose nothing.
    for (unsigned s = 0; s < 256; ++s) {
        EXPECT_EQ(eight_bit_sample(static_cast<std::uint16_t>(s * 257)), s);
    }
    const Photo photo = flat16(3, 2, 257 * 7 + 200);
    const Photo eight = to_eight_bit(photo);
    EXPECT_EQ(eight.depth(), SampleDepth::eight);
    // 257 * 7 + 200 = 1999 is 7.78 levels and rounds to 8, whereas its high byte alone would be 7.
    EXPECT_EQ(eight.pixels()[5], 8);
    const Photo already(1, 1, {1, 2, 3});
    // A photo that already has 8 bits is handed back with its pixels shared instead of copied.
    EXPECT_TRUE(to_eight_bit(already).shares_pixels_with(already));
}

TEST_F(SixteenBitTest, BlendWorksAtSixteenBits) {
    const Photo photo = gradient16(41, 7);  // 861 samples: the vector code and the scalar rest
    std::vector<std::uint16_t> other(samples16(photo).size());
    for (std::size_t i = 0; i < other.size(); ++i) {
        // The factor is odd, so the values do not repeat within 65536 samples; they lie above the
        // photo's in some places and below in others, which gives differences of both signs.
        other[i] = static_cast<std::uint16_t>((i * 7919) % 65536);
    }
    const Photo denoised(41, 7, other);
    // Strength is a percentage, while blend_photos takes a fraction. Both ends must return their
    // photo exactly, without rounding errors.
    EXPECT_EQ(blend_at_strength(photo, denoised, 0.0), photo);
    EXPECT_EQ(blend_at_strength(photo, denoised, 100.0), denoised);
    for (const double amount : {0.25, 0.5, 0.73}) {
        const Photo blended = blend_photos(photo, denoised, amount);
        ASSERT_EQ(blended.depth(), SampleDepth::sixteen);
        const auto a = photo.pixels<std::uint16_t>();
        const auto b = denoised.pixels<std::uint16_t>();
        const auto out = blended.pixels<std::uint16_t>();
        const auto factor = static_cast<float>(amount);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const float product = factor * static_cast<float>(int{b[i]} - int{a[i]});
            // Repeats the blend in single precision and drops the fraction, since equality is
            // demanded to the last bit. Sample 1 at 0.25 has a = 0 and b = 7919: the product
            // 1979.75 becomes 1979.
            const auto expected = static_cast<std::uint16_t>(static_cast<float>(a[i]) + product);
            ASSERT_EQ(out[i], expected) << "sample " << i << " at " << amount;
        }
    }
    // Photos of different depths are refused, not converted in silence.
    EXPECT_THROW(blend_photos(photo, to_eight_bit(denoised), 0.5), std::invalid_argument);
}

TEST_F(SixteenBitTest, TheScreenGetsEightBits) {
    const Photo photo = flat16(60, 40, 257 * 30 + 200);
    // Unchanged, reduced and enlarged: the conversion must also happen where no scaling is needed.
    for (const auto& [width, height] : {std::pair{60, 40}, std::pair{20, 13}, std::pair{90, 60}}) {
        const Photo shown = resize_for_display(photo, width, height);
        ASSERT_EQ(shown.depth(), SampleDepth::eight);
        EXPECT_EQ(shown.width(), width);
        // 257 * 30 + 200 = 7910 is 30.78 levels, so 31 shows rounding and 30 would show a cut.
        EXPECT_EQ(shown.pixels()[0], 31) << width;
    }
    const Photo region = crop_photo(gradient16(30, 20), 5, 3, 4, 2);
    ASSERT_EQ(region.depth(), SampleDepth::sixteen);
    // Cropping keeps the depth, unlike resizing for display. Row 1 of the region is row 3 + 1 = 4
    // of the photo, and its first sample is the red of column 5, at index 5 * 3 = 15.
    EXPECT_EQ(region.row<std::uint16_t>(1)[0], gradient16(30, 20).row<std::uint16_t>(4)[15]);
}

TEST_F(SixteenBitTest, AskingForTheOtherDepthsSamplesFails) {
    const Photo photo = flat16(2, 2, 5);
    // Without a template argument, pixels() means 8-bit samples; asking for the wrong type must
    // throw rather than reinterpret the memory.
    EXPECT_THROW(static_cast<void>(photo.pixels()), std::logic_error);
    EXPECT_THROW(static_cast<void>(Photo(1, 1, {1, 2, 3}).pixels<std::uint16_t>()), std::logic_error);
    // Counted in bytes: 2 pixels * 3 channels * 2 bytes.
    EXPECT_EQ(photo.row_bytes(), 12U);
    EXPECT_NE(photo, to_eight_bit(photo));
}

}  // namespace
}  // namespace lumivane
