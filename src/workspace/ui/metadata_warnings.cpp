/*
 * Joins the warnings into one bulleted text and passes it to a single dialog, or returns early
 * when there are none.
 */
#include "workspace/ui/metadata_warnings.h"

#include "i18n/interface_language.h"
#include "i18n/ui/dialog_service.h"

namespace lumivane {

void show_metadata_warnings(QWidget* parent, const InterfaceLanguage& language, std::string_view message_key,
                            const std::vector<std::string>& warnings) {
    if (warnings.empty()) {
        return;
    }
    std::string lines;
    for (const std::string& warning : warnings) {
        // The break goes before every bullet but the first: "A" and "B" become "• A\n• B".
        lines += (lines.empty() ? "• " : "\n• ") + warning;
    }
    show_warning(parent, language.text("metadata_warning_title"),
                 language.text(message_key, {{"warnings", lines}}));
}

}  // namespace lumivane
