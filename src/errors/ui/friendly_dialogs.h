#pragma once
// The window side of the friendly error messages: the language of an error dialog follows the
// application that owns it, and the large-photo question goes through the dialog layer.
// Everything here runs on the UI thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors/friendly_message.h"
#include "i18n/ui/dialog_service.h"

class QObject;
class QWidget;

namespace lumivane {

// current_language of the application found from the owner; empty when there is no owner, no
// application or no language yet. Never fails.
std::string _vrel_owner_language(const QObject* owner);

// What the friendly message of a dialog owned by `owner` depends on: the owner's language (else the
// initial language), the loaded catalogs and the program's last-error file.
FriendlyMessageContext _vrel_friendly_context(const QObject* owner);

// The friendly text that replaces the message of an error dialog owned by `owner`, or nothing.
// `title` is the title as the caller passed it, `message` the message after translation. Writes the
// last-error file when it answers. Never fails.
std::optional<std::string> _vrel_friendly_message(const QObject* owner, std::string_view title,
                                                  std::string_view message);

// The filter through which the dialog layer lets the friendly message above replace error texts.
ErrorMessageFilter friendly_message_filter();

// The error texts in the language of the owner's application (else the initial language).
const VrelErrorTexts& _vrel_error_texts(const QObject* owner);

// Asks before a photo of more than 50,000,000 pixels is decoded: a yes/no question owned by the
// window, in its application's language. True to go on: on yes, for a photo that is not too large,
// and on any failure of its own (the photo then opens without asking).
bool _vrel_confirm_large_image(QWidget* window, std::int64_t width, std::int64_t height);

}  // namespace lumivane
