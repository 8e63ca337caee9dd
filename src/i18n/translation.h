#pragma once
// Message keys to display texts and back, over LANGUAGE_CATALOGS. The application object calls these
// with its current language; all run on the UI thread (and on the main thread during start-up).

#include <string>
#include <string_view>

#include "base/lumivane_error.h"
#include "i18n/text_fields.h"

namespace lumivane {

// A display text whose placeholders cannot be filled with the fields the program supplies.
class TextFillError : public LumivaneError {
  public:
    using LumivaneError::LumivaneError;
};

// The display text of the key in the language's catalog, exactly as stored (even when blank); the
// key itself when the catalog lacks it; the empty key unchanged. When fields are given, the text's
// {name} placeholders are filled by name ("{{" and "}}" stand for literal braces); a placeholder
// the fields do not supply throws TextFillError. Without fields the text is returned as it stands.
std::string translate_text(std::string_view language, std::string_view key, const TextFields& fields = {});

// Fills the {name} placeholders of a display text; throws TextFillError for an unknown placeholder.
std::string fill_placeholders(std::string_view text, const TextFields& fields);

// The catalog text of the key in the language, or the fallback when the key is absent, trimmed of
// white space at both ends.
std::string language_setting(std::string_view language, std::string_view key, std::string_view fallback = {});

// The application name and title of the language joined by one blank, trimmed; "PROGRAMM" when
// both are empty.
std::string compose_app_title(std::string_view language);

// The key of the first entry, over the catalogs in language order and each catalog in its order,
// whose display text equals the text exactly; the text unchanged when none does.
std::string canonical_text(std::string_view text);

}  // namespace lumivane
