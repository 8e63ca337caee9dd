#include "imaging/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lumivane {

namespace {

constexpr std::size_t CHANNELS = 4;  // RGBA
constexpr int FILTER_COUNT = 5;      // None, Sub, Up, Average, Paeth
constexpr std::size_t DICTIONARY_BYTES = 32768;
// zlib's settings: level 6 with the strategy for filtered image data, at its largest memory level.
constexpr int DEFLATE_LEVEL = 6;
constexpr int DEFLATE_MEMORY_LEVEL = 9;
constexpr int RAW_DEFLATE_WINDOW_BITS = -15;  // no zlib header or trailer: the pieces are joined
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

// Runs task(0) ... task(count - 1) at once, the first on the calling thread; rethrows the first
// failure once all have ended.
void run_in_parallel(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::vector<std::exception_ptr> failures(count);
    auto guarded = [&](std::size_t index) {
        try {
            task(index);
        } catch (...) {
            failures[index] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> workers;
        workers.reserve(count > 0 ? count - 1 : 0);
        for (std::size_t index = 1; index < count; ++index) {
            workers.emplace_back(guarded, index);
        }
        if (count > 0) {
            guarded(0);
        }
    }
    for (const auto& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

// The filter type's prediction of a byte from its left (a), upper (b) and upper-left (c)
// neighbours.
inline int predict(int type, int a, int b, int c) {
    switch (type) {
        case 0:
            return 0;
        case 1:
            return a;
        case 2:
            return b;
        case 3:
            return (a + b) >> 1;
        default: {
            const int pa = std::abs(b - c);
            const int pb = std::abs(a - c);
            const int pc = std::abs(a + b - 2 * c);
            return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        }
    }
}

// Chooses and applies each row's filter: the one whose output has the least entropy, estimated on
// the colour bytes (the alpha bytes filter to the same value whatever the choice). One per thread.
class RowFilter {
  public:
    explicit RowFilter(std::size_t row_bytes) : row_bytes_(row_bytes), zero_row_(row_bytes) {}

    // Writes the filter type and the filtered row to out (1 + row_bytes bytes). previous is the
    // row above in RGBA, or nullptr for the first row.
    void filter(const std::uint8_t* row, const std::uint8_t* previous, std::uint8_t* out) {
        if (previous == nullptr) {
            previous = zero_row_.data();
        }
        const int type = best_type(row, previous);
        out[0] = static_cast<std::uint8_t>(type);
        apply(type, row, previous, out + 1);
    }

  private:
    int best_type(const std::uint8_t* x, const std::uint8_t* b) {
        for (auto& histogram : histograms_) {
            histogram.fill(0);
        }
        constexpr std::size_t SAMPLE_STEP = CHANNELS;
        for (std::size_t pixel = 0; pixel < row_bytes_; pixel += SAMPLE_STEP) {
            for (std::size_t i = pixel; i < pixel + 3; ++i) {
                const int a = i >= CHANNELS ? x[i - CHANNELS] : 0;
                const int c = i >= CHANNELS ? b[i - CHANNELS] : 0;
                const int up = b[i];
                ++histograms_[0][x[i]];
                ++histograms_[1][static_cast<std::uint8_t>(x[i] - a)];
                ++histograms_[2][static_cast<std::uint8_t>(x[i] - up)];
                ++histograms_[3][static_cast<std::uint8_t>(x[i] - ((a + up) >> 1))];
                ++histograms_[4][static_cast<std::uint8_t>(x[i] - predict(4, a, up, c))];
            }
        }
        int best = 0;
        double best_cost = 0;
        for (int type = 0; type < FILTER_COUNT; ++type) {
            const double cost = entropy_cost(histograms_[static_cast<std::size_t>(type)]);
            if (type == 0 || cost < best_cost) {
                best = type;
                best_cost = cost;
            }
        }
        return best;
    }

    void apply(int type, const std::uint8_t* x, const std::uint8_t* b, std::uint8_t* out) const {
        const std::size_t n = row_bytes_;
        const std::size_t lead = std::min(CHANNELS, n);  // the first pixel has no left neighbour
        switch (type) {
            case 0:
                std::copy_n(x, n, out);
                break;
            case 1:
                std::copy_n(x, lead, out);
                for (std::size_t i = lead; i < n; ++i) {
                    out[i] = static_cast<std::uint8_t>(x[i] - x[i - CHANNELS]);
                }
                break;
            case 2:
                for (std::size_t i = 0; i < n; ++i) {
                    out[i] = static_cast<std::uint8_t>(x[i] - b[i]);
                }
                break;
            case 3:
                for (std::size_t i = 0; i < lead; ++i) {
                    out[i] = static_cast<std::uint8_t>(x[i] - (b[i] >> 1));
                }
                for (std::size_t i = lead; i < n; ++i) {
                    out[i] = static_cast<std::uint8_t>(x[i] - ((x[i - CHANNELS] + b[i]) >> 1));
                }
                break;
            default:
                // Paeth; without a left neighbour its prediction is the byte above.
                for (std::size_t i = 0; i < lead; ++i) {
                    out[i] = static_cast<std::uint8_t>(x[i] - b[i]);
                }
                for (std::size_t i = lead; i < n; ++i) {
                    out[i] =
                        static_cast<std::uint8_t>(x[i] - predict(4, x[i - CHANNELS], b[i], b[i - CHANNELS]));
                }
                break;
        }
    }

    // The bits an ideal order-0 coder would spend on the counted bytes, up to a term that is the
    // same for every candidate: -sum(count * log2(count)).
    static double entropy_cost(const std::array<std::uint32_t, 256>& histogram) {
        double cost = 0;
        for (const std::uint32_t count : histogram) {
            if (count > 1) {
                cost -= count * std::log2(static_cast<double>(count));
            }
        }
        return cost;
    }

    std::size_t row_bytes_;
    std::vector<std::uint8_t> zero_row_;
    std::array<std::array<std::uint32_t, 256>, FILTER_COUNT> histograms_{};
};

void to_rgba(const std::uint8_t* rgb, int width, std::uint8_t* rgba) {
    for (int x = 0; x < width; ++x, rgb += 3, rgba += CHANNELS) {
        rgba[0] = rgb[0];
        rgba[1] = rgb[1];
        rgba[2] = rgb[2];
        rgba[3] = 255;
    }
}

// A raw deflate stream of one piece, ended on a byte boundary (or finished, for the last piece).
struct DeflatedPiece {
    std::vector<std::uint8_t> bytes;
    uLong adler = 0;  // Adler-32 of the piece's uncompressed bytes
};

DeflatedPiece deflate_piece(const std::uint8_t* data, std::size_t size, std::string_view dictionary,
                            bool last) {
    z_stream stream{};
    if (deflateInit2(&stream, DEFLATE_LEVEL, Z_DEFLATED, RAW_DEFLATE_WINDOW_BITS, DEFLATE_MEMORY_LEVEL,
                     Z_FILTERED) != Z_OK) {
        throw std::runtime_error("cannot encode the image: zlib could not start");
    }
    struct End {
        z_stream* stream;
        ~End() { deflateEnd(stream); }
    } end{&stream};
    if (!dictionary.empty() &&
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                             static_cast<uInt>(dictionary.size())) != Z_OK) {
        throw std::runtime_error("cannot encode the image: zlib refused the dictionary");
    }
    DeflatedPiece piece;
    piece.adler = adler32_z(adler32(0L, Z_NULL, 0), data, size);
    // Room for incompressible data plus the flush marker; grown should zlib still need more.
    piece.bytes.resize(deflateBound(&stream, static_cast<uLong>(size)) + 64);
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    std::size_t written = 0;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        if (written == piece.bytes.size()) {
            piece.bytes.resize(piece.bytes.size() * 2);
        }
        stream.next_out = piece.bytes.data() + written;
        stream.avail_out = static_cast<uInt>(std::min<std::size_t>(piece.bytes.size() - written, UINT_MAX));
        const uInt room = stream.avail_out;
        const int result = deflate(&stream, flush);
        written += room - stream.avail_out;
        if (result == Z_STREAM_END ||
            (!last && result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0)) {
            break;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) {
            throw std::runtime_error("cannot encode the image: zlib failed");
        }
    }
    piece.bytes.resize(written);
    return piece;
}

}  // namespace

void encode_png(const Photo& photo, const PngByteSink& sink, const PngEncoding& encoding) {
    if (photo.empty()) {
        throw std::invalid_argument("cannot encode an empty photo");
    }
    const int width = photo.width();
    const int height = photo.height();
    const std::size_t row_bytes = static_cast<std::size_t>(width) * CHANNELS;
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
    const int band_rows =
        static_cast<int>(std::min<long long>(static_cast<long long>(rows_per_piece) * threads, height));

    sink(bytes_of(SIGNATURE.data(), SIGNATURE.size()));
    const auto w = big_endian(static_cast<std::uint32_t>(width));
    const auto h = big_endian(static_cast<std::uint32_t>(height));
    // 8 bits per channel, RGBA (colour type 6), deflate, adaptive filtering, no interlacing.
    const std::array<char, 5> format = {8, 6, 0, 0, 0};
    write_chunk(sink, "IHDR", {{w.data(), w.size()}, {h.data(), h.size()}, {format.data(), format.size()}});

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

        run_in_parallel(pieces, [&](std::size_t index) {
            const auto [top, bottom] = piece_rows(index);
            RowFilter filter(row_bytes);
            std::vector<std::uint8_t> current(row_bytes);
            std::vector<std::uint8_t> previous(row_bytes);
            const int first_row = band_top + top;
            if (first_row > 0) {
                to_rgba(photo.row(first_row - 1), width, previous.data());
            }
            for (int y = first_row; y < band_top + bottom; ++y) {
                to_rgba(photo.row(y), width, current.data());
                filter.filter(current.data(), y > 0 ? previous.data() : nullptr,
                              band.data() + static_cast<std::size_t>(y - band_top) * filtered_row);
                current.swap(previous);
            }
        });

        const bool last_band = band_top + rows == height;
        std::vector<DeflatedPiece> deflated(pieces);
        run_in_parallel(pieces, [&](std::size_t index) {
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
            deflated[index] =
                deflate_piece(band.data() + begin, size, bytes_of(dictionary.data(), dictionary.size()),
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
