#pragma once
// BMP's header read directly: the image library opens BMP only by decoding the whole file.

#include <istream>
#include <string>
#include <string_view>

#include "imaging/image_io.h"

namespace lumivane {

// True when the bytes begin like a Windows bitmap file.
inline bool is_bmp_signature(std::string_view start) {
    return start.starts_with("BM");
}

// Width and height from the file header and the DIB header (core, OS/2 and info variants; a
// negative height means rows stored top-down). Throws std::runtime_error naming the file otherwise.
ImageSize read_bmp_size(std::istream& file, const std::string& name);

}  // namespace lumivane
