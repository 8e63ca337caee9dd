// The language flag bar and the language switch of the main window.

#include <QGridLayout>
#include <QPushButton>
#include <QWidget>
#include <filesystem>
#include <system_error>

#include "app/object_remover_app.h"
#include "base/atomic_file.h"
#include "base/utf8_text.h"
#include "i18n/catalogs.h"
#include "i18n/ui/dialog_service.h"
#include "i18n/ui/language_button_group.h"
#include "i18n/ui/language_flag_bar.h"
#include "i18n/ui/toolkit_translations.h"
#include "i18n/ui/widget_text.h"
#include "shell/paths.h"
#include "shell/ui/callback_guard.h"
#include "shell/ui/dark_theme.h"

namespace lumivane {

// Makes one entry for each supported language. The bar tests an entry for a null image before
// using it.
std::map<std::string, QImage> ObjectRemoverApp::_load_language_flag_images() {
    std::map<std::string, QImage> images;
    for (const std::string_view code : SUPPORTED_LANGUAGES) {
        images[std::string(code)] = load_flag_image(_flag_image_path(code));
    }
    return images;
}

QWidget* ObjectRemoverApp::_build_language_flag_bar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName("language_flag_bar");
    bar->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QGridLayout(bar);
    layout->setContentsMargins(FLAG_BUTTON_MARGIN, 0, FLAG_BUTTON_MARGIN, 0);
    layout->setHorizontalSpacing(2 * FLAG_BUTTON_MARGIN);
    layout->setVerticalSpacing(0);

    // The group records each button under its language code, so that a later language switch can
    // recolour the buttons without searching the windows.
    auto group = std::make_shared<LanguageButtonGroup>();
    int column = 0;
    for (const std::string_view code_view : SUPPORTED_LANGUAGES) {
        const std::string code(code_view);
        auto* button = new QPushButton(bar);
        button->setObjectName(QString::fromStdString("language_flag_" + code));
        button->setFixedSize(FLAG_BUTTON_SIZE);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(ui_font(FLAG_FONT_SIZE, true));
        button->setStyleSheet(flag_button_style(FLAG_OTHER_TEXT_COLOUR));
        const auto image = language_flag_images_.find(code);
        // A language whose image is absent or null still gets a working button, labelled with its
        // code instead of a flag.
        if (image != language_flag_images_.end() && !image->second.isNull()) {
            // The images are shared: every bar that uses one draws it at the bar's size.
            set_flag_display_size(image->second, FLAG_DISPLAY_SIZE);
            button->setIcon(flag_icon(image->second, FLAG_DISPLAY_SIZE));
            button->setIconSize(FLAG_DISPLAY_SIZE);
        } else {
            // A language code needs no translation.
            _vrel_original_configure(button, code);
        }
        // The code is captured by value because the loop variable is gone by the time of a click.
        // Passing the window as context ends the connection when the window is destroyed.
        QObject::connect(button, &QPushButton::clicked, this,
                         guarded("_select_language", [this, code] { _select_language(code); }));
        layout->addWidget(button, 0, column++, Qt::AlignRight | Qt::AlignVCenter);
        group->add(code, button);
    }
    // The group has to be in the list before the refresh, which gives the new buttons their
    // colours; until then each has the colour of a language that isn't selected.
    language_button_groups_.push_back(group);
    _refresh_language_buttons();
    return bar;
}

// Recolours the buttons of every remaining bar and rebuilds the list on the way. An entry whose
// button is gone reads as null, and a group with no button left isn't carried over: with two bars
// of which one was destroyed, the list shrinks from 2 to 1.
void ObjectRemoverApp::_refresh_language_buttons() {
    const std::string current = language_.code();
    std::vector<std::shared_ptr<LanguageButtonGroup>> live_groups;
    for (const auto& group : language_button_groups_) {
        bool live = false;
        for (const auto& entry : group->entries()) {
            if (entry.button.isNull()) {
                continue;
            }
            live = true;
            entry.button->setStyleSheet(flag_button_style(flag_text_colour(entry.code, current)));
        }
        if (live) {
            live_groups.push_back(group);
        }
    }
    language_button_groups_ = std::move(live_groups);
}

// Stores the code in upper case, so "de" is written as "DE". An unsupported code returns false
// before the disk is touched, while file errors leave as exceptions for the caller.
bool ObjectRemoverApp::_save_language_preference(const std::string& code) {
    const std::string upper = to_upper_ascii(code);
    if (!is_supported_language(upper)) {
        return false;
    }
    const std::filesystem::path file = _language_file_path();
    // The folder may not exist yet, and the file can't be written without it.
    std::filesystem::create_directories(file.parent_path());
    replace_file_atomically(file, upper);
    return true;
}

void ObjectRemoverApp::_select_language(const std::string& code) {
    const std::string upper = to_upper_ascii(code);
    if (!is_supported_language(upper)) {
        return;
    }
    try {
        // Saving comes before any change in memory, so a failure leaves the interface and the
        // stored choice in agreement. The return value can be ignored because the code was checked
        // above.
        _save_language_preference(upper);
    } catch (const std::system_error& failure) {
        // Shown in the language that is still current; nothing changes.
        show_error(this, _tr("language_save_failed_title"),
                   _tr("language_save_failed_message", {{"error", failure.what()}}));
        return;
    }
    // The new code is set first because the steps after it depend on it: the toolkit receives it,
    // and the windows are refreshed last, once the catalogs have been reloaded.
    language_.set_code(upper);
    apply_toolkit_language(language_.code());
    reload_language_catalogs();
    _apply_language_to_all_windows();
}

// Updates this window's title and its panel's controls; the flag refresh then reaches the bars of
// all registered groups. The panel must already exist.
void ObjectRemoverApp::_apply_language_to_all_windows() {
    setWindowTitle(QString::fromStdString(language_.app_title()));
    panel_->_translate_object_remover_controls();
    _refresh_language_buttons();
}

}  // namespace lumivane
