// Each row gets the filter that leaves deflate the least to code, whether the row is long enough to
// be judged on a sample or is judged whole.

#include "imaging/png_row_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace lumivane {
namespace {

constexpr std::size_t CHANNELS = 4;

std::vector<std::uint8_t> noise_row(std::size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> row(bytes);
    for (auto& byte : row) {
        byte = static_cast<std::uint8_t>(random());
    }
    return row;
}

// Each pixel a fixed step from its left neighbour: "sub" leaves the step alone.
std::vector<std::uint8_t> ramp_row(std::size_t bytes) {
    std::vector<std::uint8_t> row(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        row[i] = static_cast<std::uint8_t>(i < CHANNELS ? 17 * i : row[i - CHANNELS] + 3);
    }
    return row;
}

// Each byte the mean of its left neighbour and the byte above: "average" leaves zeros.
std::vector<std::uint8_t> mean_row(const std::vector<std::uint8_t>& above) {
    std::vector<std::uint8_t> row(above.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int left = i < CHANNELS ? 0 : row[i - CHANNELS];
        row[i] = static_cast<std::uint8_t>((left + above[i]) >> 1);
    }
    return row;
}

TEST(PngRowFilter, EachRowGetsTheFilterThatLeavesTheLeast) {
    for (const std::size_t pixels : {std::size_t{6000}, std::size_t{40}}) {  // a sample; the whole row
        const std::size_t bytes = pixels * CHANNELS;
        const auto above = noise_row(bytes, 1);
        const struct {
            const char* name;
            std::vector<std::uint8_t> row;
            const std::vector<std::uint8_t>* previous;
            PngFilter expected;
        } cases[] = {
            {"the row above again", above, &above, PngFilter::Up},
            {"a ramp under noise", ramp_row(bytes), &above, PngFilter::Sub},
            {"a ramp as the first row", ramp_row(bytes), nullptr, PngFilter::Sub},
            {"the mean of left and above", mean_row(above), &above, PngFilter::Average},
        };
        PngRowFilter filter(bytes);
        for (const auto& c : cases) {
            std::vector<std::uint8_t> out(1 + bytes);
            filter.filter(c.row.data(), c.previous != nullptr ? c.previous->data() : nullptr, out.data());
            EXPECT_EQ(out[0], static_cast<std::uint8_t>(c.expected)) << c.name << ", " << pixels << " pixels";
        }
    }
}

}  // namespace
}  // namespace lumivane
