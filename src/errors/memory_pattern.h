#pragma once
// Recognising technical messages: a lack of memory, and a whole error report.

#include <string_view>

namespace lumivane {

// The memory pattern as a regular expression, matched without regard to letter case anywhere in a
// message. `_vrel_reports_memory_shortage` implements exactly this expression without a regex engine,
// so that very long messages cost linear time and no recursion.
inline constexpr std::string_view VREL_MEMORY_PATTERN =
    "unable to allocate|memoryerror|bad[_ ]alloc|out of memory|not enough memory|insufficient memory|"
    "failed to allocate|error allocating|cannot allocate|e_outofmemory|887a0005|887a0006|"
    "decompression bomb|exceeds limit of \\d+ pixels";

// The header line of a technical error report, matched with exact letter case.
inline constexpr std::string_view VREL_ERROR_REPORT_MARKER = "Traceback (most recent call last)";

// True when the memory pattern occurs anywhere in the message, ignoring letter case.
bool _vrel_reports_memory_shortage(std::string_view message);

// True when the message holds a technical error report.
bool _vrel_holds_error_report(std::string_view message);

}  // namespace lumivane
