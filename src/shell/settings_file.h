#pragma once
// Reading and replacing the program's small one-value files (last folder, language preference).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// The whole content of a regular file as bytes; nothing when it is absent, not a regular file or
// cannot be read. Never throws.
std::optional<std::string> read_regular_file(const std::filesystem::path& path);

// Replaces the whole content of a file: the bytes go to a temporary file beside it, which then
// takes the file's place, so a failed write leaves the earlier content intact.
// Throws std::filesystem::filesystem_error on failure.
void write_file_replacing(const std::filesystem::path& path, std::string_view bytes);

}  // namespace lumivane
