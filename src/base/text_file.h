#pragma once
// Whole text files: UTF-8 without a byte-order mark, written through the one atomic writer.

#include <filesystem>
#include <string>
#include <string_view>

namespace lumivane {

enum class LineBreaks {
    CrLf,    // every line feed written as CR LF, on every system
    System,  // CR LF on Windows, a line feed elsewhere
};

// The text with its line feeds written as `breaks` asks.
std::string with_line_breaks(std::string_view text, LineBreaks breaks);

// Replaces the whole file with the text, its line feeds written as `breaks` asks. Throws as
// replace_file_atomically.
void write_text_file(const std::filesystem::path& path, std::string_view text, LineBreaks breaks);

}  // namespace lumivane
