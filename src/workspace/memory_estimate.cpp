#include "workspace/memory_estimate.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace lumivane {
namespace {

constexpr double MIB = 1024.0 * 1024.0;
constexpr double GIB = 1024.0 * MIB;
constexpr double PIXELS_PER_MEGAPIXEL = 1e6;
constexpr double PHOTO_BYTES_PER_PIXEL = 3.0;  // RGB, 8 bits per sample

// MiB per megapixel as bytes per pixel.
constexpr double per_pixel(double mib_per_megapixel) {
    return mib_per_megapixel * MIB / PIXELS_PER_MEGAPIXEL;
}

// Peak resident memory of lumivane-denoise, measured by bench/memory_peak.py on this 2-core machine
// (a gradient with a camera's noise, the identity test model), in MiB and in MiB per megapixel above
// the fixed cost of 73 MiB that the same run takes on a 64 x 64 photo; against it the estimate below
// (estimated_photo_memory, with the runtime and a session counted as 200 MiB):
//                                             24 MP (6000 x 4000)        100 MP (12247 x 8165)
//   photo  -> result                        peak  per MP  estimate     peak  per MP  estimate
//   BMP    -> JPEG                           369   12.32     536        676    6.02    1600
//   JPEG   -> PNG                            310    9.86     464        697    6.24    1300
//   JPEG   -> JPEG                           310    9.86     464        685    6.11    1300
//   JPEG   -> TIFF                           310    9.86     464        693    6.20    1300
//   JPEG   -> WebP                           574   20.86     728       2165   20.92    2400
//   PNG    -> JPEG                           310    9.86     464        713    6.40    1300
//   WebP   -> JPEG                           310    9.86     464        840    7.66    1300
//   TIFF   -> JPEG                           310    9.86     464        676    6.02    1300
// Where reading and writing cost less than denoising (the photo, the denoised image, the blend and
// the tiles' buffers), the peak is the denoising's; a blend (strength 50, JPEG to PNG) adds little
// to it, 9.92 at 24 MP. Per megapixel the peak is highest at 24 MP, where the libraries' buffers that
// do not grow with the photo weigh most; only the WebP encoder's cost grows with the photo (20.9 at
// either size), and it comes closest to its estimate: 90 % at 100 MP. The same photo at 24 MP with
// 16-bit samples, whose images each take twice the memory:
//   16-bit PNG to a PNG result              405 MiB, 13.80 MiB per megapixel; at strength 50 542, 19.54
//   16-bit PNG to a TIFF result             390 MiB, 13.19
//   16-bit PNG to a JPEG result             451 MiB, 15.73; at strength 50 588, 21.46 (an 8-bit copy
//                                                         of the result to encode)
//   16-bit PNG to a WebP result             781 MiB, 29.48; at strength 50 918, 35.20
//   16-bit TIFF to a JPEG result            424 MiB, 14.62
// There the blend, 6 bytes per pixel, is on top of the peak: the 16-bit figures hold it.
// Each figure below is the highest measured, rounded up to a whole MiB per megapixel, with one more
// for photos that compress worse than this one (larger encoded buffers) and for the libraries'
// buffers that grow with the photo's width. Reading a 16-bit file is counted at the cheapest whole
// run's figure, which holds its decoding.

// Reading the photo file: the decoder's buffers and the photo, for an 8-bit and a 16-bit photo (only
// PNG and TIFF files give 16-bit photos; another format's 16-bit figure is the costliest one's).
struct DecodingCost {
    std::string_view photo_format;
    double eight_bit;
    double sixteen_bit;
};
constexpr std::array<DecodingCost, 5> DECODING_COST = {{
    {"JPEG", 11.0, 0.0},
    {"PNG", 11.0, 15.0},
    {"WebP", 11.0, 0.0},
    {"TIFF", 11.0, 15.0},
    {"BMP", 14.0, 0.0},  // its decoder holds a copy of its own
}};
// Denoising and writing the result: the photo, the denoised image, the blend and the encoder's
// buffers; a 16-bit photo's JPEG or WebP result is made from an 8-bit copy of the blend.
struct DenoisingCost {
    SaveFormat result_format;
    double eight_bit;
    double sixteen_bit;
};
constexpr std::array<DenoisingCost, 4> DENOISING_COST = {{
    {SaveFormat::Jpeg, 11.0, 23.0},
    {SaveFormat::Png, 11.0, 21.0},
    {SaveFormat::Webp, 22.0, 37.0},
    {SaveFormat::Tiff, 11.0, 21.0},
}};
// The process with the runtime and a session of the identity model that has run a tile: 73 MiB
// measured; counted as 100, since the runtime's threads and their arenas grow with the cores. A
// model's session adds its weights as the runtime holds them and one tile's activations: 81 MiB
// for the shipped network (an 8.2 MiB file), 64 MiB for the 6-layer, 32-feature test model
// (0.2 MiB), and about 1.3 GiB for a Swin-Conv U-Net of the published size (a 68 MiB file; its
// whole run on a 4-megapixel photo peaks at 1454 MiB, bench/scunet_like.sh). A session is counted
// as 100 MiB plus 20 times its file: 264 MiB for the shipped network, 1.5 GiB for the U-Net.
constexpr double RUNTIME_MIB = 100.0;
constexpr double SESSION_MIB = 100.0;
constexpr double SESSION_BYTES_PER_MODEL_BYTE = 20.0;

double pixels_of(std::int64_t width, std::int64_t height) {
    return static_cast<double>(std::max<std::int64_t>(width, 0)) *
           static_cast<double>(std::max<std::int64_t>(height, 0));
}

}  // namespace

