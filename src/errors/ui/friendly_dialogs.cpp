/*
 * Connects error dialogs and the large-photo question to the message builders, which work without
 * widgets. The entry points start from the owner object, derive its language and pass it on
 * together with a callable that loads the initial language. Exceptions from building a friendly
 * message or asking the question end here, so neither can stop the dialog or the opening of a
 * photo.
 */
#include "errors/ui/friendly_dialogs.h"

#include <QWidget>

#include "errors/large_image.h"
#include "i18n/catalogs.h"
#include "i18n/ui/dialog_service.h"
#include "i18n/ui/translating_application.h"

namespace lumivane {

std::string _vrel_owner_language(const QObject* owner) {
    try {
        if (const auto* app = _application_from_parent(owner)) {
            return app->current_application_language();
        }
    } catch (...) {
        // The application's language comes through a virtual call that builds a string and may
        // throw; then the initial language is asked instead.
    }
    return {};
}

FriendlyMessageContext _vrel_friendly_context(const QObject* owner) {
    // The catalogs go in by address: a language switch assigns to the same object, so the pointer
    // stays valid.
    return FriendlyMessageContext{
        .owner_language = _vrel_owner_language(owner),
        .initial_language = [] { return _load_application_language(); },
        .catalogs = &LANGUAGE_CATALOGS,
        .last_error = _vrel_last_error_target(),
    };
}

std::optional<std::string> _vrel_friendly_message(const QObject* owner, std::string_view title,
                                                  std::string_view message) {
    try {
        // The context is built inside the try because finding the last-error target may throw as
        // well.
        return _vrel_friendly_message(title, message, _vrel_friendly_context(owner));
    } catch (...) {
        // Best-effort: the dialog then shows its own message.
        return std::nullopt;
    }
}

ErrorMessageFilter friendly_message_filter() {
    // Captures nothing, so the filter can be kept for any length of time; the owner arrives with
    // each call.
    return [](const QObject* owner, std::string_view title, std::string_view message) {
        return _vrel_friendly_message(owner, title, message);
    };
}

const VrelErrorTexts& _vrel_error_texts(const QObject* owner) {
    return _vrel_error_texts(_vrel_owner_language(owner), [] { return _load_application_language(); });
}

bool _vrel_confirm_large_image(QWidget* window, std::int64_t width, std::int64_t height) {
    try {
        const auto question = _vrel_large_image_question(width, height, _vrel_owner_language(window),
                                                         [] { return _load_application_language(); });
        if (!question) {
            return true;
        }
        return ask_yes_no(window, question->title, question->text);
    } catch (...) {
        // Best-effort: the photo opens without asking.
        return true;
    }
}

}  // namespace lumivane
