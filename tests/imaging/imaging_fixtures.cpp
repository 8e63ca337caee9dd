/*
 * Builds synthetic photos and BMP files in memory and moves pixels into and out of libvips images,
 * so tests need no stored pictures. Pixels are interleaved 8-bit values, three per pixel in the
 * photos made here, rows from the top. The photo makers use no outside randomness, so equal sizes
 * give equal pixels on every run.
 */
#include "imaging/imaging_fixtures.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace lumivane::testing {

Photo pattern_photo(int width, int height) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Both ramps run from 0 to exactly 255 at the last column or row, which needs a width
            // and height of at least 2. With width 24, x = 23 gives 23 * 255 / 23 = 255.
            rgb.push_back(static_cast<std::uint8_t>(x * 255 / (width - 1)));
            rgb.push_back(static_cast<std::uint8_t>(y * 255 / (height - 1)));
            rgb.push_back(((x / 8 + y / 8) % 2) != 0 ? 220 : 20);
        }
    }
    return Photo(width, height, std::move(rgb));
}

Photo noisy_photo(int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::uint32_t state = 12345;
    for (auto& value : rgb) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. Its low bits
        // repeat after short periods, so the top byte becomes the pixel value.
        state = state * 1664525U + 1013904223U;
        value = static_cast<std::uint8_t>(state >> 24);
    }
    return Photo(width, height, std::move(rgb));
}

vips::VImage image_from_bytes(const std::vector<std::uint8_t>& bytes, int width, int height, int bands) {
    if (bytes.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                            static_cast<std::size_t>(bands)) {
        throw std::invalid_argument("pixel count does not match the size");
    }
    // The library copies the pixels, so the image may outlive the caller's vector.
    VipsImage* image =
        vips_image_new_from_memory_copy(bytes.data(), bytes.size(), width, height, bands, VIPS_FORMAT_UCHAR);
    if (image == nullptr) {
        throw vips::VError();
    }
    // The wrapper takes over the only reference and releases it when the last copy goes.
    return vips::VImage(image);
}

std::vector<std::uint8_t> image_bytes(const vips::VImage& image) {
    std::size_t size = 0;
    // The library allocates this buffer with GLib and hands it over, hence the copy into a vector
    // and the g_free.
    void* data = image.cast(VIPS_FORMAT_UCHAR).write_to_memory(&size);
    std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(data),
                                    static_cast<const std::uint8_t*>(data) + size);
    g_free(data);
    return bytes;
}

namespace {

// Writes the low byte first, as BMP needs on any host: 0x0102 becomes 02 01.
void put_u16(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put_u32(std::string& out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

}  // namespace

std::string bmp_file(const Photo& photo, int dib_header_bytes, bool top_down) {
    // Rounds up to a multiple of 4: 9 bytes become (9 + 3) / 4 * 4 = 12.
    const std::size_t row_bytes = (photo.row_bytes() + 3) / 4 * 4;
    const std::uint32_t pixel_offset = 14 + static_cast<std::uint32_t>(dib_header_bytes);
    const std::uint32_t file_size =
        pixel_offset + static_cast<std::uint32_t>(row_bytes) * static_cast<std::uint32_t>(photo.height());
    std::string out = "BM";
    put_u32(out, file_size);
    put_u32(out, 0);
    put_u32(out, pixel_offset);
    put_u32(out, static_cast<std::uint32_t>(dib_header_bytes));
    if (dib_header_bytes == 12) {
        put_u16(out, static_cast<unsigned>(photo.width()));
        put_u16(out, static_cast<unsigned>(photo.height()));
        put_u16(out, 1);
        put_u16(out, 24);
    } else {
        put_u32(out, static_cast<std::uint32_t>(photo.width()));
        // A negative height marks rows stored from the top; the cast keeps its two's complement
        // bits.
        put_u32(out, static_cast<std::uint32_t>(top_down ? -photo.height() : photo.height()));
        put_u16(out, 1);
        put_u16(out, 24);
        put_u32(out, 0);  // no compression
        put_u32(out, static_cast<std::uint32_t>(row_bytes) * static_cast<std::uint32_t>(photo.height()));
        // The field counts pixels per metre: 72 / 0.0254 is about 2835.
        put_u32(out, 2835);  // 72 dpi
        put_u32(out, 2835);
        put_u32(out, 0);
        put_u32(out, 0);
    }
    for (int i = 0; i < photo.height(); ++i) {
        const int y = top_down ? i : photo.height() - 1 - i;
        // Starting from zeros leaves the padding after the last pixel already filled.
        std::string row(row_bytes, '\0');
        for (int x = 0; x < photo.width(); ++x) {
            const std::uint8_t* pixel = photo.row(y) + static_cast<std::size_t>(x) * 3;
            // BMP stores blue, green, red, so the channels swap ends.
            row[static_cast<std::size_t>(x) * 3] = static_cast<char>(pixel[2]);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<char>(pixel[1]);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<char>(pixel[0]);
        }
        out += row;
    }
    return out;
}

double mean_absolute_difference(const Photo& a, const Photo& b) {
    if (a.width() != b.width() || a.height() != b.height()) {
        throw std::invalid_argument("photos differ in size");
    }
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels().size(); ++i) {
        sum += std::abs(static_cast<int>(a.pixels()[i]) - static_cast<int>(b.pixels()[i]));
    }
    return sum / static_cast<double>(a.pixels().size());
}

}  // namespace lumivane::testing
