#pragma once
// PNG's row filters for 8-bit RGBA rows, each row with the filter whose output has the least
// entropy. Estimated on the colour bytes alone: the alpha bytes filter to the same value whatever
// the choice. An order-0 entropy estimate picks better than the sum of magnitudes that libpng and
// Pillow use, and so leaves deflate less to do.
//
// One object per thread: it keeps its working histograms.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumivane {

class PngRowFilter {
  public:
    explicit PngRowFilter(std::size_t row_bytes);

    // Writes the filter type and the filtered row to out (1 + row_bytes bytes). previous is the
    // row above in RGBA, or nullptr for the first row.
    void filter(const std::uint8_t* row, const std::uint8_t* previous, std::uint8_t* out);

  private:
    static constexpr int FILTER_COUNT = 5;  // None, Sub, Up, Average, Paeth

    int best_type(const std::uint8_t* row, const std::uint8_t* previous);
    void apply(int type, const std::uint8_t* row, const std::uint8_t* previous, std::uint8_t* out) const;

    std::size_t row_bytes_;
    std::vector<std::uint8_t> zero_row_;
    static constexpr int COLOURS = 3;
    // Per filter and colour channel: counting each channel apart keeps consecutive increments of
    // the same count (runs of zeros are common) from waiting on each other.
    std::array<std::array<std::array<std::uint32_t, 256>, COLOURS>, FILTER_COUNT> histograms_{};
};

}  // namespace lumivane
