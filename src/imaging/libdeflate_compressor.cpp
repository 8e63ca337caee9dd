/*
 * Ties a libdeflate compressor to a unique_ptr, so that the library's own function releases it.
 */
#include "imaging/libdeflate_compressor.h"

#include <libdeflate.h>

#include <new>

namespace lumivane {

void LibdeflateCompressorFree::operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
}

LibdeflateCompressor make_libdeflate_compressor(int level) {
    LibdeflateCompressor compressor(libdeflate_alloc_compressor(level));
    // Null also comes back for a level that libdeflate does not support.
    if (!compressor) {
        throw std::bad_alloc();
    }
    return compressor;
}

}  // namespace lumivane
