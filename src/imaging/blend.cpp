/*
 * Mixes two photos of equal size sample by sample, from the first at amount 0 to the second at 1.
 * A percentage becomes a fraction whose ends return one input as it is; anything between is
 * checked, then split into chunks that several threads blend into one output buffer. A chunk runs
 * through SSE2 where available and finishes its tail with the scalar formula, so both must give
 * equal results, or the picture would depend on where chunks end.
 */
#include "imaging/blend.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define LUMIVANE_BLEND_SSE2 1
#endif

namespace lumivane {

namespace {

// Below this many bytes a second thread costs more than it saves.
constexpr std::size_t BYTES_PER_THREAD = std::size_t{1} << 22;
constexpr unsigned MAX_THREADS = 8;

// The reference arithmetic: single precision, photo + amount * (denoised - photo), truncated. The
// product and the sum are rounded separately (no fused multiply-add), in scalar and vector code alike.
// 16-bit samples take the same steps; single precision holds their differences exactly.
template <PhotoSample Sample>
inline Sample blend_sample(Sample photo, Sample denoised, float amount) {
    // Subtracting as int keeps the sign: photo 200 and denoised 100 at amount 0.25 give -100, then
    // -25, and the result is 175.
    const float difference = static_cast<float>(static_cast<int>(denoised) - static_cast<int>(photo));
    const float product = amount * difference;
    return static_cast<Sample>(static_cast<float>(photo) + product);
}

void blend_range(const std::uint16_t* photo, const std::uint16_t* denoised, std::uint16_t* out,
                 std::size_t count, float amount) {
    std::size_t i = 0;
#ifdef LUMIVANE_BLEND_SSE2
    constexpr std::size_t VECTOR_SAMPLES = 8;
    const __m128 factor = _mm_set1_ps(amount);
    const __m128i zero = _mm_setzero_si128();
    // SSE2 packs 32-bit lanes only with signed saturation: the results (0..65535) are moved down by
    // 32768 before packing and back up after it.
    const __m128i half_range = _mm_set1_epi32(32768);
    const __m128i half_range16 = _mm_set1_epi16(static_cast<short>(-32768));
    const auto lanes = [&](__m128i photo32, __m128i denoised32) {
        const __m128 product = _mm_mul_ps(factor, _mm_cvtepi32_ps(_mm_sub_epi32(denoised32, photo32)));
        // The truncating conversion matches the static_cast in blend_sample; a rounding one could
        // differ from the scalar tail by one.
        return _mm_sub_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_cvtepi32_ps(photo32), product)), half_range);
    };
    // Takes whole vectors only: of 20 samples, two rounds handle 16 and the scalar loop below the
    // last 4.
    for (; i + VECTOR_SAMPLES <= count; i += VECTOR_SAMPLES) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(photo + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(denoised + i));
        const __m128i low = lanes(_mm_unpacklo_epi16(a, zero), _mm_unpacklo_epi16(b, zero));
        const __m128i high = lanes(_mm_unpackhi_epi16(a, zero), _mm_unpackhi_epi16(b, zero));
        // Flipping the top bit of a 16-bit lane equals adding 32768, so the XOR undoes the shift:
        // 40000 is packed as 7232 and comes back as 40000.
        const __m128i packed = _mm_xor_si128(_mm_packs_epi32(low, high), half_range16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
#endif
    for (; i < count; ++i) {
        out[i] = blend_sample(photo[i], denoised[i], amount);
    }
}

