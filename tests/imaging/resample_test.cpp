/*
 * Checks the scaling and cropping of photos on generated pixels. The resize tests first compare
 * with stored reference pictures within a mean tolerance, then pin down what such a comparison
 * lets through: exact output sizes, flat colour and refused sizes. The crop tests compare samples
 * with the source and try regions that run over its edge.
 */
#include "imaging/resample.h"

#include <gtest/gtest.h>

#include <string>

#include "imaging/image_io.h"
#include "imaging/imaging_fixtures.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

struct ResizeCase {
    int source_width;
    int source_height;
    int width;
    int height;
};

// References made by tests/data/imaging_make_fixtures.py with Pillow's LANCZOS, reducing_gap=3.0.
constexpr ResizeCase PILLOW_RESIZES[] = {
    {480, 320, 105, 70},  // Lanczos alone
    {480, 320, 48, 32},   // blocks of 3 first
    {480, 320, 30, 20},   // blocks of 5 first
    {40, 30, 93, 70},     // enlarged
};

// The first row of the table yields imaging_resize_480x320_to_105x70.png, so a new row needs a
// file of that name in the test data folder.
std::string reference_name(const ResizeCase& c) {
    return "imaging_resize_" + std::to_string(c.source_width) + "x" + std::to_string(c.source_height) +
           "_to_" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
}

TEST(ResampleTest, LooksLikePillowsLanczosWithReducingGap) {
    for (const ResizeCase& c : PILLOW_RESIZES) {
        const Photo source = testing::pattern_photo(c.source_width, c.source_height);
        const Photo resized = resize_for_display(source, c.width, c.height);
        // ASSERT ends the test here, so a photo of the wrong size does not reach the pixel
        // comparison.
        ASSERT_EQ(resized.width(), c.width);
        ASSERT_EQ(resized.height(), c.height);
        const Photo reference = decode_photo(testing::test_data_directory() / reference_name(c));
        EXPECT_LT(testing::mean_absolute_difference(resized, reference), 2.5) << reference_name(c);
    }
}

TEST(ResampleTest, GivesExactSizesForAwkwardRatios) {
    const Photo source = testing::noisy_photo(601, 401);
    for (const auto& [width, height] :
         {std::pair{1, 70}, std::pair{70, 1}, std::pair{1, 1}, std::pair{97, 61}, std::pair{600, 400},
          std::pair{1203, 803}, std::pair{33, 401}}) {
        const Photo resized = resize_for_display(source, width, height);
        EXPECT_EQ(resized.width(), width);
        EXPECT_EQ(resized.height(), height);
    }
}

TEST(ResampleTest, FlatColourStaysFlat) {
    const Photo flat(300, 200, std::vector<std::uint8_t>(300 * 200 * 3, 77));
    const Photo resized = resize_for_display(flat, 41, 27);
    // Filter weights that sum to a little more or less than one, or a result that is cut, could
    // turn 77 into 78 or 76; hence the exact comparison.
    for (const std::uint8_t value : resized.pixels()) {
        ASSERT_EQ(value, 77);
    }
}

TEST(ResampleTest, SameSizeGivesThePhoto) {
    const Photo photo = testing::pattern_photo(20, 10);
    EXPECT_EQ(resize_for_display(photo, 20, 10), photo);
    EXPECT_THROW(resize_for_display(photo, 0, 10), std::invalid_argument);
}

TEST(CropTest, CopiesOnlyTheRegion) {
    const Photo photo = testing::pattern_photo(30, 20);
    const Photo region = crop_photo(photo, 5, 3, 4, 2);
    ASSERT_EQ(region.width(), 4);
    ASSERT_EQ(region.height(), 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                // The photo's sample is found by adding the region's corner (5, 3) before
                // multiplying the column by the three interleaved channels.
                EXPECT_EQ(region.row(y)[x * 3 + channel], photo.row(3 + y)[(5 + x) * 3 + channel]);
            }
        }
    }
}

TEST(CropTest, RegionIsClampedToThePhoto) {
    const Photo photo = testing::pattern_photo(30, 20);
    // From x = 25 only 30 - 25 = 5 columns are left, and from y = 15 only 5 rows.
    const Photo region = crop_photo(photo, 25, 15, 10, 10);
    EXPECT_EQ(region.width(), 5);
    EXPECT_EQ(region.height(), 5);
    EXPECT_EQ(crop_photo(photo, 0, 0, 30, 20), photo);
    // Clamping must leave at least one pixel: columns run from 0 to 29, so a start at 30 is
    // refused, as is a width of 0.
    EXPECT_THROW(crop_photo(photo, 30, 0, 5, 5), std::invalid_argument);
    EXPECT_THROW(crop_photo(photo, 0, 0, 0, 5), std::invalid_argument);
}

}  // namespace
}  // namespace lumivane
