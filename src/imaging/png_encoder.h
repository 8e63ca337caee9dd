#pragma once
// The PNG encoder of saved results: RGBA of the photo's depth (8 or 16 bits per channel), the alpha
// fully opaque, with only the metadata it is given.
//
// Each row gets the PNG filter whose trial compression is smallest (png_row_filter.h). The filtered
// rows are cut into pieces that several threads deflate at once, each piece by the method that suits
// its bytes (deflate_piece.h), and joined into the one zlib stream that PNG requires. The bytes go
// to the sink band by band as they are made, so a large photo's file never sits in memory whole.
//
// May be called on any thread; it starts and joins its own worker threads before it returns.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "imaging/photo.h"

namespace lumivane {

// Receives the encoded file's bytes in order; may throw, which ends the encoding.
using PngByteSink = std::function<void(std::string_view bytes)>;

struct PngEncoding {
    // Threads that filter and deflate at once; 0: one per processor core.
    unsigned threads = 0;
    // Filtered bytes one thread deflates at a time; smaller pieces cost a little size (each starts
    // a new deflate block), larger ones hold more memory.
    std::size_t piece_bytes = std::size_t{2} << 20;
};

// Metadata written before the pixels; each part is left out when empty.
struct PngMetadata {
    std::span<const std::uint8_t> icc_profile;  // an iCCP chunk (compressed here)
    std::span<const std::uint8_t> exif;         // an eXIf chunk: TIFF data, without "Exif\0\0"
    std::span<const std::uint8_t> xmp;          // an iTXt chunk with the keyword "XML:com.adobe.xmp"
};

// Writes the photo as a PNG file to the sink. Throws std::invalid_argument for an empty photo and
// std::runtime_error when zlib fails; std::bad_alloc and the sink's failures pass through.
void encode_png(const Photo& photo, const PngByteSink& sink, const PngEncoding& encoding = {},
                const PngMetadata& metadata = {});

}  // namespace lumivane
