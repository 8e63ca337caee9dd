#pragma once
// The language of the splash window, chosen before the catalogs and the settings are read.

#include <map>
#include <string>
#include <string_view>

namespace lumivane {

// The splash text of each language code; also the list of languages the splash may take.
extern const std::map<std::string, std::string> _STARTUP_AI_TEXTS;

// language_option (the --language option; empty when not given), else the Windows user-interface
// language, else the locale's language, when that is a key of _STARTUP_AI_TEXTS; otherwise "EN".
// Runs on the main thread at start-up.
std::string _startup_language(std::string_view language_option);

}  // namespace lumivane
