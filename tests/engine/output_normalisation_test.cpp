/*
 * Feeds small arrays with known contents to _normalize_denoise_output, which turns a model's
 * output into rows, columns and channels with numbers from 0 to 1. The layout test fills its
 * arrays with counting(), so that each value tells which input position it came from. The range
 * test uses a single pixel, which leaves only scaling, clamping and NaN handling to check. Shapes
 * with fewer than three dimensions must throw, with the shape in the message.
 */
#include "engine/output_normalisation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "base/lumivane_error.h"

namespace lumivane {
namespace {

FloatArray counting(std::vector<std::int64_t> shape, float scale = 0.01F) {
    // An empty shape has the product 1, so a scalar output gets one value. The count must be taken
    // before shape is moved from.
    const auto count = static_cast<std::size_t>(
        std::accumulate(shape.begin(), shape.end(), std::int64_t{1}, std::multiplies<>()));
    FloatArray array{std::move(shape), std::vector<float>(count)};
    for (std::size_t i = 0; i < count; ++i) {
        array.values[i] = static_cast<float>(i) * scale;
    }
    return array;
}

TEST(PythonShapeText, WritesSizesAsATuple) {
    EXPECT_EQ(python_shape_text(std::vector<std::int64_t>{}), "()");
    EXPECT_EQ(python_shape_text(std::vector<std::int64_t>{3}), "(3,)");
    EXPECT_EQ(python_shape_text(std::vector<std::int64_t>{2, 5}), "(2, 5)");
}

TEST(OutputNormalisation, RejectsOutputsWithFewerThanThreeDimensions) {
    const struct {
        std::vector<std::int64_t> shape;
        const char* text;
    } cases[] = {
        {{}, "Unexpected AI output shape: ()"},
        {{3}, "Unexpected AI output shape: (3,)"},
        {{2, 5}, "Unexpected AI output shape: (2, 5)"},
    };
    for (const auto& c : cases) {
        try {
            _normalize_denoise_output(counting(c.shape));
            ADD_FAILURE() << c.text;
        } catch (const LumivaneError& error) {
            EXPECT_STREQ(error.what(), c.text);
        }
    }
}

// The expected indices follow from the input layout. For {1, 3, 4, 5}, row 1, column 2 is 1 * 5 +
// 2 = 7 within a channel and each channel holds 20 values, giving 7, 27, 47. For {1, 6, 5, 3} the
// channels lie side by side: 7 * 3 = 21, then 22 and 23.
TEST(OutputNormalisation, GivesRowsColumnsChannelsForEveryLayout) {
    const struct {
        const char* what;
        std::vector<std::int64_t> shape;
        std::vector<std::int64_t> expected_shape;
        // expected value at (row 1, column 2, channel k) for k = 0, 1, 2 (index into counting()/100)
        std::array<std::size_t, 3> expected_index;
    } cases[] = {
        {"channel-first", {1, 3, 4, 5}, {4, 5, 3}, {7, 27, 47}},
        {"channel-last", {1, 4, 5, 3}, {5, 3, 3}, {}},  // first dimension 4: read as channel-first
        {"channel-last, other height", {1, 6, 5, 3}, {6, 5, 3}, {21, 22, 23}},
        {"grey", {1, 1, 4, 5}, {4, 5, 3}, {7, 7, 7}},
        {"four channels", {1, 4, 2, 3}, {2, 3, 3}, {5, 11, 17}},
        {"five dimensions", {1, 1, 3, 4, 5}, {4, 5, 3}, {7, 27, 47}},
        {"batch of two keeps the first", {2, 3, 4, 5}, {4, 5, 3}, {7, 27, 47}},
        {"two channels stay", {6, 5, 2}, {6, 5, 2}, {}},
        {"channel-last with five channels keeps three", {6, 5, 5}, {6, 5, 3}, {35, 36, 37}},
    };
    for (const auto& c : cases) {
        // With 0.001 the largest case, 150 values, ends at 0.149, so neither the division by 255
        // nor the clamp can alter a value.
        const FloatArray result = _normalize_denoise_output(counting(c.shape, 0.001F));
        EXPECT_EQ(result.shape, c.expected_shape) << c.what;
        // Indices left at zero mark cases that check the shape alone. The two-channel result could
        // not be read with the step of 3 used below.
        if (c.expected_index[0] == 0 && c.expected_index[2] == 0) {
            continue;
        }
        const auto columns = static_cast<std::size_t>(result.shape[1]);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(result.values[(1 * columns + 2) * 3 + k],
                            static_cast<float>(c.expected_index[k]) * 0.001F)
                << c.what << " channel " << k;
        }
    }
}

// The limit is strict: a largest value of 1.5 is clamped to 1, not divided. Size without sign does
// not count, so -300 beside 2 divides because of the 2. NaN is passed over in the search for the
// largest number and stays NaN in the result.
TEST(OutputNormalisation, DividesBy255OnlyWhenTheLargestNumberIsAbove1Point5) {
    const struct {
        std::vector<float> values;
        std::vector<float> expected;
    } cases[] = {
        {{0.0F, 127.5F, 255.0F}, {0.0F, 127.5F / 255.0F, 1.0F}},
        {{0.2F, 1.5F, 1.2F}, {0.2F, 1.0F, 1.0F}},
        {{-0.5F, 0.4F, NAN}, {0.0F, 0.4F, NAN}},
        {{NAN, 100.0F, 510.0F}, {NAN, 100.0F / 255.0F, 1.0F}},
        {{NAN, NAN, NAN}, {NAN, NAN, NAN}},
        {{-300.0F, 1.0F, 2.0F}, {0.0F, 1.0F / 255.0F, 2.0F / 255.0F}},
    };
    for (const auto& c : cases) {
        // Read as three channels of one row and one column, so the values keep their order in the
        // result.
        const FloatArray result = _normalize_denoise_output(FloatArray{{3, 1, 1}, c.values});
        ASSERT_EQ(result.values.size(), 3U);
        for (std::size_t i = 0; i < 3; ++i) {
            if (std::isnan(c.expected[i])) {
                EXPECT_TRUE(std::isnan(result.values[i]));
            } else {
                EXPECT_EQ(result.values[i], c.expected[i]) << i;
            }
        }
    }
}

}  // namespace
}  // namespace lumivane
