#pragma once
// Rewriting the EXIF segment of a JPEG file that the image library encoded.

#include <cstdint>
#include <vector>

namespace lumivane {

// The file with the EXIF block in an APP1 "Exif" segment, in place of the one the encoder wrote, or
// before any other APP1 when it wrote none. Throws std::runtime_error when the block does not fit a
// segment or the bytes are no whole JPEG file.
std::vector<std::uint8_t> jpeg_with_exif_block(const std::vector<std::uint8_t>& file,
                                               const std::vector<std::uint8_t>& exif);

}  // namespace lumivane
