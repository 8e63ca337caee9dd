#include "imaging/blend.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lumivane {

namespace {

// Below this many bytes a second thread costs more than it saves.
constexpr std::size_t BYTES_PER_THREAD = std::size_t{1} << 22;
constexpr unsigned MAX_THREADS = 8;

using BlendTable = std::array<std::uint8_t, 256 * 256>;

// Every (photo, denoised) byte pair computed once, in single precision and truncated, which is
// exactly the reference blend's arithmetic; the pixel loop is then one lookup per byte.
void fill_table(BlendTable& table, float amount) {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const float value = static_cast<float>(a) + amount * static_cast<float>(b - a);
            table[static_cast<std::size_t>(a) << 8 | static_cast<std::size_t>(b)] =
                static_cast<std::uint8_t>(value);
        }
    }
}

void blend_range(const BlendTable& table, const std::uint8_t* photo, const std::uint8_t* denoised,
                 std::uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = table[static_cast<std::size_t>(photo[i]) << 8 | denoised[i]];
    }
}

}  // namespace

Photo blend_photos(const Photo& photo, const Photo& denoised, double amount) {
    if (photo.empty() || denoised.empty() || photo.width() != denoised.width() ||
        photo.height() != denoised.height()) {
        throw std::invalid_argument("blend needs two photos of the same size");
    }
    BlendTable table;
    fill_table(table, static_cast<float>(std::clamp(amount, 0.0, 1.0)));

    const std::size_t total = photo.pixels().size();
    std::vector<std::uint8_t> out(total);
    const std::uint8_t* a = photo.pixels().data();
    const std::uint8_t* b = denoised.pixels().data();

    const unsigned threads = static_cast<unsigned>(std::clamp<std::size_t>(
        total / BYTES_PER_THREAD, 1,
        std::min<std::size_t>(MAX_THREADS, std::max(1U, std::thread::hardware_concurrency()))));
    if (threads == 1) {
        blend_range(table, a, b, out.data(), total);
    } else {
        const std::size_t chunk = (total + threads - 1) / threads;
        std::vector<std::jthread> workers;
        workers.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) {
            const std::size_t begin = std::min(total, chunk * t);
            const std::size_t count = std::min(chunk, total - begin);
            workers.emplace_back([&table, a, b, &out, begin, count] {
                blend_range(table, a + begin, b + begin, out.data() + begin, count);
            });
        }
        blend_range(table, a, b, out.data(), std::min(chunk, total));
    }
    return Photo(photo.width(), photo.height(), std::move(out));
}

}  // namespace lumivane
