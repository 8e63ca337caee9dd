/*
 * Decides from width and height alone whether a photo may be processed. The caller's megapixel
 * limit is tested first, then the estimated memory against what is available; the first test that
 * fails supplies the message.
 */
#include "cli/photo_size_guard.h"

#include <fmt/format.h>

#include "workspace/memory_estimate.h"

namespace lumivane {
namespace {

constexpr double PIXELS_PER_MEGAPIXEL = 1e6;

}  // namespace

std::optional<std::string> photo_size_refusal(std::int64_t width, std::int64_t height,
                                              std::optional<double> max_megapixels,
                                              std::optional<std::uint64_t> available_bytes,
                                              const PhotoWorkKind& work) {
    // Both sides become double before they are multiplied, so huge claimed sizes cannot overflow a
    // 64-bit integer. 6000 x 4000 gives 24.0; a photo exactly at the limit passes.
    const double megapixels = static_cast<double>(width) * static_cast<double>(height) / PIXELS_PER_MEGAPIXEL;
    if (max_megapixels && megapixels > *max_megapixels) {
        return fmt::format(
            "the photo has {} x {} pixels ({:.1f} megapixels), more than --max-megapixels {} "
            "allows; nothing written",
            width, height, megapixels, *max_megapixels);
    }
    const double needed = estimated_photo_memory(width, height, work.photo_format, work.result_format,
                                                 work.model_bytes, work.depth);
    if (const auto shortage = memory_shortage(width, height, needed, available_bytes)) {
        return *shortage + "; nothing written";
    }
    return std::nullopt;
}

}  // namespace lumivane
