#pragma once
// Whether two paths name one file, however they are written.

#include <filesystem>

namespace lumivane {

// True when both exist and are the same file on disk (same device and file identity, so hard links,
// symbolic links and different spellings count); when either does not exist, true when their absolute,
// normalised forms are equal (case-insensitively on Windows). Any failure gives false; an empty path
// is never the same file.
bool refers_to_same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace lumivane
