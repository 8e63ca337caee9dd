#include "imaging/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "imaging/deflate_piece.h"
#include "imaging/png_row_filter.h"

namespace lumivane {

namespace {

constexpr std::size_t CHANNELS = 4;  // RGBA
constexpr std::size_t DICTIONARY_BYTES = 32768;
// The zlib header for a 32 KiB window at the default compression level (FLEVEL 2).
constexpr std::array<char, 2> ZLIB_HEADER = {'\x78', '\x9c'};
constexpr std::array<unsigned char, 8> SIGNATURE = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};

std::string_view bytes_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

std::array<char, 4> big_endian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// One chunk: its length, type, data (given in parts) and the CRC of type and data.
void write_chunk(const PngByteSink& sink, std::string_view type,
                 std::initializer_list<std::string_view> parts) {
    std::size_t length = 0;
    for (const auto part : parts) {
        length += part.size();
    }
    if (length > INT32_MAX) {
        throw std::runtime_error("cannot encode the image: a PNG chunk would be too large");
    }
    const auto length_bytes = big_endian(static_cast<std::uint32_t>(length));
    sink({length_bytes.data(), length_bytes.size()});
    sink(type);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
    for (const auto part : parts) {
        if (part.empty()) {
            continue;  // zlib reads a null buffer as a request for the initial value
        }
        sink(part);
        // Parts stay far below 4 GiB; crc32_z takes their size as it is.
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(part.data()), part.size());
    }
    const auto crc_bytes = big_endian(static_cast<std::uint32_t>(crc));
    sink({crc_bytes.data(), crc_bytes.size()});
}

