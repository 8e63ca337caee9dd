#pragma once
// The least size of a PNG file, from its header alone: a file far shorter than its pixels need is
// damaged (cut short, or made to claim a size it does not hold), and is refused before anything is
// decoded or allocated.

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumivane {

// The fewest bytes a PNG file whose first bytes are `start` (at least its signature and header
// chunk) can have: its filtered rows at the best ratio that deflate reaches. Nothing when `start`
// is no PNG header.
std::optional<std::uint64_t> png_least_file_bytes(std::string_view start);

}  // namespace lumivane
