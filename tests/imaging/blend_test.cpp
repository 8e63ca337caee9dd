/*
 * Compares blend_photos with bytes recorded from Pillow's Image.blend and with the same
 * single-precision formula written out here. Amount 0 gives the first photo and amount 1 the
 * second. The recorded bytes come in two forms: a hash over all 65536 pairs of byte values for
 * each of eight amounts, and single pixels whose rounding decides the byte. The other tests cover
 * amounts at and beyond the ends, a photo large enough to be split among threads, and sizes that
 * are refused.
 */
#include "imaging/blend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging/imaging_fixtures.h"

namespace lumivane {
namespace {

// A 256 x 256 grey-level pair laid out as RGB: every (photo, denoised) byte pair once per channel.
struct AllPairs {
    Photo photo;
    Photo denoised;
};

// The photo's value picks the row and the denoised value the column: the pair (2, 5) is pixel 2 *
// 256 + 5 = 517. The hashes depend on this order, so swapping the loops would invalidate the
// recorded table.
AllPairs all_pairs() {
    std::vector<std::uint8_t> a;
    std::vector<std::uint8_t> b;
    for (int photo_value = 0; photo_value < 256; ++photo_value) {
        for (int denoised_value = 0; denoised_value < 256; ++denoised_value) {
            for (int channel = 0; channel < 3; ++channel) {
                a.push_back(static_cast<std::uint8_t>(photo_value));
                b.push_back(static_cast<std::uint8_t>(denoised_value));
            }
        }
    }
    return {Photo(256, 256, std::move(a)), Photo(256, 256, std::move(b))};
}

// Takes every third byte, which is enough because all_pairs() puts the same value in all three
// channels. The product wraps modulo 2 to the power of 64, as unsigned arithmetic does.
std::uint64_t fnv1a_of_first_channel(const Photo& photo) {
    std::uint64_t value = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < photo.pixels().size(); i += 3) {
        value = (value ^ photo.pixels()[i]) * 0x100000001b3ULL;
    }
    return value;
}

// Made by tests/data/imaging_make_fixtures.py with Pillow's Image.blend.
struct TableHash {
    double amount;
    std::uint64_t fnv1a;
};
constexpr TableHash PILLOW_TABLE_HASHES[] = {
    {0.01, 0x565b551e5d414af9ULL}, {0.1, 0x26f9fc5a5d8dfac5ULL},  {0.29, 0xd32d35d3ebb636c9ULL},
    {0.33, 0x877724a4fb799dd9ULL}, {0.5, 0xcbd9f7a86de17925ULL},  {0.57, 0x60821e63bec5fd39ULL},
    {0.7, 0x80d9682c2741b281ULL},  {0.99, 0x9e88e3275979f171ULL},
};

TEST(BlendTest, EveryBytePairMatchesPillow) {
    const AllPairs pairs = all_pairs();
    for (const TableHash& expected : PILLOW_TABLE_HASHES) {
        const Photo blended = blend_photos(pairs.photo, pairs.denoised, expected.amount);
        EXPECT_EQ(fnv1a_of_first_channel(blended), expected.fnv1a) << "amount " << expected.amount;
    }
}

// Pairs where single-precision arithmetic and truncation give another byte than exact arithmetic.
struct BlendCase {
    // The byte values are plain ints so that a failure message prints them as numbers; a
    // std::uint8_t would print as a character.
    int photo;
    int denoised;
    double amount;
    int pillow;
};
// For {0, 200, 0.29, 58} and its neighbour {0, 100, 0.29, 29}: 0.29 as a float lies a little below
// 0.29, and 100 times it, about 28.9999992, rounds to the float 29 before it is truncated. The
// exact product of the double 0.29 is also below 29 and would truncate to 28.
constexpr BlendCase PILLOW_CASES[] = {
    {100, 0, 0.01, 99}, {101, 1, 0.01, 100}, {10, 0, 0.1, 9},    {11, 1, 0.1, 10},    {0, 100, 0.29, 29},
    {0, 200, 0.29, 58}, {100, 0, 0.33, 67},  {101, 1, 0.33, 68}, {0, 100, 0.57, 57},  {0, 200, 0.57, 114},
    {0, 10, 0.7, 7},    {0, 20, 0.7, 14},    {0, 100, 0.99, 99}, {0, 200, 0.99, 198},
};

TEST(BlendTest, CasesWhereRoundingMatters) {
    for (const BlendCase& c : PILLOW_CASES) {
        // The second and third channels are equal in both photos, so their difference is 0 and no
        // amount may change them.
        const Photo photo(1, 1, {static_cast<std::uint8_t>(c.photo), 0, 255});
        const Photo denoised(1, 1, {static_cast<std::uint8_t>(c.denoised), 0, 255});
        const Photo blended = blend_photos(photo, denoised, c.amount);
        EXPECT_EQ(blended.pixels()[0], c.pillow) << c.photo << " " << c.denoised << " " << c.amount;
        EXPECT_EQ(blended.pixels()[1], 0);
        EXPECT_EQ(blended.pixels()[2], 255);
    }
}

TEST(BlendTest, EndsGiveEitherPhotoAndResultIsNew) {
    const Photo photo = testing::pattern_photo(50, 30);
    const Photo denoised = testing::noisy_photo(50, 30);
    EXPECT_EQ(blend_photos(photo, denoised, 0.0), photo);
    EXPECT_EQ(blend_photos(photo, denoised, 1.0), denoised);
    // Amounts outside 0 to 1 behave like the nearer end instead of extrapolating.
    EXPECT_EQ(blend_photos(photo, denoised, -3.0), photo);
    EXPECT_EQ(blend_photos(photo, denoised, 7.0), denoised);
    // Even where the result equals an input, it has its own pixels; a shortcut that handed back
    // the first photo would fail here.
    EXPECT_FALSE(blend_photos(photo, denoised, 0.0).shares_pixels_with(photo));
}

TEST(BlendTest, LargePhotosSplitAcrossThreadsGiveTheSameBytes) {
    // Big enough for several threads; each byte must equal the single-pixel blend of its pair.
    const Photo photo = testing::noisy_photo(1500, 1000);
    const Photo denoised = testing::pattern_photo(1500, 1000);
    const Photo blended = blend_photos(photo, denoised, 0.37);
    const float amount = 0.37F;
    // The step is no multiple of 3, so the samples pass through all three channels: about 4500 of
    // the 4.5 million bytes.
    for (std::size_t i = 0; i < blended.pixels().size(); i += 997) {
        const int a = photo.pixels()[i];
        const int b = denoised.pixels()[i];
        EXPECT_EQ(blended.pixels()[i],
                  static_cast<std::uint8_t>(static_cast<float>(a) + amount * static_cast<float>(b - a)))
            << i;
    }
    // The steps of 997 miss the very last byte, where a wrong split of the work would leave a gap,
    // so it is checked by itself.
    const std::size_t last = blended.pixels().size() - 1;
    EXPECT_EQ(blended.pixels()[last],
              static_cast<std::uint8_t>(
                  static_cast<float>(photo.pixels()[last]) +
                  amount * static_cast<float>(denoised.pixels()[last] - photo.pixels()[last])));
}

TEST(BlendTest, PhotosOfDifferentSizesAreRefused) {
    EXPECT_THROW(blend_photos(testing::pattern_photo(4, 3), testing::pattern_photo(3, 4), 0.5),
                 std::invalid_argument);
    // Two empty photos agree in size and are refused all the same.
    EXPECT_THROW(blend_photos(Photo(), Photo(), 0.5), std::invalid_argument);
}

}  // namespace
}  // namespace lumivane
