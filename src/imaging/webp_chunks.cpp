/*
 * Edits the encoder's WebP output at chunk level, without decoding the picture. Both functions
 * walk the chunks behind the 12-byte RIFF header, copy the ones to keep into a new buffer, and
 * then correct what depends on the selection: the flags in the VP8X chunk and the RIFF size. The
 * size comes last, because it is taken from the finished buffer. Input that lacks the expected
 * header or has a chunk running past its end throws std::runtime_error.
 */
#include "imaging/webp_chunks.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace lumivane {

namespace {

// Assembled by shifts, so the machine's own byte order does not matter: 10 27 00 00 gives 0x2710,
// which is 10000.
std::uint32_t read_le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void append_le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

}  // namespace

// This libvips writes an EXIF chunk into WebP even when told to strip metadata: the chunks EXIF,
// XMP and ICCP are dropped here, and a file left with nothing but its bitstream becomes a plain
// simple-format WebP.
std::vector<std::uint8_t> strip_webp_metadata(const std::vector<std::uint8_t>& file) {
    constexpr std::size_t RIFF_HEADER = 12;
    constexpr std::size_t CHUNK_HEADER = 8;
    constexpr std::uint8_t METADATA_FLAGS = 0x20 | 0x08 | 0x04;  // ICC profile, EXIF, XMP
    // The length is tested first, so the comparisons stay inside the buffer.
    if (file.size() < RIFF_HEADER || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WEBP", 4) != 0) {
        throw std::runtime_error("the WebP encoder gave no WebP file");
    }
    struct Chunk {
        std::string name;
        std::size_t offset;
        std::size_t size;  // header, payload and padding
    };
    std::vector<Chunk> kept;
    for (std::size_t at = RIFF_HEADER; at + CHUNK_HEADER <= file.size();) {
        const std::uint32_t payload = read_le32(file.data() + at + 4);
        // The stored length leaves out the padding byte after an odd payload: a payload of 5
        // occupies 8 + 5 + 1 = 14 bytes. Without it the walk would lose step with the chunks.
        const std::size_t size = CHUNK_HEADER + payload + (payload % 2);
        if (at + size > file.size()) {
            throw std::runtime_error("the WebP encoder gave a damaged file");
        }
        std::string name(reinterpret_cast<const char*>(file.data() + at), 4);
        if (name != "EXIF" && name != "XMP " && name != "ICCP") {
            kept.push_back({std::move(name), at, size});
        }
        at += size;
    }
    std::vector<std::uint8_t> out(file.begin(), file.begin() + RIFF_HEADER);
    const bool extended = !kept.empty() && kept.front().name == "VP8X";
    // Two chunks left means VP8X and one more. Flags of 0x08 leave 0 after masking, so VP8X can
    // go; 0x18 leaves 0x10, a feature besides metadata, so the extended form stays.
    const bool bitstream_only =
        extended && kept.size() == 2 && (file[kept.front().offset + CHUNK_HEADER] & ~METADATA_FLAGS) == 0;
    // Starting at 1 skips the VP8X chunk.
    for (std::size_t i = bitstream_only ? 1 : 0; i < kept.size(); ++i) {
        const auto begin = file.begin() + static_cast<std::ptrdiff_t>(kept[i].offset);
        out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(kept[i].size));
        if (i == 0 && extended) {
            // VP8X has just been copied right behind the RIFF header, so its flags byte is at 12 +
            // 8 = 20. Flags left set would announce chunks that are gone.
            out[RIFF_HEADER + CHUNK_HEADER] &= static_cast<std::uint8_t>(~METADATA_FLAGS);
        }
    }
    std::vector<std::uint8_t> riff_size;
    // RIFF counts the bytes after its name and size fields, hence the 8 taken off.
    append_le32(riff_size, static_cast<std::uint32_t>(out.size() - 8));
    std::copy(riff_size.begin(), riff_size.end(), out.begin() + 4);
    return out;
}

// The same for WebP's EXIF chunk, which the library writes into the extended format with the
// metadata; a file without one gets it at its end.
std::vector<std::uint8_t> webp_with_exif_block(const std::vector<std::uint8_t>& file,
                                               const std::vector<std::uint8_t>& exif) {
    constexpr std::size_t RIFF_HEADER = 12;
    constexpr std::size_t CHUNK_HEADER = 8;
    constexpr std::uint8_t EXIF_FLAG = 0x08;
    // The flag that announces EXIF lives in VP8X, so a simple-format file cannot be extended here.
    if (file.size() < RIFF_HEADER + CHUNK_HEADER || std::memcmp(file.data() + RIFF_HEADER, "VP8X", 4) != 0) {
        throw std::runtime_error("the WebP encoder gave no extended WebP file");
    }
    std::vector<std::uint8_t> out(file.begin(), file.begin() + RIFF_HEADER);
    const auto append_exif = [&] {
        out.insert(out.end(), {'E', 'X', 'I', 'F'});
        // The unpadded length is stored; the zero byte for an odd block is added after it and not
        // counted.
        append_le32(out, static_cast<std::uint32_t>(exif.size()));
        out.insert(out.end(), exif.begin(), exif.end());
        if (exif.size() % 2 != 0) {
            out.push_back(0);
        }
    };
    bool written = false;
    for (std::size_t at = RIFF_HEADER; at + CHUNK_HEADER <= file.size();) {
        const std::uint32_t payload = read_le32(file.data() + at + 4);
        const std::size_t size = CHUNK_HEADER + payload + (payload % 2);
        if (at + size > file.size()) {
            throw std::runtime_error("the WebP encoder gave a damaged file");
        }
        // The new block takes the old one's place, so the order of the chunks is kept.
        if (std::memcmp(file.data() + at, "EXIF", 4) == 0) {
            append_exif();
            written = true;
        } else {
            const auto begin = file.begin() + static_cast<std::ptrdiff_t>(at);
            out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(size));
        }
        at += size;
    }
    if (!written) {
        append_exif();
    }
    // Needed when the chunk was added at the end, and without effect when the flag was already
    // set.
    out[RIFF_HEADER + CHUNK_HEADER] |= EXIF_FLAG;
    std::vector<std::uint8_t> riff_size;
    append_le32(riff_size, static_cast<std::uint32_t>(out.size() - 8));
    std::copy(riff_size.begin(), riff_size.end(), out.begin() + 4);
    return out;
}

}  // namespace lumivane
