#include "cli/photo_size_guard.h"

#include <fmt/format.h>

namespace lumivane {
namespace {

constexpr double PIXELS_PER_MEGAPIXEL = 1e6;
constexpr double BYTES_PER_MIB = 1024.0 * 1024.0;
constexpr double BYTES_PER_GIB = 1024.0 * BYTES_PER_MIB;

std::string memory_text(double bytes) {
    return bytes >= BYTES_PER_GIB ? fmt::format("{:.1f} GiB", bytes / BYTES_PER_GIB)
                                  : fmt::format("{:.0f} MiB", bytes / BYTES_PER_MIB);
}

double megapixels_of(std::int64_t width, std::int64_t height) {
    return static_cast<double>(width) * static_cast<double>(height) / PIXELS_PER_MEGAPIXEL;
}

}  // namespace

double estimated_photo_memory(std::int64_t width, std::int64_t height) {
    return megapixels_of(width, height) * static_cast<double>(TOOL_BYTES_PER_MEGAPIXEL);
}

std::optional<std::string> photo_size_refusal(std::int64_t width, std::int64_t height,
                                              std::optional<double> max_megapixels,
                                              std::optional<std::uint64_t> available_bytes) {
    const double megapixels = megapixels_of(width, height);
    if (max_megapixels && megapixels > *max_megapixels) {
        return fmt::format(
            "the photo has {} x {} pixels ({:.1f} megapixels), more than --max-megapixels {} "
            "allows; nothing written",
            width, height, megapixels, *max_megapixels);
    }
    const double needed = estimated_photo_memory(width, height);
    if (available_bytes && needed > static_cast<double>(*available_bytes)) {
        return fmt::format(
            "the photo has {} x {} pixels ({:.1f} megapixels) and needs about {} of memory, "
            "but only {} is available; nothing written",
            width, height, megapixels, memory_text(needed),
            memory_text(static_cast<double>(*available_bytes)));
    }
    return std::nullopt;
}

}  // namespace lumivane
