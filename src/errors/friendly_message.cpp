/*
 * Runs three tests on a dialog's title and message and, when one of them holds, builds the
 * replacement body from the language's texts. Writing the last-error file is part of that, so a
 * call can have an effect on disk.
 */
#include "errors/friendly_message.h"

#include "base/utf8_text.h"
#include "errors/failure_titles.h"
#include "errors/memory_pattern.h"
#include "errors/text_fill.h"

namespace lumivane {
namespace {

constexpr std::string_view PARAGRAPH_BREAK = "\n\n";

}  // namespace

std::optional<std::string> _vrel_friendly_message(std::string_view title, std::string_view message,
                                                  const FriendlyMessageContext& context) {
    try {
        const bool memory = _vrel_reports_memory_shortage(message);
        const bool report = _vrel_holds_error_report(message);
        // Without catalogs an empty object stands in, so the title can still match as a key.
        const bool failure = context.catalogs != nullptr
                                 ? _vrel_title_is_failure(title, *context.catalogs)
                                 : _vrel_title_is_failure(title, nlohmann::ordered_json::object());
        if (!memory && !report && !failure) {
            return std::nullopt;
        }
        const VrelErrorTexts& texts = _vrel_error_texts(context.owner_language, context.initial_language);
        // A memory shortage outranks the other two reasons, so a failure title with such a message
        // still gets the memory text.
        std::string body(memory ? texts.memory : texts.generic);
        if (const auto path = _vrel_write_last_error(title, message, context.last_error)) {
            body.append(PARAGRAPH_BREAK);
            body.append(fill_error_text(texts.details, {{"path", path_to_utf8(*path)}}));
        }
        return body;
    } catch (...) {
        // Best-effort: the dialog then shows its own message.
        return std::nullopt;
    }
}

}  // namespace lumivane
