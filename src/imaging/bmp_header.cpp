/*
 * Parses the start of a BMP file into a BmpLayout and works out from that layout alone how many
 * bytes the file must hold and how many can matter. read_bmp_layout makes a single read of up to
 * 138 bytes at the stream's current position, so the stream has to stand at the file's start. The
 * two size functions rely on the width and height of at least 1 that it enforces, and do their
 * sums with saturating, so huge dimensions cannot wrap round to a small number.
 */
#include "imaging/bmp_header.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace lumivane {

namespace {

constexpr std::size_t FILE_HEADER_BYTES = 14;
constexpr std::size_t PIXEL_OFFSET_AT = 10;
constexpr std::uint32_t CORE_HEADER_BYTES = 12;
// OS/2 2.x headers may be cut short anywhere from 16 bytes; the info family is 40 bytes and longer.
constexpr std::uint32_t SHORTEST_LONG_HEADER_BYTES = 16;
constexpr std::uint32_t LONGEST_HEADER_BYTES = 124;
constexpr std::size_t DIB_FIELDS_BYTES = 12;
// Fields of the long headers, counted from the start of the DIB header.
constexpr std::uint32_t COMPRESSION_AT = 16;
constexpr std::uint32_t IMAGE_BYTES_AT = 20;
constexpr std::uint32_t COLOUR_SPACE_AT = 56;
constexpr std::uint32_t PROFILE_OFFSET_AT = 112;
constexpr std::uint32_t PROFILE_SIZE_AT = 116;
constexpr std::uint32_t EMBEDDED_PROFILE = 0x4D424544;  // 'MBED'
constexpr std::uint32_t PLAIN_ROWS = 0;
constexpr std::uint32_t BIT_MASKS = 3;
constexpr std::uint32_t ALPHA_BIT_MASKS = 6;
// Run-length data spends at most two bytes on one pixel (a run of one), plus each row's end marker;
// JPEG or PNG data inside a BMP stays far below this for any photo.
constexpr std::uint64_t COMPRESSED_BYTES_PER_PIXEL = 4;
constexpr std::uint64_t COMPRESSED_BYTES_PER_ROW = 4;
constexpr std::uint64_t COMPRESSED_END_BYTES = 16;

// Put together byte by byte, so neither the host's byte order nor the address's alignment matters.
std::uint32_t read_u32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint16_t read_u16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// a * b + c, held at the largest value instead of wrapping round.
std::uint64_t saturating(std::uint64_t a, std::uint64_t b, std::uint64_t c = 0) {
    constexpr std::uint64_t MOST = std::numeric_limits<std::uint64_t>::max();
    // Tested by division before multiplying, since a wrapped product could no longer be told from
    // a real one; a zero a must skip the division.
    if (a != 0 && b > MOST / a) {
        return MOST;
    }
    return a * b > MOST - c ? MOST : a * b + c;
}

// Tells whether the pixel data's size follows from the dimensions alone. Bit masks count only with
// 16 or 32 bits; other pairings are sized like compressed data.
bool has_plain_rows(const BmpLayout& layout) {
    const std::uint32_t bits = layout.bits_per_pixel;
    if (layout.compression == PLAIN_ROWS) {
        return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    }
    return (layout.compression == BIT_MASKS || layout.compression == ALPHA_BIT_MASKS) &&
           (bits == 16 || bits == 32);
}

// Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 gives 4
// units, so 16 bytes for 15 of data.
std::uint64_t row_stride(const BmpLayout& layout) {
    return saturating(static_cast<std::uint64_t>(layout.size.width), layout.bits_per_pixel, 31) / 32 * 4;
}

}  // namespace

