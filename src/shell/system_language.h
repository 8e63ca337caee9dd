#pragma once
// The language the system suggests: the Windows user-interface language, else the locale's name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// Maps a Windows language identifier to a language code by its primary language (the low ten
// bits): 7 DE, 9 EN, 10 ES, 12 FR, 16 IT; nothing for any other language.
std::optional<std::string> language_code_for_windows_language(std::uint16_t language_id);

// The part of a locale name before the first "_", then before the first "-", in upper case
// ("de_DE.UTF-8" gives "DE"). Not necessarily a supported code.
std::string language_prefix_of_locale(std::string_view locale_name);

// The name of the process's current locale. While the process still runs in the "C" locale or one
// of its UTF-8 forms (the user's locale not adopted, or not installed), the name the environment
// designates (LC_ALL, LC_CTYPE, LANG).
// Empty when there is none.
std::string current_locale_name();

// The code of the Windows user-interface language when it is one of the five; nothing off Windows
// or when the query fails.
std::optional<std::string> windows_ui_language_code();

// The Windows user-interface language, else the locale's language prefix when it is one of the
// five codes, else "EN".
std::string detect_system_language();

}  // namespace lumivane
