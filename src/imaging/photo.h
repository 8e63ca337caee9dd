#pragma once
// The one photo type of the program: an immutable, shared 8-bit RGB raster.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lumivane {

// What the photo's file says about showing it, and what else it carries. The pixels are never
// converted by it: a result is written with the profile and the orientation so that every viewer
// shows it as it shows the photo; the rest goes into a result only when the user asks for it.
struct PhotoMetadata {
    std::vector<std::uint8_t> icc_profile;  // an RGB profile, as the file held it; empty: none
    int orientation = 1;                    // EXIF orientation, 1 to 8; the pixels stay as stored
    std::vector<std::uint8_t> exif;  // the file's whole EXIF block: TIFF data, "Exif\0\0" before it or not
    std::vector<std::uint8_t> xmp;   // the file's XMP packet
    // What of the file's metadata was left out because it was damaged, one sentence each, for a
    // warning ("its colour profile was left out...").
    std::vector<std::string> warnings;
};

// Rows top to bottom, pixels left to right, three bytes R, G, B per pixel, no padding between rows.
// Copies share the pixels; nothing ever changes them after construction, so a photo may be handed
// to another thread as it is. A default-constructed photo is empty.
class Photo {
  public:
    Photo() = default;
    // Takes the pixels over; throws std::invalid_argument unless rgb holds width * height * 3 bytes
    // and both sides are at least 1.
    Photo(int width, int height, std::vector<std::uint8_t> rgb);

    bool empty() const { return pixels_ == nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t pixel_count() const {
        return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    }
    std::size_t row_bytes() const { return static_cast<std::size_t>(width_) * 3; }

    std::span<const std::uint8_t> pixels() const;
    const std::uint8_t* row(int y) const {
        return pixels_->data() + static_cast<std::size_t>(y) * row_bytes();
    }

    // True when both hold the very same pixel buffer (not merely equal pixels).
    bool shares_pixels_with(const Photo& other) const { return pixels_ == other.pixels_; }

    // The metadata of the file the photo came from; empty for a photo made in memory.
    const PhotoMetadata& metadata() const;
    // The same pixels (shared) with the given metadata, or with another photo's.
    Photo with_metadata(PhotoMetadata metadata) const;
    Photo with_metadata_of(const Photo& source) const;

    // Equal pixels; the metadata does not count.
    friend bool operator==(const Photo& a, const Photo& b);

  private:
    int width_ = 0;
    int height_ = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels_;
    std::shared_ptr<const PhotoMetadata> metadata_;
};

// A zero-filled pixel buffer for a new photo. Large buffers ask the system for huge pages, which
// makes their first touch several times cheaper than page by page (on virtual machines ten times).
std::vector<std::uint8_t> allocate_pixel_buffer(std::size_t bytes);

// An empty buffer with room for `bytes`, set up as allocate_pixel_buffer's, whose memory is taken only
// as rows are appended: a decoder that fails half-way has then used no more than it decoded.
std::vector<std::uint8_t> reserve_pixel_buffer(std::size_t bytes);

}  // namespace lumivane
