#pragma once
// The one way the program opens dialogs. Every call goes through the translation layer, which
// turns message keys into display texts of the owner's language and replaces the message of an
// error dialog by a friendly one where that applies; the layer then hands the call to a backend:
// Qt's dialogs in the program (the system's file dialogs on Windows), a scripted fake in the tests.

#include <QColor>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QObject;
class QWidget;

namespace lumivane {

enum class MessageDialog {
    ShowError,
    ShowWarning,
    ShowInformation,
    AskYesNo,
    AskOkCancel,
    AskRetryCancel,
    AskQuestion
};

// The answer of a message dialog: true for yes / OK / retry, false otherwise (show dialogs give true).
using DialogAnswer = bool;

struct FileType {
    std::string label;     // e.g. "PNG image"
    std::string patterns;  // blank-separated, e.g. "*.png" or "*.jpg *.jpeg"
};

struct FileDialogRequest {
    std::string title;
    std::vector<FileType> file_types;
    std::optional<std::filesystem::path> initial_directory;
    std::string initial_file;
    std::string default_extension;
};

class DialogBackend {
  public:
    virtual ~DialogBackend() = default;
    virtual DialogAnswer message(MessageDialog kind, QWidget* parent, const std::string& title,
                                 const std::string& message) = 0;
    virtual std::optional<std::filesystem::path> open_file(QWidget* parent,
                                                           const FileDialogRequest& request) = 0;
    virtual std::vector<std::filesystem::path> open_files(QWidget* parent,
                                                          const FileDialogRequest& request) = 0;
    virtual std::optional<std::filesystem::path> save_as(QWidget* parent,
                                                         const FileDialogRequest& request) = 0;
    virtual std::optional<std::filesystem::path> choose_folder(QWidget* parent,
                                                               const FileDialogRequest& request) = 0;
    virtual std::optional<QColor> choose_colour(QWidget* parent, const std::string& title,
                                                QColor initial) = 0;
};

// The installed dialog layer (translating, over the current backend); the bare backend until
// _install_dialog_translation_hooks has run. Called on the UI thread.
DialogBackend& dialogs();

// Replaces the backend under the translation layer (tests install their scripted fake) and hands
// back the one it replaces.
std::unique_ptr<DialogBackend> set_dialog_backend(std::unique_ptr<DialogBackend> backend);

// What may replace the message of an error dialog owned by `owner`: the friendly message, or
// nothing to keep the message. `title` is the title as the caller passed it, `message` the
// translated message. Must not throw.
using ErrorMessageFilter = std::function<std::optional<std::string>(
    const QObject* owner, std::string_view title, std::string_view message)>;

// Puts the translation layer in place over the backend, with the filter through which the friendly
// message replaces error texts (the error reporting sits above this layer and hands it in). A second
// call changes nothing, so every dialog gets exactly one translation step.
void _install_dialog_translation_hooks(ErrorMessageFilter friendly_message);

// A dialog text translated by the application found from the parent: a message key of the current
// catalog becomes its display text; any other text, and every text without an application, comes
// back unchanged.
std::string _translate_dialog_value(const QObject* parent, const std::string& value);

// Short forms of the message dialogs, all through dialogs().
void show_error(QWidget* parent, const std::string& title, const std::string& message);
void show_warning(QWidget* parent, const std::string& title, const std::string& message);
bool ask_yes_no(QWidget* parent, const std::string& title, const std::string& message);

// An error dialog straight to the backend, past the translation layer: for the report of a failure
// before the main window exists, whose texts are already in the user's language and describe the
// failure, so no friendly message may replace them.
void show_error_untranslated(QWidget* parent, const std::string& title, const std::string& message);

}  // namespace lumivane
