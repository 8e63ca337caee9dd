#pragma once
// The language the program starts in when --language is not given.

#include <filesystem>
#include <string>

namespace lumivane {

// Settings directory / "lumivane.bin". The reader never creates the directory.
std::filesystem::path _language_file_path();

// The code in the language preference file (white space around it and lower case tolerated), else
// _detect_windows_language(). Never fails.
std::string _load_application_language();

// The Windows user-interface language, else the locale's language, when one of the five codes;
// otherwise "EN". Never fails.
std::string _detect_windows_language();

}  // namespace lumivane
