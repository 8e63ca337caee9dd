// The help button: the help page of the interface language in a new browser tab.

#include <QDesktopServices>
#include <QMainWindow>
#include <QUrl>
#include <exception>
#include <string>

#include "base/utf8_text.h"
#include "i18n/interface_language.h"
#include "i18n/ui/dialog_service.h"
#include "shell/paths.h"
#include "workspace/help_target.h"
#include "workspace/ui/object_remover_panel.h"

namespace lumivane {

namespace {

// Strict parsing refuses a malformed address instead of repairing it. The resulting invalid URL
// makes openUrl return false, which the caller reports.
bool open_with_desktop_browser(const std::string& address) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

}  // namespace

// Each failure ends in one dialog: no target for the language, an exception on the way to the
// browser, or a launcher that returns false.
void ObjectRemoverPanel::open_help_page() {
    const std::string target = help_target_for(language_.code());
    if (target.empty()) {
        show_error(main_window(), language_.text("help_not_configured_title"),
                   language_.text("help_not_configured_message"));
        return;
    }

    // Declared outside the try block because the last dialog needs it. A web target is shown as it
    // stands, a local one as its plain path and not as the file URI that is launched.
    std::string named_target;
    bool started = false;
    try {
        std::string address;
        if (is_web_address(target)) {
            named_target = target;
            address = target;
        } else {
            const auto path = resolve_help_file(target, RUNTIME_BASE_DIRECTORY);
            named_target = path_to_utf8(path);
            address =
                QUrl::fromLocalFile(QString::fromStdU16String(path.u16string())).toString().toStdString();
        }
        // An unset launcher is an empty std::function, and calling it would throw, hence the test.
        started = browser_launcher_ ? browser_launcher_(address) : open_with_desktop_browser(address);
    } catch (const std::exception& error) {
        show_error(main_window(), language_.text("help_open_failed_title"),
                   language_.text("help_open_failed_message", {{"error", error.what()}}));
        return;
    }
    if (!started) {
        show_error(main_window(), language_.text("help_open_failed_title"),
                   language_.text("help_target_open_failed_message", {{"target", named_target}}));
    }
}

}  // namespace lumivane
