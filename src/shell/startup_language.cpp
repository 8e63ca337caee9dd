/*
 * Picks the splash language from the option or, when that is empty, from the system, and falls
 * back to English for a code without a splash text.
 */
#include "shell/startup_language.h"

#include "shell/system_language.h"

namespace lumivane {

const std::map<std::string, std::string> _STARTUP_AI_TEXTS = {
    {"DE", "Loading..."}, {"EN", "Loading..."}, {"ES", "Loading..."},
    {"FR", "Loading..."}, {"IT", "Loading..."},
};

namespace {
constexpr const char* STARTUP_FALLBACK_LANGUAGE = "EN";
}

std::string _startup_language(std::string_view language_option) {
    std::string code(language_option);
    if (code.empty()) {
        code = detect_system_language();
    }
    // Codes match exactly, so "de" gives "EN".
    return _STARTUP_AI_TEXTS.contains(code) ? code : STARTUP_FALLBACK_LANGUAGE;
}

}  // namespace lumivane
