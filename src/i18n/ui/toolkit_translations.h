#pragma once
// Qt's own texts in the application's language: the buttons of the message boxes (Yes, No, OK,
// Cancel) and the whole of Qt's file dialog come from Qt's translation catalog of that language
// (qtbase_<language>.qm). Everything here runs on the UI thread.

#include <filesystem>
#include <string_view>
#include <vector>

namespace lumivane {

// The folders searched for Qt's catalogs, in order: "translations" beside the executable (where a
// Windows installation ships them), then the folder of the Qt installation.
std::vector<std::filesystem::path> toolkit_translation_folders();

// Makes Qt's own texts speak the language (a code such as "DE"), replacing the catalog of the
// previous language; open dialogs follow at once. Without a catalog for the language Qt speaks its
// built-in English. Returns whether a catalog was found.
bool apply_toolkit_language(std::string_view language_code);

}  // namespace lumivane
