#pragma once
// The one text setter for labels, buttons, check boxes, switches, entry fields and radio buttons:
// a message key becomes the display text of the owning application's language. No code sets the
// text of these widget kinds around it (a test of the source tree checks this).
// Everything here runs on the UI thread.

#include <string>

class QWidget;

namespace lumivane {

// Sets the text of a label (QLabel), a button, check box, switch or radio button (QAbstractButton) or
// an entry field (QLineEdit), translated by the application found from the widget. Throws
// std::invalid_argument for any other kind of widget.
void set_widget_text(QWidget* widget, const std::string& text);
// Sets the placeholder text of an entry field, translated; throws std::invalid_argument for any
// other kind of widget.
void set_widget_placeholder(QWidget* widget, const std::string& text);
// The untranslated setter, for code that must set a text as it is.
void _vrel_original_configure(QWidget* widget, const std::string& text);

// Start-up step 12 (after the dialog hooks): from now on the setter translates. A second call
// changes nothing, so every text gets exactly one translation step.
void _install_widget_translation_hooks();

}  // namespace lumivane
