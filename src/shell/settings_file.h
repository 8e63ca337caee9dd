#pragma once
// Reading the program's small one-value files (last folder, language preference); they are written
// with replace_file_atomically.

#include <filesystem>
#include <optional>
#include <string>

namespace lumivane {

// The whole content of a regular file as bytes; nothing when it is absent, not a regular file or
// cannot be read. Never throws.
std::optional<std::string> read_regular_file(const std::filesystem::path& path);

}  // namespace lumivane
