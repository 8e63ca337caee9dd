/*
 * Converts the line feeds in memory first, then hands the finished text to replace_file_atomically
 * in one call.
 */
#include "base/text_file.h"

#include "base/atomic_file.h"

namespace lumivane {

std::string with_line_breaks(std::string_view text, LineBreaks breaks) {
#ifndef _WIN32
    if (breaks == LineBreaks::System) {
        return std::string(text);
    }
#else
    (void)breaks;
#endif
    std::string out;
    // For 800 bytes this reserves 900, room for 100 added carriage returns; more just reallocate.
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

void write_text_file(const std::filesystem::path& path, std::string_view text, LineBreaks breaks) {
    replace_file_atomically(path, with_line_breaks(text, breaks));
}

}  // namespace lumivane
