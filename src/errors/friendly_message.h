#pragma once
// Friendly error messages: the plain-language text that replaces a technical error message.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "errors/error_texts.h"
#include "errors/last_error_file.h"

namespace lumivane {

// What a friendly message depends on besides the dialog's title and message.
struct FriendlyMessageContext {
    // current_language of the application found from the dialog's owner window; empty when there is
    // no owner, no application or no language yet (then `initial_language` is asked).
    std::string owner_language;
    InitialLanguageSource initial_language;
    // The loaded catalogs (language code -> key -> display text), for the failure-title test.
    const nlohmann::ordered_json* catalogs = nullptr;
    LastErrorTarget last_error;
};

// Decides whether an error dialog shows a friendly text instead of its message, and returns that text:
// when the title is a failure title, the message reports a lack of memory or it holds a technical error
// report. The body is the memory text or the generic text in the owner's language, followed by a blank
// line and the pointer to the last-error file, which is written first with the title as context and the
// message as technical text (no pointer when the file could not be written). Nothing otherwise, and
// nothing on any failure of its own. `title` is the title as the caller passed it, `message` the
// message after translation. Called on the UI thread.
std::optional<std::string> _vrel_friendly_message(std::string_view title, std::string_view message,
                                                  const FriendlyMessageContext& context);

}  // namespace lumivane
