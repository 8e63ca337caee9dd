/*
 * Settles on one two-letter language code. The Windows user-interface language comes first, its
 * numeric identifier looked up in a table. When that yields nothing, a locale name, from the
 * process or else from its environment, is cut to its prefix and compared with the known codes.
 * Detection ends in one of the five codes on either path, so its caller has no empty result to
 * handle.
 */
#include "shell/system_language.h"

#include <array>
#include <clocale>
#include <cstdlib>
#include <utility>

#include "base/utf8_text.h"
#include "platform/best_effort.h"
#include "platform/native_windows.h"

namespace lumivane {

namespace {

constexpr std::uint16_t PRIMARY_LANGUAGE_MASK = 1023;
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 5> WINDOWS_PRIMARY_LANGUAGES = {{
    {7, "DE"},
    {9, "EN"},
    {10, "ES"},
    {12, "FR"},
    {16, "IT"},
}};
constexpr std::array<std::string_view, 5> SYSTEM_LANGUAGE_CODES = {"DE", "EN", "ES", "FR", "IT"};
constexpr std::string_view FALLBACK_LANGUAGE = "EN";

bool is_known_code(std::string_view code) {
    for (std::string_view known : SYSTEM_LANGUAGE_CODES) {
        if (code == known) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> language_code_for_windows_language(std::uint16_t language_id) {
    // The bits above the low ten hold the regional variant: 0x0407 and 0x0C07 both leave 7, so
    // both give "DE".
    const std::uint16_t primary = language_id & PRIMARY_LANGUAGE_MASK;
    for (const auto& [number, code] : WINDOWS_PRIMARY_LANGUAGES) {
        if (number == primary) {
            return std::string(code);
        }
    }
    return std::nullopt;
}

std::string language_prefix_of_locale(std::string_view locale_name) {
    // Without a separator, find returns npos and substr keeps the whole text, so "C" stays "C" and
    // "pt-BR" gives "PT".
    std::string_view part = locale_name.substr(0, locale_name.find('_'));
    part = part.substr(0, part.find('-'));
    return to_upper_ascii(part);
}

std::string current_locale_name() {
    // A null second argument only queries the locale; nothing is changed.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::string name = current != nullptr ? current : "";
    const bool adopted = !name.empty() && name != "C" && name != "POSIX" && !name.starts_with("C.");
    if (adopted) {
        return name;
    }
    // The order is the precedence of POSIX, LC_ALL overriding the others; an empty variable counts
    // as unset.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
            return value;
        }
    }
    return name;
}

std::optional<std::string> windows_ui_language_code() {
    // A failing query gives no language; the locale decides.
    if (auto language = best_effort([] { return native_windows().user_default_ui_language(); })) {
        // A language outside the table also gives nothing, so detect_system_language goes on to
        // the locale just as after a failed query.
        return language_code_for_windows_language(*language);
    }
    return std::nullopt;
}

std::string detect_system_language() {
    if (auto code = windows_ui_language_code()) {
        return *code;
    }
    const std::string prefix = language_prefix_of_locale(current_locale_name());
    return is_known_code(prefix) ? prefix : std::string(FALLBACK_LANGUAGE);
}

}  // namespace lumivane
