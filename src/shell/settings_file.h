#pragma once
// Reading the program's small one-value files (last folder, language preference); they are written
// with replace_file_atomically.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace lumivane {

// The most a settings file is read: far more than its one value takes (two letters, a folder path of
// at most a few thousand bytes), and a huge or damaged file costs no memory and no time at start-up.
inline constexpr std::size_t SETTINGS_FILE_MAX_BYTES = 32 * 1024;

// The whole content of a regular file as bytes; nothing when it is absent, not a regular file, larger
// than max_bytes (when given; only that much and one byte more are read) or cannot be read. Never
// throws.
std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::optional<std::size_t> max_bytes = std::nullopt);

// A settings file: read_regular_file with SETTINGS_FILE_MAX_BYTES.
std::optional<std::string> read_settings_file(const std::filesystem::path& path);

}  // namespace lumivane
