#include "imaging/png_row_filter.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>

namespace lumivane {

namespace {

constexpr std::array<PngFilter, 3> CANDIDATES = {PngFilter::Sub, PngFilter::Up, PngFilter::Average};
constexpr int TRIAL_LEVEL = 1;
// The sample is the row's first quarter, but no less than this (or the whole row, if shorter): on
// fewer bytes the cost of the Huffman tables decides more than the bytes do.
constexpr std::size_t MIN_SAMPLE_BYTES = 4096;

// Filters the first n bytes of a row; x is the row, b the row above (zeros for the first row), a pixel
// `bpp` bytes.
void apply(PngFilter type, const std::uint8_t* x, const std::uint8_t* b, std::uint8_t* out, std::size_t n,
           std::size_t bpp) {
    const std::size_t lead = std::min(bpp, n);  // the first pixel has no left neighbour
    switch (type) {
        case PngFilter::Sub:
            std::copy_n(x, lead, out);
            for (std::size_t i = lead; i < n; ++i) {
                out[i] = static_cast<std::uint8_t>(x[i] - x[i - bpp]);
            }
            break;
        case PngFilter::Up:
            for (std::size_t i = 0; i < n; ++i) {
                out[i] = static_cast<std::uint8_t>(x[i] - b[i]);
            }
            break;
        case PngFilter::Average:
            for (std::size_t i = 0; i < lead; ++i) {
                out[i] = static_cast<std::uint8_t>(x[i] - (b[i] >> 1));
            }
            for (std::size_t i = lead; i < n; ++i) {
                out[i] = static_cast<std::uint8_t>(x[i] - ((x[i - bpp] + b[i]) >> 1));
            }
            break;
        default:
            break;  // never a candidate
    }
}

}  // namespace

PngRowFilter::PngRowFilter(std::size_t row_bytes, std::size_t pixel_bytes)
    : row_bytes_(row_bytes),
      pixel_bytes_(pixel_bytes),
      sample_bytes_(std::min(row_bytes, std::max(row_bytes / 4, MIN_SAMPLE_BYTES))),
      zero_row_(row_bytes),
      trial_(sample_bytes_),
      trial_compressor_(make_libdeflate_compressor(TRIAL_LEVEL)) {
    compressed_.resize(libdeflate_deflate_compress_bound(trial_compressor_.get(), sample_bytes_));
}

void PngRowFilter::filter(const std::uint8_t* row, const std::uint8_t* previous, std::uint8_t* out) {
    if (previous == nullptr) {
        previous = zero_row_.data();
    }
    const PngFilter type = best_type(row, previous);
    out[0] = static_cast<std::uint8_t>(type);
    apply(type, row, previous, out + 1, row_bytes_, pixel_bytes_);
}

PngFilter PngRowFilter::best_type(const std::uint8_t* row, const std::uint8_t* previous) {
    PngFilter best = CANDIDATES.front();
    std::size_t best_size = 0;
    for (const PngFilter type : CANDIDATES) {
        apply(type, row, previous, trial_.data(), sample_bytes_, pixel_bytes_);
        // The output always fits the bound, so a size of 0 does not occur.
        const std::size_t size = libdeflate_deflate_compress(
            trial_compressor_.get(), trial_.data(), sample_bytes_, compressed_.data(), compressed_.size());
        if (type == CANDIDATES.front() || size < best_size) {
            best = type;
            best_size = size;
        }
    }
    return best;
}

}  // namespace lumivane
