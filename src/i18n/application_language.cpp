#include "i18n/application_language.h"

#include "base/text_trim.h"
#include "base/utf8_text.h"
#include "i18n/language_keys.h"
#include "shell/paths.h"
#include "shell/settings_file.h"
#include "shell/system_language.h"

namespace lumivane {

std::filesystem::path _language_file_path() {
    return _language_preference_path();
}

std::string _load_application_language() {
    try {
        if (auto bytes = read_settings_file(_language_file_path()); bytes && is_valid_utf8(*bytes)) {
            const std::string code = to_upper_ascii(trim_whitespace(*bytes));
            if (is_supported_language(code)) {
                return code;
            }
        }
    } catch (const std::exception&) {
        // Building the preference file's path may throw (a settings folder that is no valid path on
        // Windows, a lack of memory); an unusable preference leaves the choice to detection.
    }
    return _detect_windows_language();
}

std::string _detect_windows_language() {
    return detect_system_language();
}

}  // namespace lumivane
