#include "imaging/png_header.h"

namespace lumivane {

namespace {

constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";
constexpr std::size_t HEADER_TYPE_AT = 12;
constexpr std::size_t WIDTH_AT = 16;
constexpr std::size_t HEIGHT_AT = 20;
constexpr std::size_t BIT_DEPTH_AT = 24;
constexpr std::size_t COLOUR_TYPE_AT = 25;
constexpr std::size_t HEADER_END = 29;
// Deflate codes a match of at most 258 bytes in at least two bits (a one-bit length code and a
// one-bit distance code), so no stream holds more than 1032 times its size.
constexpr std::uint64_t DEFLATE_BEST_RATIO = 1032;

std::uint32_t read_u32_big_endian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

std::optional<std::uint64_t> samples_per_pixel(unsigned colour_type) {
    switch (colour_type) {
        case 0:  // grey
        case 3:  // palette
            return 1;
        case 4:  // grey and alpha
            return 2;
        case 2:  // RGB
            return 3;
        case 6:  // RGB and alpha
            return 4;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<std::uint64_t> png_least_file_bytes(std::string_view start) {
    if (start.size() < HEADER_END || !start.starts_with(PNG_SIGNATURE) ||
        start.substr(HEADER_TYPE_AT, 4) != "IHDR") {
        return std::nullopt;
    }
    const std::uint64_t width = read_u32_big_endian(start, WIDTH_AT);
    const std::uint64_t height = read_u32_big_endian(start, HEIGHT_AT);
    const auto bit_depth = static_cast<unsigned char>(start[BIT_DEPTH_AT]);
    const auto samples = samples_per_pixel(static_cast<unsigned char>(start[COLOUR_TYPE_AT]));
    if (!samples || bit_depth == 0 || bit_depth > 16) {
        return std::nullopt;
    }
    // Each row starts with its filter byte; interlaced rows only add filter bytes. The product may
    // pass 2^64 for a header that claims the largest sizes, so it is taken in floating point, where a
    // bound loses nothing that matters.
    const std::uint64_t row_bytes = (width * *samples * bit_depth + 7) / 8 + 1;
    const double filtered_bytes = static_cast<double>(row_bytes) * static_cast<double>(height);
    return HEADER_END + static_cast<std::uint64_t>(filtered_bytes / DEFLATE_BEST_RATIO);
}

}  // namespace lumivane
