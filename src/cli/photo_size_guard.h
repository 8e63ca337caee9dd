#pragma once
// Refuses a photo by the size its header claims, before its pixels are decoded: a file of a few
// hundred bytes may claim billions of pixels, and decoding it would take all the machine's memory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/image_formats.h"
#include "imaging/photo.h"

namespace lumivane {

// What the batch tool's work on one photo is made of, for its memory estimate
// (workspace/memory_estimate.h); unknown formats count as the costliest.
struct PhotoWorkKind {
    std::string_view photo_format;            // its name in IMAGE_FORMATS ("PNG", ...)
    std::optional<SaveFormat> result_format;  // the result's encoder
    std::uint64_t model_bytes = 0;            // the size of the model file
    SampleDepth depth = SampleDepth::eight;   // of the decoded photo
};

// Why a photo of width x height pixels is refused, or nothing: above `max_megapixels` when given, or
// needing more than `available_bytes` when the system says how much it has.
std::optional<std::string> photo_size_refusal(std::int64_t width, std::int64_t height,
                                              std::optional<double> max_megapixels,
                                              std::optional<std::uint64_t> available_bytes,
                                              const PhotoWorkKind& work = {});

}  // namespace lumivane
