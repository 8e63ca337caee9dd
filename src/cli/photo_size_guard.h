#pragma once
// Refuses a photo by the size its header claims, before its pixels are decoded: a file of a few
// hundred bytes may claim billions of pixels, and decoding it would take all the machine's memory.

#include <cstdint>
#include <optional>
#include <string>

namespace lumivane {

// What the tool takes per megapixel while it works on a photo (the photo, the result and the blend,
// with the model's tile on top), as measured on 24 and 100 megapixel photos: 5.98 and 5.79 MiB.
inline constexpr std::uint64_t TOOL_BYTES_PER_MEGAPIXEL = std::uint64_t{6} * 1024 * 1024;

// The memory the tool needs for a photo of width x height pixels, in bytes.
double estimated_photo_memory(std::int64_t width, std::int64_t height);

// Why a photo of width x height pixels is refused, or nothing: above `max_megapixels` when given, or
// needing more than `available_bytes` when the system says how much it has.
std::optional<std::string> photo_size_refusal(std::int64_t width, std::int64_t height,
                                              std::optional<double> max_megapixels,
                                              std::optional<std::uint64_t> available_bytes);

}  // namespace lumivane
