#pragma once
// libdeflate's compressor as an owned object. A compressor keeps its match finder's tables between
// calls, so each thread needs its own.

#include <memory>

struct libdeflate_compressor;  // libdeflate's own, opaque

namespace lumivane {

struct LibdeflateCompressorFree {
    void operator()(libdeflate_compressor* compressor) const;
};

using LibdeflateCompressor = std::unique_ptr<libdeflate_compressor, LibdeflateCompressorFree>;

// level: 1 (fastest) to 12 (smallest). Throws std::bad_alloc when the tables cannot be allocated.
LibdeflateCompressor make_libdeflate_compressor(int level);

}  // namespace lumivane
