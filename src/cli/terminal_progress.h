#pragma once
// The progress line of the headless tool.

#include <cstdint>
#include <string>
#include <string_view>

namespace lumivane {

// "NAME: tile 3 of 12, 25 %, elapsed 0:12, remaining 0:36" (hours shown when needed).
std::string progress_line(std::string_view name, std::int64_t done, std::int64_t total,
                          double elapsed_seconds);

// Seconds as M:SS, or H:MM:SS from an hour on.
std::string clock_text(double seconds);

}  // namespace lumivane
