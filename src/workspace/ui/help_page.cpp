// The help button: the help page of the interface language in a new browser tab.

#include <QDesktopServices>
#include <QMainWindow>
#include <QUrl>
#include <exception>
#include <string>

#include "i18n/ui/dialog_service.h"
#include "shell/paths.h"
#include "workspace/help_target.h"
#include "workspace/ui/object_remover_panel.h"

namespace lumivane {

namespace {

bool open_with_desktop_browser(const std::string& address) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

std::string utf8_of(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

void ObjectRemoverPanel::open_help_page() {
    const std::string target = help_target_for(current_language);
    if (target.empty()) {
        show_error(main_window(), _tr("help_not_configured_title"), _tr("help_not_configured_message"));
        return;
    }

    std::string named_target;
    bool started = false;
    try {
        std::string address;
        if (is_web_address(target)) {
            named_target = target;
            address = target;
        } else {
            const auto path = resolve_help_file(target, RUNTIME_BASE_DIRECTORY);
            named_target = utf8_of(path);
            address =
                QUrl::fromLocalFile(QString::fromStdU16String(path.u16string())).toString().toStdString();
        }
        started = _browser_launcher ? _browser_launcher(address) : open_with_desktop_browser(address);
    } catch (const std::exception& error) {
        show_error(main_window(), _tr("help_open_failed_title"),
                   _tr("help_open_failed_message", {{"error", error.what()}}));
        return;
    }
    if (!started) {
        show_error(main_window(), _tr("help_open_failed_title"),
                   _tr("help_target_open_failed_message", {{"target", named_target}}));
    }
}

}  // namespace lumivane
