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
constexpr double PHOTO_BYTES_PER_PIXEL = 3.0;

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
// the tiles' buffers), the peak is the denoising's. Per megapixel it is highest at 24 MP, where the
// libraries' buffers that do not grow with the photo weigh most; only the WebP encoder's cost grows
// with the photo (20.9 at either size), and it comes closest to its estimate: 90 % at 100 MP. Each
// figure below is the highest measured, rounded up to a whole MiB per megapixel, with one more for
// photos that compress worse than this one (larger encoded buffers) and for the libraries' buffers
// that grow with the photo's width.

// Reading the photo file: the decoder's buffers and the photo.
constexpr std::array<std::pair<std::string_view, double>, 5> DECODING_COST = {{
    {"JPEG", 11.0},
    {"PNG", 11.0},
    {"WebP", 11.0},
    {"TIFF", 11.0},
    {"BMP", 14.0},  // its decoder holds a copy of its own
}};
// Denoising and writing the result: the photo, the denoised image, the blend and the encoder's buffers.
constexpr std::array<std::pair<SaveFormat, double>, 4> DENOISING_COST = {{
    {SaveFormat::Jpeg, 11.0},
    {SaveFormat::Png, 11.0},
    {SaveFormat::Webp, 22.0},
    {SaveFormat::Tiff, 11.0},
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

double decoding_bytes_per_pixel(std::string_view photo_format) {
    double costliest = 0.0;
    for (const auto& [name, cost] : DECODING_COST) {
        if (name == photo_format) {
            return per_pixel(cost);
        }
        costliest = std::max(costliest, cost);
    }
    return per_pixel(costliest);
}

double denoising_bytes_per_pixel(std::optional<SaveFormat> result_format) {
    double costliest = 0.0;
    for (const auto& [format, cost] : DENOISING_COST) {
        if (result_format == format) {
            return per_pixel(cost);
        }
        costliest = std::max(costliest, cost);
    }
    return per_pixel(costliest);
}

double runtime_and_session_bytes(std::uint64_t model_bytes) {
    return RUNTIME_MIB * MIB + SESSION_MIB * MIB +
           SESSION_BYTES_PER_MODEL_BYTE * static_cast<double>(model_bytes);
}

double estimated_photo_memory(std::int64_t width, std::int64_t height, std::string_view photo_format,
                              std::optional<SaveFormat> result_format, std::uint64_t model_bytes) {
    // Decoding ends before the first tile runs; the photo stays in memory to the end.
    const double per_pixel_peak =
        std::max(decoding_bytes_per_pixel(photo_format), denoising_bytes_per_pixel(result_format));
    return runtime_and_session_bytes(model_bytes) + pixels_of(width, height) * per_pixel_peak;
}

double estimated_open_memory(std::int64_t width, std::int64_t height, std::string_view photo_format) {
    return pixels_of(width, height) * decoding_bytes_per_pixel(photo_format);
}

double estimated_denoise_memory(std::int64_t width, std::int64_t height, std::uint64_t model_bytes) {
    // The window holds the photo already; the cheapest encoder's figure is denoising and blending alone.
    return runtime_and_session_bytes(model_bytes) +
           pixels_of(width, height) * (denoising_bytes_per_pixel(SaveFormat::Jpeg) - PHOTO_BYTES_PER_PIXEL);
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