// Runs task(0) ... task(count - 1) on up to `threads` threads, the calling thread among them, each
// taking the next index as it becomes free (pieces differ in how long they take); rethrows the
// first failure once all have ended.
void run_in_parallel(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task) {
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t index = next++; index < count; index = next++) {
            try {
                task(index);
            } catch (...) {
                failures[index] = std::current_exception();
            }
        }
    };
    {
        const std::size_t helpers = std::min<std::size_t>(threads, count) - (count > 0 ? 1 : 0);
        std::vector<std::jthread> workers;
        workers.reserve(helpers);
        for (std::size_t helper = 0; helper < helpers; ++helper) {
            workers.emplace_back(work);
        }
        work();
    }
    for (const auto& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

void to_rgba(const std::uint8_t* rgb, int width, std::uint8_t* rgba) {
    for (int x = 0; x < width; ++x, rgb += 3, rgba += CHANNELS) {
        rgba[0] = rgb[0];
        rgba[1] = rgb[1];
        rgba[2] = rgb[2];
        rgba[3] = 255;
    }
}

// 16-bit samples are stored most significant byte first.
void to_rgba(const std::uint16_t* rgb, int width, std::uint8_t* rgba) {
    for (int x = 0; x < width; ++x, rgb += 3) {
        for (int channel = 0; channel < 3; ++channel) {
            *rgba++ = static_cast<std::uint8_t>(rgb[channel] >> 8);
            *rgba++ = static_cast<std::uint8_t>(rgb[channel]);
        }
        *rgba++ = 255;
        *rgba++ = 255;
    }
}

// One photo row as RGBA of the photo's depth.
void photo_row_to_rgba(const Photo& photo, int y, std::uint8_t* rgba) {
    if (photo.depth() == SampleDepth::sixteen) {
        to_rgba(photo.row<std::uint16_t>(y), photo.width(), rgba);
    } else {
        to_rgba(photo.row(y), photo.width(), rgba);
    }
}

std::string_view bytes_of(std::span<const std::uint8_t> bytes) {
    return bytes_of(bytes.data(), bytes.size());
}

// iCCP: a profile name, a zero byte, compression method 0 (zlib) and the zlib-compressed profile.
void write_profile_chunk(const PngByteSink& sink, std::span<const std::uint8_t> profile) {
    constexpr std::string_view NAME_AND_METHOD{"ICC profile\0\0", 13};
    uLongf compressed_size = compressBound(static_cast<uLong>(profile.size()));
    std::vector<Bytef> compressed(compressed_size);
    if (compress2(compressed.data(), &compressed_size, profile.data(), static_cast<uLong>(profile.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK) {
        throw std::runtime_error("cannot encode the image: zlib could not compress the colour profile");
    }
    write_chunk(sink, "iCCP", {NAME_AND_METHOD, bytes_of(compressed.data(), compressed_size)});
}

// iTXt: keyword, zero, compression flag 0 and method 0, an empty language tag and translated
// keyword (each ended by a zero), then the UTF-8 text.
void write_xmp_chunk(const PngByteSink& sink, std::span<const std::uint8_t> xmp) {
    constexpr std::string_view HEADER{"XML:com.adobe.xmp\0\0\0\0\0", 22};
    write_chunk(sink, "iTXt", {HEADER, bytes_of(xmp)});
}

void write_metadata_chunks(const PngByteSink& sink, const PngMetadata& metadata) {
    if (!metadata.icc_profile.empty()) {
        write_profile_chunk(sink, metadata.icc_profile);
    }
    if (!metadata.exif.empty()) {
        write_chunk(sink, "eXIf", {bytes_of(metadata.exif)});
    }
    if (!metadata.xmp.empty()) {
        write_xmp_chunk(sink, metadata.xmp);
    }
}

}  // namespace

void encode_png(const Photo& photo, const PngByteSink& sink, const PngEncoding& encoding,
                const PngMetadata& metadata) {
    if (photo.empty()) {
        throw std::invalid_argument("cannot encode an empty photo");
    }
    const int width = photo.width();
    const int height = photo.height();
    const std::size_t pixel_bytes = CHANNELS * photo.bytes_per_sample();
    const std::size_t row_bytes = static_cast<std::size_t>(width) * pixel_bytes;
    const std::size_t filtered_row = row_bytes + 1;
    const unsigned threads =
        encoding.threads != 0 ? encoding.threads : std::max(1U, std::thread::hardware_concurrency());
    // Pieces of at most piece_bytes, and enough of them to keep every thread busy, but none so small
    // that its own deflate block start costs noticeable size.
    constexpr std::size_t MIN_PIECE_BYTES = std::size_t{64} << 10;
    const std::size_t image_bytes = filtered_row * static_cast<std::size_t>(height);
    const std::size_t piece_target =
        std::max(std::min(encoding.piece_bytes, (image_bytes + threads - 1) / threads), MIN_PIECE_BYTES);
    const auto rows_per_piece = static_cast<int>(
        std::clamp<std::size_t>(piece_target / filtered_row, 1, static_cast<std::size_t>(height)));
    // A band holds a few pieces per thread, so that a thread that finishes early takes another.
    constexpr long long PIECES_PER_THREAD = 4;
    const int band_rows = static_cast<int>(
        std::min<long long>(static_cast<long long>(rows_per_piece) * threads * PIECES_PER_THREAD, height));

    sink(bytes_of(SIGNATURE.data(), SIGNATURE.size()));
    const auto w = big_endian(static_cast<std::uint32_t>(width));
    const auto h = big_endian(static_cast<std::uint32_t>(height));
    // 8 or 16 bits per channel, RGBA (colour type 6), deflate, adaptive filtering, no interlacing.
    const std::array<char, 5> format = {static_cast<char>(photo.depth()), 6, 0, 0, 0};
    write_chunk(sink, "IHDR", {{w.data(), w.size()}, {h.data(), h.size()}, {format.data(), format.size()}});
    write_metadata_chunks(sink, metadata);

    std::vector<std::uint8_t> band(static_cast<std::size_t>(band_rows) * filtered_row);
    std::vector<std::uint8_t> history;  // the last filtered bytes before the band, for the dictionary
    uLong adler = adler32(0L, Z_NULL, 0);
    bool first_piece = true;
    for (int band_top = 0; band_top < height; band_top += band_rows) {
        const int rows = std::min(band_rows, height - band_top);
        const std::size_t pieces = static_cast<std::size_t>((rows + rows_per_piece - 1) / rows_per_piece);
        auto piece_rows = [&](std::size_t index) {
            const int top = static_cast<int>(index) * rows_per_piece;
            return std::pair{top, std::min(rows, top + rows_per_piece)};
        };

        run_in_parallel(pieces, threads, [&](std::size_t index) {
            const auto [top, bottom] = piece_rows(index);
            PngRowFilter filter(row_bytes, pixel_bytes);
            std::vector<std::uint8_t> current(row_bytes);
            std::vector<std::uint8_t> previous(row_bytes);
            const int first_row = band_top + top;
            if (first_row > 0) {
                photo_row_to_rgba(photo, first_row - 1, previous.data());
            }
            for (int y = first_row; y < band_top + bottom; ++y) {
                photo_row_to_rgba(photo, y, current.data());
                filter.filter(current.data(), y > 0 ? previous.data() : nullptr,
                              band.data() + static_cast<std::size_t>(y - band_top) * filtered_row);
                current.swap(previous);
            }
        });

        const bool last_band = band_top + rows == height;
        std::vector<DeflatedPiece> deflated(pieces);
        run_in_parallel(pieces, threads, [&](std::size_t index) {
            const auto [top, bottom] = piece_rows(index);
            const std::size_t begin = static_cast<std::size_t>(top) * filtered_row;
            const std::size_t size = static_cast<std::size_t>(bottom - top) * filtered_row;
            // The dictionary is the 32 KiB of filtered bytes before the piece, which may reach back
            // into earlier bands.
            std::vector<std::uint8_t> dictionary;
            const std::size_t from_band = std::min(begin, DICTIONARY_BYTES);
            const std::size_t from_history = std::min(history.size(), DICTIONARY_BYTES - from_band);
            dictionary.insert(dictionary.end(), history.end() - static_cast<std::ptrdiff_t>(from_history),
                              history.end());
            dictionary.insert(dictionary.end(), band.begin() + static_cast<std::ptrdiff_t>(begin - from_band),
                              band.begin() + static_cast<std::ptrdiff_t>(begin));
            const std::span<const std::uint8_t> piece(band.data() + begin, size);
            deflated[index] = deflate_piece(choose_deflate_method(piece), piece, dictionary,
                                            last_band && index + 1 == pieces);
        });

        for (std::size_t index = 0; index < pieces; ++index) {
            const auto [top, bottom] = piece_rows(index);
            const auto size = static_cast<std::size_t>(bottom - top) * filtered_row;
            adler = adler32_combine(adler, deflated[index].adler, static_cast<z_off_t>(size));
            const bool last = last_band && index + 1 == pieces;
            const auto trailer = big_endian(static_cast<std::uint32_t>(adler));
            write_chunk(
                sink, "IDAT",
                {first_piece ? std::string_view(ZLIB_HEADER.data(), ZLIB_HEADER.size()) : std::string_view(),
                 bytes_of(deflated[index].bytes.data(), deflated[index].bytes.size()),
                 last ? std::string_view(trailer.data(), trailer.size()) : std::string_view()});
            first_piece = false;
        }

        const std::size_t band_bytes = static_cast<std::size_t>(rows) * filtered_row;
        const std::size_t keep_band = std::min(band_bytes, DICTIONARY_BYTES);
        const std::size_t keep_history = std::min(history.size(), DICTIONARY_BYTES - keep_band);
        std::vector<std::uint8_t> next_history(history.end() - static_cast<std::ptrdiff_t>(keep_history),
                                               history.end());
        next_history.insert(next_history.end(),
                            band.begin() + static_cast<std::ptrdiff_t>(band_bytes - keep_band),
                            band.begin() + static_cast<std::ptrdiff_t>(band_bytes));
        history = std::move(next_history);
    }
    write_chunk(sink, "IEND", {});
}

}  // namespace lumivane