BmpLayout read_bmp_layout(std::istream& file, const std::string& name) {
    const auto fail = [&name](const std::string& reason) {
        return std::runtime_error("\"" + name + "\" is not a valid BMP image: " + reason);
    };
    std::array<unsigned char, FILE_HEADER_BYTES + LONGEST_HEADER_BYTES> bytes{};
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer is no error here, so the count decides, not the stream's
    // state. Such a read leaves the end and fail flags set, which a caller must clear before
    // reading on.
    const std::size_t available = static_cast<std::size_t>(file.gcount());
    if (available < FILE_HEADER_BYTES + 4) {
        throw fail("the header is truncated");
    }
    if (bytes[0] != 'B' || bytes[1] != 'M') {
        throw fail("the file does not start with \"BM\"");
    }
    const std::uint32_t header_bytes = read_u32(&bytes[FILE_HEADER_BYTES]);
    const unsigned char* dib = &bytes[FILE_HEADER_BYTES];
    const unsigned char* fields = dib + 4;

    BmpLayout layout;
    layout.pixel_offset = read_u32(&bytes[PIXEL_OFFSET_AT]);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint16_t planes = 0;
    // The core header has unsigned 16-bit sizes and no compression field, so the layout keeps its
    // default of plain rows.
    if (header_bytes == CORE_HEADER_BYTES) {
        if (available < FILE_HEADER_BYTES + CORE_HEADER_BYTES) {
            throw fail("the header is truncated");
        }
        width = read_u16(fields);
        height = read_u16(fields + 2);
        planes = read_u16(fields + 4);
        layout.bits_per_pixel = read_u16(fields + 6);
    } else if (header_bytes >= SHORTEST_LONG_HEADER_BYTES && header_bytes <= LONGEST_HEADER_BYTES) {
        if (available < FILE_HEADER_BYTES + 4 + DIB_FIELDS_BYTES) {
            throw fail("the header is truncated");
        }
        // The cast to 32 signed bits comes before the widening, to keep the sign: 0xFFFFFFFE as
        // height becomes -2, two rows stored top-down.
        width = static_cast<std::int32_t>(read_u32(fields));
        height = static_cast<std::int32_t>(read_u32(fields + 4));
        planes = read_u16(fields + 8);
        layout.bits_per_pixel = read_u16(fields + 10);
        // A field counts as 0 when the header's stated length or the file ends before it. A
        // 16-byte header, for instance, has no compression field (that takes 20 bytes) and so
        // means plain rows.
        const auto field = [&](std::uint32_t at) -> std::uint32_t {
            return header_bytes >= at + 4 && available >= FILE_HEADER_BYTES + at + 4 ? read_u32(dib + at) : 0;
        };
        layout.compression = field(COMPRESSION_AT);
        layout.image_bytes = field(IMAGE_BYTES_AT);
        if (field(COLOUR_SPACE_AT) == EMBEDDED_PROFILE) {
            // The profile's offset counts from the DIB header, hence the file header's 14 bytes on
            // top; the sum is made in 64 bits because two 32-bit fields could overflow.
            layout.profile_end =
                FILE_HEADER_BYTES + std::uint64_t{field(PROFILE_OFFSET_AT)} + field(PROFILE_SIZE_AT);
        }
        if (height < 0) {  // rows stored top-down
            height = -height;
        }
    } else {
        throw fail("unknown header size " + std::to_string(header_bytes));
    }
    if (planes != 1) {
        throw fail("the plane count is " + std::to_string(planes));
    }
    // Negating the lowest 32-bit height gives 2147483648, which fits the 64-bit variable but not
    // an int, so it is refused here. The width cannot exceed an int.
    if (width < 1 || height < 1 || height > std::numeric_limits<int>::max()) {
        throw fail("the size " + std::to_string(width) + " x " + std::to_string(height) + " is invalid");
    }
    layout.size = {static_cast<int>(width), static_cast<int>(height)};
    return layout;
}

ImageSize read_bmp_size(std::istream& file, const std::string& name) {
    return read_bmp_layout(file, name).size;
}

std::optional<std::uint64_t> bmp_least_file_bytes(const BmpLayout& layout) {
    if (!has_plain_rows(layout)) {
        return std::nullopt;
    }
    const auto rows = static_cast<std::uint64_t>(layout.size.height);
    // Only whole bytes, without padding: 5 pixels of 24 bits need 15. With 2 rows and the pixels
    // at 54, the least size is 16 + 54 + 15 = 85.
    const std::uint64_t last_row =
        saturating(static_cast<std::uint64_t>(layout.size.width), layout.bits_per_pixel, 7) / 8;
    return saturating(row_stride(layout), rows - 1, saturating(layout.pixel_offset, 1, last_row));
}

std::uint64_t bmp_used_file_bytes(const BmpLayout& layout) {
    const auto rows = static_cast<std::uint64_t>(layout.size.height);
    std::uint64_t end = 0;
    if (has_plain_rows(layout)) {
        // Here the last row's padding counts too, so the same image ends at 2 * 16 + 54 = 86.
        end = saturating(row_stride(layout), rows, layout.pixel_offset);
    } else {
        const std::uint64_t pixels = saturating(static_cast<std::uint64_t>(layout.size.width), rows);
        const std::uint64_t most =
            saturating(pixels, COMPRESSED_BYTES_PER_PIXEL,
                       saturating(rows, COMPRESSED_BYTES_PER_ROW, COMPRESSED_END_BYTES));
        // The stated size can only raise the estimate, so a header that gives 0 or too little does
        // not cut the data short.
        end = saturating(layout.pixel_offset, 1, std::max(most, layout.image_bytes));
    }
    return std::max(end, layout.profile_end);
}

}  // namespace lumivane
