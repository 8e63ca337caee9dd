#include "imaging/jpeg_data_check.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>  // jpeglib.h wants FILE and size_t declared first
#include <fstream>
#include <memory>
#include <stdexcept>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "base/utf8_text.h"

namespace lumivane {

namespace fs = std::filesystem;

namespace {

// The warnings that leave every pixel whole: the decoder reads past them as if they were not there.
constexpr std::array<int, 5> HARMLESS_WARNINGS = {
    JWRN_EXTRANEOUS_DATA,  // stray bytes before a marker, which some cameras write between segments
    JWRN_JFIF_MAJOR,       // a JFIF version this decoder does not know
    JWRN_ADOBE_XFORM,      // an Adobe colour transform code this decoder does not know
    JWRN_BOGUS_ICC,        // a malformed colour profile marker (the profile is judged on its own)
    JWRN_NOT_SEQUENTIAL,   // scan parameters that a sequential file should not carry, and that are ignored
};

constexpr std::size_t READ_BYTES = 64 * 1024;

// The decoder's messages: a fault ends the decoding at once, by a jump back to run_check.
struct CheckErrors {
    jpeg_error_mgr manager;  // first, so that the decoder's pointer to it leads back here
    std::jmp_buf exit;
    std::array<char, JMSG_LENGTH_MAX> fault;
};

// The file, read piece by piece, so that a photo of any size takes only this buffer.
struct FileSource {
    jpeg_source_mgr manager;  // first, as above
    std::ifstream* file;
    std::array<JOCTET, READ_BYTES> buffer;
};

CheckErrors& errors_of(j_common_ptr info) {
    return *reinterpret_cast<CheckErrors*>(info->err);
}

[[noreturn]] void stop_at_fault(j_common_ptr info) {
    CheckErrors& errors = errors_of(info);
    (*info->err->format_message)(info, errors.fault.data());
    std::longjmp(errors.exit, 1);
}

void judge_message(j_common_ptr info, int level) {
    if (level >= 0) {
        return;  // a trace message
    }
    ++info->err->num_warnings;
    if (std::ranges::find(HARMLESS_WARNINGS, info->err->msg_code) == HARMLESS_WARNINGS.end()) {
        stop_at_fault(info);
    }
}

FileSource& source_of(j_decompress_ptr info) {
    return *reinterpret_cast<FileSource*>(info->src);
}

void start_source(j_decompress_ptr) {}

boolean fill_source(j_decompress_ptr info) {
    FileSource& source = source_of(info);
    source.file->read(reinterpret_cast<char*>(source.buffer.data()),
                      static_cast<std::streamsize>(READ_BYTES));
    auto read = static_cast<std::size_t>(source.file->gcount());
    if (read == 0) {
        // The data ends before the decoder has what it needs: as the decoder's own sources do, it
        // hears a warning and then an end marker.
        info->err->msg_code = JWRN_JPEG_EOF;
        (*info->err->emit_message)(reinterpret_cast<j_common_ptr>(info), -1);
        source.buffer[0] = 0xFF;
        source.buffer[1] = JPEG_EOI;
        read = 2;
    }
    source.manager.next_input_byte = source.buffer.data();
    source.manager.bytes_in_buffer = read;
    return TRUE;
}

void skip_source(j_decompress_ptr info, long count) {
    FileSource& source = source_of(info);
    while (count > static_cast<long>(source.manager.bytes_in_buffer)) {
        count -= static_cast<long>(source.manager.bytes_in_buffer);
        fill_source(info);
    }
    if (count > 0) {
        source.manager.next_input_byte += count;
        source.manager.bytes_in_buffer -= static_cast<std::size_t>(count);
    }
}

void end_source(j_decompress_ptr) {}

// Everything the decoder works with; it needs no destructor, since the decoder may leave the
// functions below by a jump.
struct Check {
    jpeg_decompress_struct info;
    CheckErrors errors;
    FileSource source;
};

// The decoder's messages and its source, before the decoder is made.
void install_managers(Check& check) {
    check.info.err = jpeg_std_error(&check.errors.manager);
    check.errors.manager.error_exit = stop_at_fault;
    check.errors.manager.emit_message = judge_message;
    check.source.manager.init_source = start_source;
    check.source.manager.fill_input_buffer = fill_source;
    check.source.manager.skip_input_data = skip_source;
    check.source.manager.resync_to_restart = jpeg_resync_to_restart;
    check.source.manager.term_source = end_source;
    check.source.manager.next_input_byte = nullptr;
    check.source.manager.bytes_in_buffer = 0;
}

// True when the decoder met a fault. Nothing here has a destructor: the jump out of the decoder
// passes over this frame's objects.
bool run_check(Check& check) {
    jpeg_decompress_struct& info = check.info;
    install_managers(check);
    if (setjmp(check.errors.exit) != 0) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    jpeg_create_decompress(&info);
    info.src = &check.source.manager;
    jpeg_read_header(&info, TRUE);
    // Every coefficient is still decoded from the data at an eighth of the size; only the
    // transforms and the colour work shrink.
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, row, 1);
    }
    // The data must end with its end marker: zeros in place of the rest of a file (a copy that broke
    // off) decode as data, but leave no end marker behind them.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return false;
}

struct FrameHeader {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool arithmetic_coding = false;
};

// Reads the headers up to the first scan; false when they cannot be read whole. As run_check,
// nothing here has a destructor.
bool read_frame_header(Check& check, FrameHeader& frame) {
    jpeg_decompress_struct& info = check.info;
    install_managers(check);
    if (setjmp(check.errors.exit) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.src = &check.source.manager;
    jpeg_read_header(&info, TRUE);
    frame.width = info.image_width;
    frame.height = info.image_height;
    frame.arithmetic_coding = info.arith_code != FALSE;
    jpeg_destroy_decompress(&info);
    return true;
}

std::unique_ptr<Check> check_of(std::ifstream& file, const fs::path& path) {
    if (!file) {
        throw std::runtime_error("cannot open " + quoted_path(path));
    }
    auto check = std::make_unique<Check>();
    check->source.file = &file;
    return check;
}

}  // namespace

std::optional<std::string> jpeg_data_fault(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::unique_ptr<Check> check = check_of(file, path);
    if (run_check(*check)) {
        return std::string(check->errors.fault.data());
    }
    return std::nullopt;
}

std::optional<std::uint64_t> jpeg_least_file_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::unique_ptr<Check> check = check_of(file, path);
    FrameHeader frame;
    if (!read_frame_header(*check, frame) || frame.arithmetic_coding) {
        return std::nullopt;
    }
    // Huffman codes are at least one bit long, and every 8 x 8 block of the component at full
    // resolution has its DC difference coded: in a baseline scan, and in a progressive file's first
    // DC scan. (An arithmetic coder spends less than a bit on a block that it predicts well.)
    constexpr std::uint64_t BLOCK = 8;
    const std::uint64_t blocks = ((frame.width + BLOCK - 1) / BLOCK) * ((frame.height + BLOCK - 1) / BLOCK);
    return (blocks + 7) / 8;
}

}  // namespace lumivane
