#pragma once
// The built-in friendly error texts in the five languages. They do not come from the catalog file,
// so a damaged catalog can never hide an error message.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace lumivane {

// The five texts of one language. {path}, {mp}, {w} and {h} are filled by name.
struct VrelErrorTexts {
    std::string_view memory;       // the body when a message reports a lack of memory
    std::string_view generic;      // the body in every other case
    std::string_view details;      // the pointer to the last-error file: {path}
    std::string_view large_title;  // title of the large-photo question
    std::string_view large_text;   // the large-photo question: {mp}, {w}, {h}
};

// Language code -> texts, in the order of the supported languages.
extern const std::array<std::pair<std::string_view, VrelErrorTexts>, 5> VREL_ERROR_TEXTS;

// The language the error texts fall back to for an unknown code or any failure.
inline constexpr std::string_view VREL_ERROR_TEXTS_FALLBACK_LANGUAGE = "EN";

// The texts of a language code, compared after upper-casing; an unknown code gives the EN texts.
const VrelErrorTexts& _vrel_error_texts_for_language(std::string_view language);

// Gives the initial language when no owner names one (in the program: _load_application_language).
using InitialLanguageSource = std::function<std::string()>;

// The texts for a dialog's owner. `owner_language` is the current language of the application
// found from the owner window (empty when there is no owner, no application or no language yet);
// when it is empty the initial language is asked instead. Never fails: any failure gives EN.
// Called on the UI thread.
const VrelErrorTexts& _vrel_error_texts(std::string_view owner_language,
                                        const InitialLanguageSource& initial_language);

}  // namespace lumivane
