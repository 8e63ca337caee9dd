#pragma once
// BMP's header read directly: the image library opens BMP only by decoding the whole file, which it
// is handed in memory; these say how much of the file that must be.

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/image_io.h"

namespace lumivane {

// True when the bytes begin like a Windows bitmap file.
inline bool is_bmp_signature(std::string_view start) {
    return start.starts_with("BM");
}

// What the headers say about where the pixels lie and how they are stored.
struct BmpLayout {
    ImageSize size{0, 0};
    std::uint64_t pixel_offset = 0;  // where the pixel data begins, from the start of the file
    std::uint32_t bits_per_pixel = 0;
    std::uint32_t compression = 0;  // 0 for plain rows; 3 and 6 with bit masks; 1 and 2 run-length
    std::uint64_t image_bytes = 0;  // the pixel data's size as the header gives it; 0 when not given
    std::uint64_t profile_end = 0;  // the end of a colour profile stored after the pixels; 0 when none
};

// Width and height from the file header and the DIB header (core, OS/2 and info variants; a
// negative height means rows stored top-down). Throws std::runtime_error naming the file otherwise.
ImageSize read_bmp_size(std::istream& file, const std::string& name);

// The whole layout, with the same checks and failures as read_bmp_size.
BmpLayout read_bmp_layout(std::istream& file, const std::string& name);

// The least size a file with this layout has when its rows are stored plainly (the last row's padding
// may be missing); nothing when they are compressed and may take any size.
std::optional<std::uint64_t> bmp_least_file_bytes(const BmpLayout& layout);

// How many bytes from the file's start the decoder can use: plain rows end where the layout says,
// compressed data takes at most a few bytes per pixel. A larger file is padded, and the rest is
// never read.
std::uint64_t bmp_used_file_bytes(const BmpLayout& layout);

}  // namespace lumivane
