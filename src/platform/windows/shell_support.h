#pragma once
// Windows-only queries of the application shell's start-up: the executable's path and the wide
// command line. Compiled on Windows only; each returns nothing on failure.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumivane::windows {

// GetModuleFileNameW of the running executable.
std::optional<std::filesystem::path> executable_file_path();
// The process's arguments after the program name, as UTF-8 (CommandLineToArgvW of GetCommandLineW).
std::optional<std::vector<std::string>> command_line_arguments();

}  // namespace lumivane::windows
