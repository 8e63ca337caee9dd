#include "imaging/png_row_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumivane {

namespace {

constexpr std::size_t CHANNELS = 4;  // RGBA
enum FilterType { NONE = 0, SUB = 1, UP = 2, AVERAGE = 3, PAETH = 4 };

// Paeth's prediction of a byte from its left (a), upper (b) and upper-left (c) neighbours.
inline int paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    // Written as selections rather than branches: on noisy rows the choice is unpredictable.
    const int b_or_c = pb <= pc ? b : c;
    return (pa <= pb && pa <= pc) ? a : b_or_c;
}

// The bits an ideal order-0 coder would spend on the counted bytes, up to a term that is the same
// for every candidate: -sum(count * log2(count)).
double entropy_cost(const std::array<std::uint32_t, 256>& histogram) {
    double cost = 0;
    for (const std::uint32_t count : histogram) {
        if (count > 1) {
            cost -= count * std::log2(static_cast<double>(count));
        }
    }
    return cost;
}

}  // namespace

PngRowFilter::PngRowFilter(std::size_t row_bytes) : row_bytes_(row_bytes), zero_row_(row_bytes) {}

void PngRowFilter::filter(const std::uint8_t* row, const std::uint8_t* previous, std::uint8_t* out) {
    if (previous == nullptr) {
        previous = zero_row_.data();
    }
    const int type = best_type(row, previous);
    out[0] = static_cast<std::uint8_t>(type);
    apply(type, row, previous, out + 1);
}

int PngRowFilter::best_type(const std::uint8_t* x, const std::uint8_t* b) {
    for (auto& filter_histograms : histograms_) {
        for (auto& histogram : filter_histograms) {
            histogram.fill(0);
        }
    }
    // The first pixel has no left neighbour; the rest of the row runs without that test.
    auto count = [this](std::size_t channel, int value, int a, int up, int c) {
        ++histograms_[NONE][channel][static_cast<std::uint8_t>(value)];
        ++histograms_[SUB][channel][static_cast<std::uint8_t>(value - a)];
        ++histograms_[UP][channel][static_cast<std::uint8_t>(value - up)];
        ++histograms_[AVERAGE][channel][static_cast<std::uint8_t>(value - ((a + up) >> 1))];
        ++histograms_[PAETH][channel][static_cast<std::uint8_t>(value - paeth(a, up, c))];
    };
    for (std::size_t channel = 0; channel < COLOURS && channel < row_bytes_; ++channel) {
        count(channel, x[channel], 0, b[channel], 0);
    }
    for (std::size_t pixel = CHANNELS; pixel < row_bytes_; pixel += CHANNELS) {
        for (std::size_t channel = 0; channel < COLOURS; ++channel) {
            const std::size_t i = pixel + channel;
            count(channel, x[i], x[i - CHANNELS], b[i], b[i - CHANNELS]);
        }
    }
    int best = NONE;
    double best_cost = 0;
    for (int type = NONE; type < FILTER_COUNT; ++type) {
        const auto& counts = histograms_[static_cast<std::size_t>(type)];
        std::array<std::uint32_t, 256> histogram{};
        for (std::size_t value = 0; value < histogram.size(); ++value) {
            histogram[value] = counts[0][value] + counts[1][value] + counts[2][value];
        }
        const double cost = entropy_cost(histogram);
        if (type == NONE || cost < best_cost) {
            best = type;
            best_cost = cost;
        }
    }
    return best;
}

void PngRowFilter::apply(int type, const std::uint8_t* x, const std::uint8_t* b, std::uint8_t* out) const {
    const std::size_t n = row_bytes_;
    const std::size_t lead = std::min(CHANNELS, n);  // the first pixel has no left neighbour
    switch (type) {
        case NONE:
            std::copy_n(x, n, out);
            break;
        case SUB:
            std::copy_n(x, lead, out);
            for (std::size_t i = lead; i < n; ++i) {
                out[i] = static_cast<std::uint8_t>(x[i] - x[i - CHANNELS]);
            }
            break;
        case UP:
            for (std::size_t i = 0; i < n; ++i) {
                out[i] = static_cast<std::uint8_t>(x[i] - b[i]);
            }
            break;
        case AVERAGE:
            for (std::size_t i = 0; i < lead; ++i) {
                out[i] = static_cast<std::uint8_t>(x[i] - (b[i] >> 1));
            }
            for (std::size_t i = lead; i < n; ++i) {
                out[i] = static_cast<std::uint8_t>(x[i] - ((x[i - CHANNELS] + b[i]) >> 1));
            }
            break;
        default:
            // Without a left neighbour Paeth's prediction is the byte above.
            for (std::size_t i = 0; i < lead; ++i) {
                out[i] = static_cast<std::uint8_t>(x[i] - b[i]);
            }
            for (std::size_t i = lead; i < n; ++i) {
                out[i] = static_cast<std::uint8_t>(x[i] - paeth(x[i - CHANNELS], b[i], b[i - CHANNELS]));
            }
            break;
    }
}

}  // namespace lumivane
