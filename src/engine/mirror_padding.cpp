/*
 * Computes mirrored coordinates by folding an index into one back-and-forth period of the axis.
 */
#include "engine/mirror_padding.h"

namespace lumivane {

std::int64_t mirror_index(std::int64_t i, std::int64_t n) {
    if (n < 2) {
        return 0;
    }
    const std::int64_t period = 2 * (n - 1);
    // The second modulo makes negative remainders positive: for n = 4 the period is 6, so i = -1
    // gives k = 5 and shows sample 1.
    const std::int64_t k = ((i % period) + period) % period;
    return k <= n - 1 ? k : period - k;
}

std::vector<std::int32_t> mirror_index_map(std::int64_t n, std::int64_t before, std::int64_t padded_length) {
    std::vector<std::int32_t> map(static_cast<std::size_t>(padded_length));
    for (std::int64_t p = 0; p < padded_length; ++p) {
        map[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(mirror_index(p - before, n));
    }
    return map;
}

}  // namespace lumivane