void blend_range(const std::uint8_t* photo, const std::uint8_t* denoised, std::uint8_t* out,
                 std::size_t count, float amount) {
    std::size_t i = 0;
#ifdef LUMIVANE_BLEND_SSE2
    constexpr std::size_t VECTOR_BYTES = 16;
    const __m128 factor = _mm_set1_ps(amount);
    const __m128i zero = _mm_setzero_si128();
    // Four lanes of 32-bit photo values and signed differences to bytes of the result.
    const auto lanes = [factor](__m128i photo32, __m128i difference32) {
        const __m128 product = _mm_mul_ps(factor, _mm_cvtepi32_ps(difference32));
        return _mm_cvttps_epi32(_mm_add_ps(_mm_cvtepi32_ps(photo32), product));
    };
    // Sign-extends the low or high four 16-bit lanes to 32 bits.
    const auto widen_low = [](__m128i v) { return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); };
    // Doubling a lane puts its value in the upper half of 32 bits, and the arithmetic shift brings
    // it down with its sign, so -100 stays -100.
    const auto widen_high = [](__m128i v) { return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16); };
    for (; i + VECTOR_BYTES <= count; i += VECTOR_BYTES) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(photo + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(denoised + i));
        const __m128i a_low = _mm_unpacklo_epi8(a, zero);
        const __m128i a_high = _mm_unpackhi_epi8(a, zero);
        // Byte differences lie between -255 and 255 and fit a signed 16-bit lane. They need the
        // sign-extending widening below, while the photo values are never negative and are widened
        // with zero.
        const __m128i d_low = _mm_sub_epi16(_mm_unpacklo_epi8(b, zero), a_low);
        const __m128i d_high = _mm_sub_epi16(_mm_unpackhi_epi8(b, zero), a_high);
        const __m128i r0 = lanes(_mm_unpacklo_epi16(a_low, zero), widen_low(d_low));
        const __m128i r1 = lanes(_mm_unpackhi_epi16(a_low, zero), widen_high(d_low));
        const __m128i r2 = lanes(_mm_unpacklo_epi16(a_high, zero), widen_low(d_high));
        const __m128i r3 = lanes(_mm_unpackhi_epi16(a_high, zero), widen_high(d_high));
        // The results lie in 0..255, so neither saturating pack clips them; the order r0 to r3
        // restores the order of the bytes.
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
#endif
    for (; i < count; ++i) {
        out[i] = blend_sample(photo[i], denoised[i], amount);
    }
}

template <PhotoSample Sample>
Photo blended(const Photo& photo, const Photo& denoised, float factor) {
    // Relies on blend_photos having checked that both photos share size and depth, since this one
    // count bounds the reads from both.
    const std::size_t total = photo.pixels<Sample>().size();
    std::vector<Sample> out = allocate_pixel_buffer<Sample>(total);
    const Sample* a = photo.pixels<Sample>().data();
    const Sample* b = denoised.pixels<Sample>().data();

    // hardware_concurrency may return 0 when the number is unknown; the clamp makes that 1.
    const std::size_t cores = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MAX_THREADS);
    // The division rounds down, so 24,000,000 bytes give 5 threads if there are enough cores, and
    // anything under 8 MiB stays on the calling thread.
    const std::size_t threads = std::clamp<std::size_t>(total * sizeof(Sample) / BYTES_PER_THREAD, 1, cores);
    // Rounded up so that the chunks cover every sample: 10 samples on 3 threads make chunks of 4,
    // 4 and 2.
    const std::size_t chunk = (total + threads - 1) / threads;
    {
        // The jthread destructors join at the end of this block, so all helpers have finished
        // writing before the buffer is moved into the result.
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads; ++t) {
            const std::size_t begin = std::min(total, chunk * t);
            const std::size_t count = std::min(chunk, total - begin);
            helpers.emplace_back(
                [=, &out] { blend_range(a + begin, b + begin, out.data() + begin, count, factor); });
        }
        // The calling thread blends the first chunk itself, which is why the helpers start at 1.
        // The chunks do not overlap, so the writes need no lock.
        blend_range(a, b, out.data(), std::min(chunk, total), factor);
    }
    return Photo(photo.width(), photo.height(), std::move(out));
}

}  // namespace

Photo blend_photos(const Photo& photo, const Photo& denoised, double amount) {
    if (photo.empty() || denoised.empty() || photo.width() != denoised.width() ||
        photo.height() != denoised.height() || photo.depth() != denoised.depth()) {
        throw std::invalid_argument("blend needs two photos of the same size and depth");
    }
    const float factor = static_cast<float>(std::clamp(amount, 0.0, 1.0));
    return photo.depth() == SampleDepth::sixteen ? blended<std::uint16_t>(photo, denoised, factor)
                                                 : blended<std::uint8_t>(photo, denoised, factor);
}

Photo blend_at_strength(const Photo& photo, const Photo& denoised, double strength_percent) {
    // Strengths this close to the ends take an image as it is, without blending.
    constexpr double FULL_STRENGTH = 0.999;
    constexpr double NO_STRENGTH = 0.001;
    constexpr double PERCENT = 100.0;
    const double amount = std::clamp(strength_percent / PERCENT, 0.0, 1.0);
    // A strength of 99.95 gives 0.9995 and returns the denoised photo, 0.05 gives 0.0005 and
    // returns the original, and 50 is blended at 0.5.
    if (amount >= FULL_STRENGTH) {
        return denoised;
    }
    if (amount <= NO_STRENGTH) {
        return photo;
    }
    return blend_photos(photo, denoised, amount);
}

}  // namespace lumivane
