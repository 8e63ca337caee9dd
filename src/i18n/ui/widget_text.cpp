/*
 * Writes texts to labels, buttons and entry fields, sending them through the owning application's
 * translation once the hook flag is set. Both translating setters share one lookup and one failure
 * path; the raw setter picks the call by widget type.
 */
#include "i18n/ui/widget_text.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <stdexcept>

#include "i18n/ui/translating_application.h"

namespace lumivane {

namespace {

// The install marker of the widget-text hook.
bool _vrel_language_hook = false;

std::string translated(const QWidget* widget, const std::string& text) {
    if (!_vrel_language_hook) {
        return text;
    }
    const auto* app = _application_from_parent(widget);
    return app != nullptr ? app->translate(text) : text;
}

[[noreturn]] void not_a_text_widget(const QWidget* widget) {
    // A null widget also ends up here, because qobject_cast turns null into null, so it must be
    // tested before its class name is read.
    const char* kind = widget != nullptr ? widget->metaObject()->className() : "no widget";
    throw std::invalid_argument(std::string("no text setter for ") + kind);
}

}  // namespace

void _vrel_original_configure(QWidget* widget, const std::string& text) {
    const auto value = QString::fromStdString(text);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    } else if (auto* entry = qobject_cast<QLineEdit*>(widget)) {
        entry->setText(value);
    } else {
        not_a_text_widget(widget);
    }
}

void set_widget_text(QWidget* widget, const std::string& text) {
    _vrel_original_configure(widget, translated(widget, text));
}

void set_widget_placeholder(QWidget* widget, const std::string& text) {
    auto* entry = qobject_cast<QLineEdit*>(widget);
    if (entry == nullptr) {
        not_a_text_widget(widget);
    }
    entry->setPlaceholderText(QString::fromStdString(translated(widget, text)));
}

void _install_widget_translation_hooks() {
    // This flag is separate from the one of the same name in dialog_service.cpp, as both sit in
    // unnamed namespaces.
    _vrel_language_hook = true;
}

}  // namespace lumivane
