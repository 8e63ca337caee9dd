#pragma once
// Where the help button leads: the help page of each interface language, as a file beside the
// executable or a web address, and how a target becomes something a browser can open.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace lumivane {

using HelpTable = std::array<std::pair<std::string_view, std::string_view>, 5>;

// The help page of each language; a relative path is taken from the executable's directory.
inline constexpr HelpTable VREL_HELP_URL = {{
    {"DE", "de.html"},
    {"EN", "en.html"},
    {"ES", "es.html"},
    {"FR", "fr.html"},
    {"IT", "it.html"},
}};

// Fixed German in every interface language, followed by a line break and the path.
inline constexpr std::string_view HELP_FILE_NOT_FOUND_TEXT = "Die lokale Hilfedatei wurde nicht gefunden:";

// The table's target for the language, else the EN target, without surrounding blanks; empty when
// neither has one.
std::string help_target_for(std::string_view language, const HelpTable& table = VREL_HELP_URL);

// True for targets that start with "http://" or "https://", in any letter case.
bool is_web_address(std::string_view target);

// A file target made absolute (relative to base_directory) with links resolved. Throws
// LumivaneError with HELP_FILE_NOT_FOUND_TEXT, a line break and the path when no regular file is there.
std::filesystem::path resolve_help_file(std::string_view target, const std::filesystem::path& base_directory);

}  // namespace lumivane
