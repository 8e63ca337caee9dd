// Pieces deflated apart, by either method, join into one stream that inflates to the bytes they
// were cut from; and each method is chosen for the kind of bytes it suits.

#include "imaging/deflate_piece.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <stdexcept>
#include <vector>

namespace lumivane {
namespace {

// Sub-filtered rows of a noisy RGBA photo: small differences around zero, roughly Gaussian (a sum of
// four uniform draws), and every fourth byte, the alpha's, zero. Few matches are worth their length.
std::vector<std::uint8_t> noise(std::size_t size) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        const auto sum = random() % 9 + random() % 9 + random() % 9 + random() % 9;
        bytes[i] = i % 4 == 3 ? 0 : static_cast<std::uint8_t>(sum - 16);
    }
    return bytes;
}

// Rows that repeat with small changes, as filtered rows of a smooth picture.
std::vector<std::uint8_t> repeating(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i % 997) / 7 + (i / 20000) % 3);
    }
    return bytes;
}

std::vector<std::uint8_t> inflate_raw(const std::vector<std::uint8_t>& stream, std::size_t size) {
    std::vector<std::uint8_t> out(size + 1);
    z_stream in{};
    EXPECT_EQ(inflateInit2(&in, -15), Z_OK);
    in.next_in = const_cast<Bytef*>(stream.data());
    in.avail_in = static_cast<uInt>(stream.size());
    in.next_out = out.data();
    in.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&in, Z_FINISH);
    out.resize(in.total_out);
    inflateEnd(&in);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("the joined stream does not inflate to its end");
    }
    return out;
}

TEST(DeflatePiece, PiecesOfEitherMethodJoinIntoTheOriginalBytes) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::size_t> cuts;  // where the pieces begin, after the first
    } cases[] = {
        {"noise in three pieces", noise(300000), {100000, 200001}},
        {"repeats in three pieces", repeating(700000), {250000, 250007}},
        {"a piece of one byte between others", repeating(90000), {40000, 40001}},
    };
    for (const auto method : {DeflateMethod::MatchSearch, DeflateMethod::FilteredZlib}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", method " << static_cast<int>(method));
            std::vector<std::size_t> bounds = {0};
            bounds.insert(bounds.end(), c.cuts.begin(), c.cuts.end());
            bounds.push_back(c.bytes.size());
            const std::span<const std::uint8_t> all(c.bytes);
            std::vector<std::uint8_t> stream;
            for (std::size_t piece = 0; piece + 1 < bounds.size(); ++piece) {
                const auto bytes = all.subspan(bounds[piece], bounds[piece + 1] - bounds[piece]);
                const DeflatedPiece deflated =
                    deflate_piece(method, bytes, all.first(bounds[piece]), piece + 2 == bounds.size());
                EXPECT_EQ(deflated.adler, adler32_z(adler32(0L, Z_NULL, 0), bytes.data(), bytes.size()));
                stream.insert(stream.end(), deflated.bytes.begin(), deflated.bytes.end());
            }
            EXPECT_EQ(inflate_raw(stream, c.bytes.size()), c.bytes);
        }
    }
}

TEST(DeflatePiece, NoiseGoesToZlibAndRepeatsToTheMatchSearch) {
    EXPECT_EQ(choose_deflate_method(noise(200000)), DeflateMethod::FilteredZlib);
    EXPECT_EQ(choose_deflate_method(repeating(200000)), DeflateMethod::MatchSearch);
}

}  // namespace
}  // namespace lumivane
