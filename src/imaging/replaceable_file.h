#pragma once
// Whether the user may replace an existing file: replacing by rename would get past a file the user
// may not write to, while opening it for writing would not.

#include <filesystem>
#include <optional>

namespace lumivane {

// The permissions of an existing regular file at the target, after checking that the user could
// open it for writing (throws std::runtime_error "cannot write \"<target>\": <reason>" otherwise);
// nothing when there is no such file.
std::optional<std::filesystem::perms> permissions_of_replaceable_file(const std::filesystem::path& target);

}  // namespace lumivane
