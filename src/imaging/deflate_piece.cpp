#include "imaging/deflate_piece.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>

#include "imaging/libdeflate_compressor.h"

namespace lumivane {

namespace {

constexpr std::size_t WINDOW_BYTES = 32768;   // how far back deflate may reach
constexpr int RAW_DEFLATE_WINDOW_BITS = -15;  // no zlib header or trailer: the pieces are joined
constexpr int MATCH_SEARCH_LEVEL = 6;         // libdeflate's default: its lazy search
constexpr int FILTERED_ZLIB_LEVEL = 4;        // zlib's shortest search that still honours its strategy
constexpr int ZLIB_MEMORY_LEVEL = 9;
constexpr std::size_t SAMPLE_BYTES = std::size_t{64} << 10;
// An empty stored block, not the last, with the bits before its length already on a byte boundary:
// what a sync flush appends so that the next piece starts on a fresh byte.
constexpr std::array<std::uint8_t, 4> EMPTY_STORED_BLOCK_LENGTHS = {0x00, 0x00, 0xff, 0xff};

std::uint32_t adler_of(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(adler32_z(adler32(0L, Z_NULL, 0), bytes.data(), bytes.size()));
}

// The whole piece as one complete raw deflate stream, its last block marked final.
std::vector<std::uint8_t> libdeflate_stream(std::span<const std::uint8_t> data) {
    const LibdeflateCompressor compressor = make_libdeflate_compressor(MATCH_SEARCH_LEVEL);
    std::vector<std::uint8_t> bytes(libdeflate_deflate_compress_bound(compressor.get(), data.size()));
    const std::size_t size =
        libdeflate_deflate_compress(compressor.get(), data.data(), data.size(), bytes.data(), bytes.size());
    if (size == 0) {
        throw std::runtime_error("cannot encode the image: libdeflate failed");
    }
    bytes.resize(size);
    return bytes;
}

// Owns a zlib stream: begun by the given call (inflateInit2 or deflateInit2 on the stream), ended
// by End.
template <auto End>
class ZlibStream {
  public:
    template <typename Begin>
    explicit ZlibStream(Begin begin) {
        if (begin(stream_) != Z_OK) {
            throw std::runtime_error("cannot encode the image: zlib could not start");
        }
    }
    ~ZlibStream() { End(&stream_); }
    ZlibStream(const ZlibStream&) = delete;
    ZlibStream& operator=(const ZlibStream&) = delete;
    z_stream& stream() { return stream_; }

