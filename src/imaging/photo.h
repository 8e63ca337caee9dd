#pragma once
// The one photo type of the program: an immutable, shared RGB raster of 8 or 16 bits per sample.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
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
    // warning ("its colour profile was left out..."): what every result would carry.
    std::vector<std::string> warnings;
    // The same for the EXIF and XMP, which only a result that keeps them would carry: such a result
    // repeats them among the warnings of its save (result_metadata.h).
    std::vector<std::string> kept_metadata_warnings;
};

// Bits per sample. A photo from a 16-bit file keeps its 16 bits through denoising, blending and a
// 16-bit result format; every other photo has 8.
enum class SampleDepth : std::uint8_t { eight = 8, sixteen = 16 };

// The sample types of the two depths.
template <typename Sample>
concept PhotoSample = std::is_same_v<Sample, std::uint8_t> || std::is_same_v<Sample, std::uint16_t>;

template <PhotoSample Sample>
inline constexpr SampleDepth DEPTH_OF = sizeof(Sample) == 1 ? SampleDepth::eight : SampleDepth::sixteen;

// Rows top to bottom, pixels left to right, three samples R, G, B per pixel, no padding between rows;
// a sample is one byte (8 bits) or one 16-bit word in the machine's byte order (16 bits).
// Copies share the pixels; nothing ever changes them after construction, so a photo may be handed
// to another thread as it is. A default-constructed photo is empty.
//
// The samples are read through pixels<Sample>() and row<Sample>(y), with Sample std::uint8_t (the
// default) for an 8-bit photo and std::uint16_t for a 16-bit one; asking for the other depth's type
// throws std::logic_error. Code for both depths branches once on depth().
class Photo {
  public:
    Photo() = default;
    // Takes the pixels over, 8 or 16 bits by their type; throws std::invalid_argument unless rgb
    // holds width * height * 3 samples and both sides are at least 1. (The 16-bit one is a template
    // only so that a braced list of numbers still means 8-bit samples.)
    Photo(int width, int height, std::vector<std::uint8_t> rgb);
    template <std::same_as<std::uint16_t> Sample>
    Photo(int width, int height, std::vector<Sample> rgb) : width_(width), height_(height) {
        take_sixteen_bit(std::move(rgb));
    }

    bool empty() const { return width_ == 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    SampleDepth depth() const { return depth_; }
    std::size_t pixel_count() const {
        return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    }
    std::size_t bytes_per_sample() const { return depth_ == SampleDepth::sixteen ? 2 : 1; }
    std::size_t row_bytes() const { return static_cast<std::size_t>(width_) * 3 * bytes_per_sample(); }
    // The memory the pixels take.
    std::size_t pixel_bytes() const { return row_bytes() * static_cast<std::size_t>(height_); }
    // The first byte of the pixels, of either depth (for handing them to a library); null when empty.
    const void* pixel_data() const;

    // All samples; empty for an empty photo.
    template <PhotoSample Sample = std::uint8_t>
    std::span<const Sample> pixels() const;
    template <PhotoSample Sample = std::uint8_t>
    const Sample* row(int y) const {
        return samples_of<Sample>().data() +
               static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 3;
    }

    // True when both hold the very same pixel buffer (not merely equal pixels).
    bool shares_pixels_with(const Photo& other) const {
        return bytes_ == other.bytes_ && words_ == other.words_;
    }

    // The metadata of the file the photo came from; empty for a photo made in memory.
    const PhotoMetadata& metadata() const;
    // The same pixels (shared) with the given metadata, or with another photo's.
    Photo with_metadata(PhotoMetadata metadata) const;
    Photo with_metadata_of(const Photo& source) const;

    // Equal depth and pixels; the metadata does not count.
    friend bool operator==(const Photo& a, const Photo& b);

  private:
    template <PhotoSample Sample>
    const std::vector<Sample>& samples_of() const {
        if (depth_ != DEPTH_OF<Sample> || empty()) {
            throw_wrong_depth();
        }
        if constexpr (std::is_same_v<Sample, std::uint8_t>) {
            return *bytes_;
        } else {
            return *words_;
        }
    }
    void take_sixteen_bit(std::vector<std::uint16_t> rgb);
    [[noreturn]] void throw_wrong_depth() const;
    void check_size(std::size_t samples) const;

    int width_ = 0;
    int height_ = 0;
    SampleDepth depth_ = SampleDepth::eight;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;   // 8-bit samples
    std::shared_ptr<const std::vector<std::uint16_t>> words_;  // 16-bit samples
    std::shared_ptr<const PhotoMetadata> metadata_;
};

extern template std::span<const std::uint8_t> Photo::pixels<std::uint8_t>() const;
extern template std::span<const std::uint16_t> Photo::pixels<std::uint16_t>() const;

// Asks the system for huge pages for a large buffer, which makes its first touch several times
// cheaper than page by page (on virtual machines ten times). Best-effort; does nothing elsewhere.
void advise_huge_pages(const void* data, std::size_t bytes);

// An empty buffer with room for `count` samples, set up for huge pages, whose memory is taken only
// as rows are appended: a decoder that fails half-way has then used no more than it decoded.
template <PhotoSample Sample = std::uint8_t>
std::vector<Sample> reserve_pixel_buffer(std::size_t count) {
    std::vector<Sample> buffer;
    buffer.reserve(count);  // allocated, not yet touched
    advise_huge_pages(buffer.data(), count * sizeof(Sample));
    return buffer;
}

// A zero-filled buffer of `count` samples for a new photo, set up as reserve_pixel_buffer's.
template <PhotoSample Sample = std::uint8_t>
std::vector<Sample> allocate_pixel_buffer(std::size_t count) {
    std::vector<Sample> buffer = reserve_pixel_buffer<Sample>(count);
    buffer.resize(count);
    return buffer;
}

}  // namespace lumivane
