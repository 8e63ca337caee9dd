// The strength blend and the result encoders on a 24-megapixel photo (6000 x 4000): the blend runs
// on the UI thread after every slider rest, the encoders on the save thread.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "imaging/blend.h"
#include "imaging/image_io.h"

namespace {

constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000;

// Fills the photo with xorshift noise, keeping the low byte of each state. The state must not
// start at 0, because xorshift would then stay there; seeds 1 and 2 avoid this. Noise barely
// compresses, so the encoders get a hard case.
lumivane::Photo photo_24mp(int seed) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(WIDTH) * HEIGHT * 3);
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed);
    for (auto& value : rgb) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        value = static_cast<std::uint8_t>(state);
    }
    return lumivane::Photo(WIDTH, HEIGHT, std::move(rgb));
}

// Built on the first call and kept until the program ends: 6000 x 4000 x 3 bytes, or 72 MB.
const lumivane::Photo& photo() {
    static const lumivane::Photo p = photo_24mp(1);
    return p;
}

const lumivane::Photo& denoised() {
    static const lumivane::Photo p = photo_24mp(2);
    return p;
}

void BM_StrengthBlend24MP(benchmark::State& state) {
    // These two calls build the photos before the timed loop, so that its first iteration measures
    // the blend alone.
    photo();
    denoised();
    for (auto _ : state) {
        auto blended = lumivane::blend_photos(photo(), denoised(), 0.5);
        benchmark::DoNotOptimize(blended);
    }
}
BENCHMARK(BM_StrengthBlend24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Encode24MP(benchmark::State& state) {
    lumivane::initialise_image_library();
    // The benchmark argument is the format's enum value, passed as an integer by the registration
    // below.
    const auto format = static_cast<lumivane::SaveFormat>(state.range(0));
    for (auto _ : state) {
        auto bytes = lumivane::encode_photo(photo(), format);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_Encode24MP)
    ->Arg(static_cast<int>(lumivane::SaveFormat::Png))
    ->Arg(static_cast<int>(lumivane::SaveFormat::Jpeg))
    ->Arg(static_cast<int>(lumivane::SaveFormat::Webp))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
