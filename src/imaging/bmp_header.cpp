#include "imaging/bmp_header.h"

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace lumivane {

namespace {

constexpr std::size_t FILE_HEADER_BYTES = 14;
constexpr std::uint32_t CORE_HEADER_BYTES = 12;
// OS/2 2.x headers may be cut short anywhere from 16 bytes; the info family is 40 bytes and longer.
constexpr std::uint32_t SHORTEST_LONG_HEADER_BYTES = 16;
constexpr std::uint32_t LONGEST_HEADER_BYTES = 124;
constexpr std::size_t DIB_FIELDS_BYTES = 12;

std::uint32_t read_u32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint16_t read_u16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

}  // namespace

ImageSize read_bmp_size(std::istream& file, const std::string& name) {
    const auto fail = [&name](const std::string& reason) {
        return std::runtime_error("\"" + name + "\" is not a valid BMP image: " + reason);
    };
    std::array<unsigned char, FILE_HEADER_BYTES + DIB_FIELDS_BYTES + 4> bytes{};
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<std::size_t>(file.gcount()) < FILE_HEADER_BYTES + 4) {
        throw fail("the header is truncated");
    }
    if (bytes[0] != 'B' || bytes[1] != 'M') {
        throw fail("the file does not start with \"BM\"");
    }
    const std::uint32_t header_bytes = read_u32(&bytes[FILE_HEADER_BYTES]);
    const unsigned char* fields = &bytes[FILE_HEADER_BYTES + 4];
    const std::size_t available = static_cast<std::size_t>(file.gcount());

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint16_t planes = 0;
    if (header_bytes == CORE_HEADER_BYTES) {
        if (available < FILE_HEADER_BYTES + CORE_HEADER_BYTES) {
            throw fail("the header is truncated");
        }
        width = read_u16(fields);
        height = read_u16(fields + 2);
        planes = read_u16(fields + 4);
    } else if (header_bytes >= SHORTEST_LONG_HEADER_BYTES && header_bytes <= LONGEST_HEADER_BYTES) {
        if (available < FILE_HEADER_BYTES + 4 + DIB_FIELDS_BYTES) {
            throw fail("the header is truncated");
        }
        width = static_cast<std::int32_t>(read_u32(fields));
        height = static_cast<std::int32_t>(read_u32(fields + 4));
        planes = read_u16(fields + 8);
        if (height < 0) {  // rows stored top-down
            height = -height;
        }
    } else {
        throw fail("unknown header size " + std::to_string(header_bytes));
    }
    if (planes != 1) {
        throw fail("the plane count is " + std::to_string(planes));
    }
    if (width < 1 || height < 1 || height > std::numeric_limits<int>::max()) {
        throw fail("the size " + std::to_string(width) + " x " + std::to_string(height) + " is invalid");
    }
    return {static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace lumivane
