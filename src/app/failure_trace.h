#pragma once
// The failure trace: "Traceback (most recent call last):", the chain of contexts that led to the
// failure (the start-up stage or callback), and a last line with the failure's type and message.
// The startup log beside the executable holds the most recent one.

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// Formats the trace of a failure; contexts are listed oldest first. Ends with a line break.
std::string format_failure_trace(const std::exception_ptr& failure, const std::vector<std::string>& contexts);

// Replaces the startup log ("startup_error.log" in the runtime base directory) with the trace.
// Returns the log's path, or nothing when it could not be written.
std::optional<std::filesystem::path> _write_startup_log(const std::string& trace);

// Writes text and a line break to the standard error stream and flushes it (dropped when there is none).
void write_to_standard_error(const std::string& text);

}  // namespace lumivane