  private:
    z_stream stream_{};
};

struct FinalBlock {
    std::size_t start_bit = 0;  // where its header, and so its final-block bit, begins
    std::size_t end_bit = 0;    // where the stream's data ends
};

// Walks a complete raw deflate stream block by block (zlib stops after each block's end code and
// tells how many bits of the bytes it took are still unread).
FinalBlock find_final_block(std::span<const std::uint8_t> stream_bytes) {
    ZlibStream<inflateEnd> inflater(
        [](z_stream& stream) { return inflateInit2(&stream, RAW_DEFLATE_WINDOW_BITS); });
    z_stream& stream = inflater.stream();
    std::vector<std::uint8_t> scratch(std::size_t{64} << 10);
    stream.next_in = const_cast<Bytef*>(stream_bytes.data());
    stream.avail_in = static_cast<uInt>(stream_bytes.size());
    constexpr int UNREAD_BITS = 63;
    constexpr int IN_LAST_BLOCK = 64;
    constexpr int AT_BLOCK_END = 128;
    FinalBlock block;
    for (;;) {
        stream.next_out = scratch.data();
        stream.avail_out = static_cast<uInt>(scratch.size());
        const int result = inflate(&stream, Z_BLOCK);
        if (result != Z_OK) {
            throw std::runtime_error("cannot encode the image: a compressed piece does not read back");
        }
        if ((stream.data_type & AT_BLOCK_END) != 0) {
            const std::size_t bit = static_cast<std::size_t>(stream.total_in) * CHAR_BIT -
                                    static_cast<std::size_t>(stream.data_type & UNREAD_BITS);
            if ((stream.data_type & IN_LAST_BLOCK) != 0) {
                block.end_bit = bit;
                return block;
            }
            block.start_bit = bit;
        }
    }
}

// A piece of its own complete stream, made to continue: the final bit of its last block cleared,
// and an empty stored block after its end brings the next piece to a byte boundary.
void make_continuable(std::vector<std::uint8_t>& bytes) {
    const FinalBlock block = find_final_block(bytes);
    bytes[block.start_bit / CHAR_BIT] &= static_cast<std::uint8_t>(~(1U << (block.start_bit % CHAR_BIT)));
    // The stored block's 3 header bits (not final, type 0) are zero, as is the padding after them.
    constexpr std::size_t STORED_HEADER_BITS = 3;
    bytes.resize((block.end_bit + STORED_HEADER_BITS + CHAR_BIT - 1) / CHAR_BIT);
    if (block.end_bit % CHAR_BIT != 0) {
        bytes[block.end_bit / CHAR_BIT] &= static_cast<std::uint8_t>((1U << (block.end_bit % CHAR_BIT)) - 1);
    }
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>((block.end_bit + CHAR_BIT - 1) / CHAR_BIT),
              bytes.end(), std::uint8_t{0});
    bytes.insert(bytes.end(), EMPTY_STORED_BLOCK_LENGTHS.begin(), EMPTY_STORED_BLOCK_LENGTHS.end());
}

// flush: Z_SYNC_FLUSH ends the piece on a byte boundary, Z_FINISH ends the stream.
std::vector<std::uint8_t> zlib_piece(std::span<const std::uint8_t> data,
                                     std::span<const std::uint8_t> history, int flush) {
    ZlibStream<deflateEnd> deflater([](z_stream& stream) {
        return deflateInit2(&stream, FILTERED_ZLIB_LEVEL, Z_DEFLATED, RAW_DEFLATE_WINDOW_BITS,
                            ZLIB_MEMORY_LEVEL, Z_FILTERED);
    });
    z_stream& stream = deflater.stream();
    const auto dictionary = history.last(std::min(history.size(), WINDOW_BYTES));
    if (!dictionary.empty() &&
        deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK) {
        throw std::runtime_error("cannot encode the image: zlib refused the dictionary");
    }
    // Room for incompressible data plus the flush marker; grown should zlib still need more.
    std::vector<std::uint8_t> bytes(deflateBound(&stream, static_cast<uLong>(data.size())) + 64);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    std::size_t written = 0;
    for (;;) {
        if (written == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        stream.next_out = bytes.data() + written;
        stream.avail_out = static_cast<uInt>(std::min<std::size_t>(bytes.size() - written, UINT_MAX));
        const uInt room = stream.avail_out;
        const int result = deflate(&stream, flush);
        written += room - stream.avail_out;
        if (result == Z_STREAM_END ||
            (flush != Z_FINISH && result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0)) {
            break;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) {
            throw std::runtime_error("cannot encode the image: zlib failed");
        }
    }
    bytes.resize(written);
    return bytes;
}

}  // namespace

DeflateMethod choose_deflate_method(std::span<const std::uint8_t> piece) {
    const std::size_t size = std::min(piece.size(), SAMPLE_BYTES);
    const auto sample = piece.subspan((piece.size() - size) / 2, size);
    return libdeflate_stream(sample).size() < zlib_piece(sample, {}, Z_FINISH).size()
               ? DeflateMethod::MatchSearch
               : DeflateMethod::FilteredZlib;
}

DeflatedPiece deflate_piece(DeflateMethod method, std::span<const std::uint8_t> piece,
                            std::span<const std::uint8_t> history, bool last) {
    DeflatedPiece deflated;
    deflated.adler = adler_of(piece);
    if (method == DeflateMethod::FilteredZlib) {
        deflated.bytes = zlib_piece(piece, history, last ? Z_FINISH : Z_SYNC_FLUSH);
    } else {
        deflated.bytes = libdeflate_stream(piece);
        if (!last) {
            make_continuable(deflated.bytes);
        }
    }
    return deflated;
}

}  // namespace lumivane
