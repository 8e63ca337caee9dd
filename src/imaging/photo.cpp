#include "imaging/photo.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace lumivane {

Photo::Photo(int width, int height, std::vector<std::uint8_t> rgb) : width_(width), height_(height) {
    if (width < 1 || height < 1) {
        throw std::invalid_argument("photo size must be at least 1 x 1, got " + std::to_string(width) +
                                    " x " + std::to_string(height));
    }
    if (rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        throw std::invalid_argument("photo pixel buffer does not match its size");
    }
    pixels_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgb));
}

std::span<const std::uint8_t> Photo::pixels() const {
    if (!pixels_) {
        return {};
    }
    return {pixels_->data(), pixels_->size()};
}

const PhotoMetadata& Photo::metadata() const {
    static const PhotoMetadata none;
    return metadata_ ? *metadata_ : none;
}

Photo Photo::with_metadata(PhotoMetadata metadata) const {
    Photo copy = *this;
    copy.metadata_ = std::make_shared<const PhotoMetadata>(std::move(metadata));
    return copy;
}

Photo Photo::with_metadata_of(const Photo& source) const {
    Photo copy = *this;
    copy.metadata_ = source.metadata_;
    return copy;
}

std::vector<std::uint8_t> allocate_pixel_buffer(std::size_t bytes) {
    std::vector<std::uint8_t> buffer = reserve_pixel_buffer(bytes);
    buffer.resize(bytes);
    return buffer;
}

std::vector<std::uint8_t> reserve_pixel_buffer(std::size_t bytes) {
    std::vector<std::uint8_t> buffer;
    buffer.reserve(bytes);  // allocated, not yet touched
#ifdef __linux__
    constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{1} << 21;
    if (bytes >= 2 * HUGE_PAGE) {
        const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
        const std::uintptr_t first = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
        const std::uintptr_t last = (start + bytes) & ~(HUGE_PAGE - 1);
        if (last > first) {
            // Best-effort: without transparent huge pages the buffer simply uses small pages.
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
        }
    }
#endif
    return buffer;
}

bool operator==(const Photo& a, const Photo& b) {
    if (a.empty() || b.empty()) {
        return a.empty() == b.empty();
    }
    if (a.width_ != b.width_ || a.height_ != b.height_) {
        return false;
    }
    return a.pixels_ == b.pixels_ || std::ranges::equal(*a.pixels_, *b.pixels_);
}

}  // namespace lumivane
