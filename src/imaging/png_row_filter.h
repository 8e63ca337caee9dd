#pragma once
// PNG's row filters for RGBA rows of 8 or 16 bits per sample, each row with the filter that deflate
// compresses best.
//
// The candidates are tried on a sample of the row with libdeflate's fastest level, and the smallest
// output wins. A compressor's own judgement sees what estimates of the bytes' spread (the sum of
// magnitudes that libpng and Pillow use, or an entropy) miss: on photos the "up" filter often
// leaves repeats within the row that deflate codes as matches, where those estimates pick Paeth and
// make files up to 10 % larger.
//
// The candidates are sub, up and average. Judged on a sample, Paeth (and none) won rows that they
// lose over the whole row, and the files grew; trying every filter on whole rows costs more time than
// the deflate that follows.
//
// One object per thread: it keeps its compressor and working rows.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/libdeflate_compressor.h"

namespace lumivane {

// PNG's filter types, as written before each filtered row.
enum class PngFilter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

class PngRowFilter {
  public:
    // pixel_bytes: 4 for 8-bit RGBA, 8 for 16-bit; the filters work on the bytes of a pixel's left
    // neighbour, whatever the samples' size.
    explicit PngRowFilter(std::size_t row_bytes, std::size_t pixel_bytes = 4);

    // Writes the filter type and the filtered row to out (1 + row_bytes bytes). previous is the
    // row above, or nullptr for the first row.
    void filter(const std::uint8_t* row, const std::uint8_t* previous, std::uint8_t* out);

  private:
    PngFilter best_type(const std::uint8_t* row, const std::uint8_t* previous);

    std::size_t row_bytes_;
    std::size_t pixel_bytes_;
    std::size_t sample_bytes_;
    std::vector<std::uint8_t> zero_row_;
    std::vector<std::uint8_t> trial_;       // one candidate's filtered sample
    std::vector<std::uint8_t> compressed_;  // room for the trial's output, which is thrown away
    LibdeflateCompressor trial_compressor_;
};

}  // namespace lumivane
