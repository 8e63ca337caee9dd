#pragma once
// Rewriting the metadata chunks of a WebP file that the image library encoded.

#include <cstdint>
#include <vector>

namespace lumivane {

// The file without its EXIF, XMP and ICCP chunks; a file left with nothing but its bitstream becomes
// a plain simple-format WebP. Throws std::runtime_error when the bytes are no whole WebP file.
std::vector<std::uint8_t> strip_webp_metadata(const std::vector<std::uint8_t>& file);

// The extended-format file with the EXIF block in place of its EXIF chunk, or at its end when it has
// none. Throws std::runtime_error when the bytes are no whole extended WebP file.
std::vector<std::uint8_t> webp_with_exif_block(const std::vector<std::uint8_t>& file,
                                               const std::vector<std::uint8_t>& exif);

}  // namespace lumivane
