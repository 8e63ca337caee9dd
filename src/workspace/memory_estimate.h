#pragma once
// How much memory working on a photo takes at its peak, so that a photo that cannot fit is refused
// with a message before anything is decoded or denoised, instead of ending the program half-way.
// Every figure is a peak resident memory measured by bench/memory_peak.py (see memory_estimate.cpp),
// rounded up. Plain arithmetic: any thread may call these.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/image_formats.h"
#include "imaging/photo.h"

namespace lumivane {

// What a photo file of this format (its name in IMAGE_FORMATS: "PNG", "JPEG", ...) takes per pixel
// while it is decoded, the decoded photo (of `depth` bits per sample) included. An empty or unknown
// name gives the costliest.
double decoding_bytes_per_pixel(std::string_view photo_format, SampleDepth depth = SampleDepth::eight);

// What denoising and writing a result in this format take per pixel at their peak: the photo, the
// denoised image, the blend (each of `depth` bits per sample) and the encoder's own buffers.
// Nothing: the costliest format.
double denoising_bytes_per_pixel(std::optional<SaveFormat> result_format,
                                 SampleDepth depth = SampleDepth::eight);

// The runtime with a session of the model (a file of `model_bytes`) that has run a tile, apart from
// the photo: the program's libraries, the runtime's threads and arenas, the model's weights as the
// runtime holds them and the activations of one tile.
double runtime_and_session_bytes(std::uint64_t model_bytes);

// The batch tool's peak for one photo of width x height pixels: reading its file, denoising with the
// model, blending and writing the result. Unknown formats count as the costliest. A 16-bit photo
// (ImageSize::depth) takes twice the memory of an 8-bit one for each of its images.
double estimated_photo_memory(std::int64_t width, std::int64_t height, std::string_view photo_format = {},
                              std::optional<SaveFormat> result_format = std::nullopt,
                              std::uint64_t model_bytes = 0, SampleDepth depth = SampleDepth::eight);

// The window's peak while it decodes a photo file it opens.
double estimated_open_memory(std::int64_t width, std::int64_t height, std::string_view photo_format,
                             SampleDepth depth = SampleDepth::eight);

// What the window adds to the photo it holds while it denoises it with the model and blends and
// shows the result; saving it is a step of its own (its failure is reported as such).
double estimated_denoise_memory(std::int64_t width, std::int64_t height, std::uint64_t model_bytes,
                                SampleDepth depth = SampleDepth::eight);

// A size in MiB below a GiB, else in GiB with one decimal ("310 MiB", "21.1 GiB").
std::string memory_text(double bytes);

// "not enough memory: the photo has W x H pixels (M megapixels) and needs about N of memory, but only
// A is available" when `needed` is more than `available`; nothing when it fits or the system does
// not say what is available.
std::optional<std::string> memory_shortage(std::int64_t width, std::int64_t height, double needed,
                                           std::optional<std::uint64_t> available);

}  // namespace lumivane
