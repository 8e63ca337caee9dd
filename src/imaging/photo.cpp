#include "imaging/photo.h"

#include <algorithm>
#include <stdexcept>
#include <string>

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
