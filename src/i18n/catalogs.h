#pragma once
// The language catalogs: loading the catalog file, the completeness check and the fallback fill.
// Includes the translation and initial-language operations, which every user of the catalogs needs.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "base/lumivane_error.h"
#include "i18n/application_language.h"
#include "i18n/language_keys.h"
#include "i18n/translation.h"

namespace lumivane {

// The process-wide catalogs: an object with exactly the five codes in SUPPORTED_LANGUAGES order,
// each an object from message key to display text (a string) in catalog order. Read and replaced
// only on the UI thread after start-up; readers look it up at the moment of use.
extern nlohmann::ordered_json LANGUAGE_CATALOGS;

// The failure of the completeness check; its text is the completeness report.
class IncompleteLanguageCatalogs : public LumivaneError {
  public:
    using LumivaneError::LumivaneError;
};

inline constexpr std::string_view LANGUAGE_WARNING_PREFIX = "Sprachwarnung: ";

// Five catalogs read from the given file; five empty ones for a file that is absent, unreadable,
// not UTF-8, starts with a byte-order mark, is not JSON or has the wrong shape. Never fails.
nlohmann::ordered_json load_language_catalogs_from(const std::filesystem::path& file);
// The same for the catalog file beside the executable (_languages_path).
nlohmann::ordered_json _load_language_catalogs();

// The completeness report of the given catalogs, or empty text when every required key is present
// with a non-blank text in every catalog.
std::string language_completeness_report(const nlohmann::ordered_json& catalogs);
// Fails with IncompleteLanguageCatalogs when LANGUAGE_CATALOGS is incomplete.
void _validate_language_catalogs();
// Adds every absent required key at the end of its catalog, with the key as its text.
void fill_missing_language_keys(nlohmann::ordered_json& catalogs);

// Start-up: loads LANGUAGE_CATALOGS, writes the language warning to the standard error stream when
// they are incomplete, then fills the gaps. Runs once, before any window exists.
void load_language_catalogs_at_startup();

// A language switch: LANGUAGE_CATALOGS is read again from the catalog file, without check and fill.
void reload_language_catalogs();

}  // namespace lumivane
