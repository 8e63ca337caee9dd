#pragma once
// Windows-only queries used by the application shell: the Pictures known folder, the executable's
// path, the user-interface language and the command line. Compiled on Windows only; each returns
// nothing on failure.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumivane::windows {

// SHGetKnownFolderPath(FOLDERID_Pictures, 0, current user); nothing on failure or an empty path.
std::optional<std::filesystem::path> known_pictures_folder();
// GetModuleFileNameW of the running executable.
std::optional<std::filesystem::path> executable_file_path();
// GetUserDefaultUILanguage.
std::optional<std::uint16_t> user_default_ui_language();
// The process's arguments after the program name, as UTF-8 (CommandLineToArgvW of GetCommandLineW).
std::optional<std::vector<std::string>> command_line_arguments();

}  // namespace lumivane::windows
