/*
 * Builds photos, gives access to their samples and metadata, and compares them. Pixels are checked
 * against the size once, then moved into a shared constant vector, one pointer for each depth.
 * Changing the metadata therefore makes a cheap copy that shares the pixels, and readers need no
 * lock.
 */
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

void Photo::check_size(std::size_t samples) const {
    // Must come first: a negative side would turn into a huge number in pixel_count().
    if (width_ < 1 || height_ < 1) {
        throw std::invalid_argument("photo size must be at least 1 x 1, got " + std::to_string(width_) +
                                    " x " + std::to_string(height_));
    }
    if (samples != pixel_count() * 3) {
        throw std::invalid_argument("photo pixel buffer does not match its size");
    }
}

Photo::Photo(int width, int height, std::vector<std::uint8_t> rgb) : width_(width), height_(height) {
    // The size is checked while rgb still holds its samples, before the move.
    check_size(rgb.size());
    bytes_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgb));
}

void Photo::take_sixteen_bit(std::vector<std::uint16_t> rgb) {
    check_size(rgb.size());
    depth_ = SampleDepth::sixteen;
    words_ = std::make_shared<const std::vector<std::uint16_t>>(std::move(rgb));
}

void Photo::throw_wrong_depth() const {
    throw std::logic_error(empty() ? "an empty photo has no pixels"
                                   : "the photo's samples have " + std::to_string(static_cast<int>(depth_)) +
                                         " bits, not the type asked for");
}

template <PhotoSample Sample>
std::span<const Sample> Photo::pixels() const {
    // samples_of() throws for an empty photo, so this case is answered before it is called.
    if (empty()) {
        return {};
    }
    const std::vector<Sample>& samples = samples_of<Sample>();
    return {samples.data(), samples.size()};
}

// The template's body is visible only here, so both sample types are instantiated for the rest of
// the program.
template std::span<const std::uint8_t> Photo::pixels<std::uint8_t>() const;
template std::span<const std::uint16_t> Photo::pixels<std::uint16_t>() const;

const void* Photo::pixel_data() const {
    if (bytes_) {
        return bytes_->data();
    }
    return words_ ? static_cast<const void*>(words_->data()) : nullptr;
}

const PhotoMetadata& Photo::metadata() const {
    // Shared by all photos without metadata, so the returned reference stays valid.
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
    // A source without metadata takes away this photo's own.
    copy.metadata_ = source.metadata_;
    return copy;
}

void advise_huge_pages([[maybe_unused]] const void* data, [[maybe_unused]] std::size_t bytes) {
#ifdef __linux__
    constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{1} << 21;
    if (bytes >= 2 * HUGE_PAGE) {
        const auto start = reinterpret_cast<std::uintptr_t>(data);
        // Rounds the start up and the end down to 2 MiB, so that only pages wholly inside the
        // buffer are advised: 6 MiB starting at 3 MiB gives the range from 4 to 8 MiB.
        const std::uintptr_t first = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
        const std::uintptr_t last = (start + bytes) & ~(HUGE_PAGE - 1);
        if (last > first) {
            // Best-effort: without transparent huge pages the buffer simply uses small pages.
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
        }
    }
#endif
}

bool operator==(const Photo& a, const Photo& b) {
    // Empty photos hold no buffers, so they must be dealt with before the pointers below are
    // followed.
    if (a.empty() || b.empty()) {
        return a.empty() == b.empty();
    }
    if (a.width_ != b.width_ || a.height_ != b.height_ || a.depth_ != b.depth_) {
        return false;
    }
    if (a.depth_ == SampleDepth::sixteen) {
        // Copies share one buffer, which spares them the comparison sample by sample.
        return a.words_ == b.words_ || std::ranges::equal(*a.words_, *b.words_);
    }
    return a.bytes_ == b.bytes_ || std::ranges::equal(*a.bytes_, *b.bytes_);
}

}  // namespace lumivane
