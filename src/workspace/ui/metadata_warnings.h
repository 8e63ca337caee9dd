#pragma once
// Telling the user what of a photo's metadata was left out: a damaged colour profile when the photo
// was opened, what a saved file could not hold. One warning dialog, through the dialog service, after
// the opening or the save is complete: the status line holds one short sentence and the next step
// rewrites it, while this loss concerns the file the user keeps. Nothing is shown when nothing was
// left out, so that the ordinary photo never meets it.
//
// UI thread only.

#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace lumivane {

class InterfaceLanguage;

// Shows the warning titled `metadata_warning_title` with the message of `message_key`, whose
// {warnings} placeholder receives the sentences, one line each; nothing for no sentences.
void show_metadata_warnings(QWidget* parent, const InterfaceLanguage& language, std::string_view message_key,
                            const std::vector<std::string>& warnings);

}  // namespace lumivane
