#include "imaging/jpeg_segments.h"

#include <cstring>
#include <stdexcept>

namespace lumivane {

namespace {

std::uint16_t read_be16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

}  // namespace

// The library writes EXIF from the image's own fields, so the tags of a photo's EXIF that it was
// not loaded with would be dropped: the result's own block replaces the one it wrote (JPEG's APP1
// "Exif" segment, before any other APP1 when it wrote none).
std::vector<std::uint8_t> jpeg_with_exif_block(const std::vector<std::uint8_t>& file,
                                               const std::vector<std::uint8_t>& exif) {
    constexpr std::size_t MAXIMUM_SEGMENT = 65535;
    constexpr std::uint8_t APP0 = 0xE0;
    constexpr std::uint8_t APP1 = 0xE1;
    constexpr std::uint8_t START_OF_SCAN = 0xDA;
    if (exif.size() + 2 > MAXIMUM_SEGMENT) {
        throw std::runtime_error("the photo's EXIF data is too large for a JPEG file");
    }
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) {
        throw std::runtime_error("the JPEG encoder gave no JPEG file");
    }
    std::size_t insert_at = 2;
    std::size_t replaced_size = 0;
    for (std::size_t at = 2; at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != START_OF_SCAN;) {
        const std::size_t size = 2 + read_be16(file.data() + at + 2);
        if (file[at + 1] == APP0) {
            insert_at = at + size;
        } else if (file[at + 1] == APP1 && at + 10 <= file.size() &&
                   std::memcmp(file.data() + at + 4, "Exif", 4) == 0) {
            insert_at = at;
            replaced_size = size;
            break;
        }
        at += size;
    }
    if (insert_at + replaced_size > file.size()) {
        throw std::runtime_error("the JPEG encoder gave a damaged file");
    }
    std::vector<std::uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(insert_at));
    const std::size_t length = exif.size() + 2;
    out.insert(out.end(),
               {0xFF, APP1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), exif.begin(), exif.end());
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(insert_at + replaced_size), file.end());
    return out;
}

}  // namespace lumivane