double decoding_bytes_per_pixel(std::string_view photo_format, SampleDepth depth) {
    const auto cost_of = [depth](const DecodingCost& row) {
        return depth == SampleDepth::sixteen ? row.sixteen_bit : row.eight_bit;
    };
    double costliest = 0.0;
    for (const DecodingCost& row : DECODING_COST) {
        if (row.photo_format == photo_format && cost_of(row) > 0.0) {
            return per_pixel(cost_of(row));
        }
        costliest = std::max(costliest, cost_of(row));
    }
    return per_pixel(costliest);
}

double denoising_bytes_per_pixel(std::optional<SaveFormat> result_format, SampleDepth depth) {
    const auto cost_of = [depth](const DenoisingCost& row) {
        return depth == SampleDepth::sixteen ? row.sixteen_bit : row.eight_bit;
    };
    double costliest = 0.0;
    for (const DenoisingCost& row : DENOISING_COST) {
        if (result_format == row.result_format) {
            return per_pixel(cost_of(row));
        }
        costliest = std::max(costliest, cost_of(row));
    }
    return per_pixel(costliest);
}

double runtime_and_session_bytes(std::uint64_t model_bytes) {
    return RUNTIME_MIB * MIB + SESSION_MIB * MIB +
           SESSION_BYTES_PER_MODEL_BYTE * static_cast<double>(model_bytes);
}

double estimated_photo_memory(std::int64_t width, std::int64_t height, std::string_view photo_format,
                              std::optional<SaveFormat> result_format, std::uint64_t model_bytes,
                              SampleDepth depth) {
    // Decoding ends before the first tile runs; the photo stays in memory to the end.
    const double per_pixel_peak = std::max(decoding_bytes_per_pixel(photo_format, depth),
                                           denoising_bytes_per_pixel(result_format, depth));
    return runtime_and_session_bytes(model_bytes) + pixels_of(width, height) * per_pixel_peak;
}

double estimated_open_memory(std::int64_t width, std::int64_t height, std::string_view photo_format,
                             SampleDepth depth) {
    return pixels_of(width, height) * decoding_bytes_per_pixel(photo_format, depth);
}

double estimated_denoise_memory(std::int64_t width, std::int64_t height, std::uint64_t model_bytes,
                                SampleDepth depth) {
    // The window holds the photo already; the cheapest encoder's figure is denoising and blending alone.
    const double photo_bytes = PHOTO_BYTES_PER_PIXEL * (depth == SampleDepth::sixteen ? 2.0 : 1.0);
    return runtime_and_session_bytes(model_bytes) +
           pixels_of(width, height) * (denoising_bytes_per_pixel(SaveFormat::Jpeg, depth) - photo_bytes);
}

std::string memory_text(double bytes) {
    return bytes >= GIB ? fmt::format("{:.1f} GiB", bytes / GIB) : fmt::format("{:.0f} MiB", bytes / MIB);
}

std::optional<std::string> memory_shortage(std::int64_t width, std::int64_t height, double needed,
                                           std::optional<std::uint64_t> available) {
    if (!available || needed <= static_cast<double>(*available)) {
        return std::nullopt;
    }
    return fmt::format(
        "not enough memory: the photo has {} x {} pixels ({:.1f} megapixels) and needs about {} of memory, "
        "but only {} is available",
        width, height, pixels_of(width, height) / PIXELS_PER_MEGAPIXEL, memory_text(needed),
        memory_text(static_cast<double>(*available)));
}

}  // namespace lumivane
