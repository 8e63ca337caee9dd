#pragma once
// One piece of a deflate stream that is compressed in pieces at once and then joined.
//
// Every piece but the last ends on a byte boundary without ending the stream (as zlib's sync flush
// leaves it), so the pieces written one after the other form one raw deflate stream. Each piece is
// compressed by whichever of two methods suits its bytes better; see choose_deflate_method.
//
// The functions keep no state: any thread may call them, for different pieces at once.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lumivane {

enum class DeflateMethod {
    // libdeflate's lazy match search at its default depth, without a dictionary: images whose
    // filtered rows repeat shrink most with it, and it is faster than zlib's equivalent.
    MatchSearch,
    // zlib at a short search with its strategy for filtered data, which codes short matches as
    // literals, primed with the bytes before the piece: on noise, matches are few, and its Huffman
    // codes then pack the literals better at a fraction of the time.
    FilteredZlib,
};

struct DeflatedPiece {
    std::vector<std::uint8_t> bytes;  // raw deflate data, no zlib header or trailer
    std::uint32_t adler = 1;          // Adler-32 of the piece's uncompressed bytes
};

// Compresses a sample from the middle of the piece both ways and returns the method whose output
// was smaller.
DeflateMethod choose_deflate_method(std::span<const std::uint8_t> piece);

// Compresses one piece. history is what comes before it in the stream (only its last 32 KiB count;
// FilteredZlib uses them). last: the piece ends the stream. Throws std::runtime_error when a
// compression library fails; std::bad_alloc passes through.
DeflatedPiece deflate_piece(DeflateMethod method, std::span<const std::uint8_t> piece,
                            std::span<const std::uint8_t> history, bool last);

}  // namespace lumivane
