/*
 * Opens message, file and colour dialogs through two stacked implementations of one interface.
 * Callers get the outer one from dialogs(); it translates texts, may swap the message of an error,
 * and then asks for the current backend on each call, so a backend replaced later takes effect at
 * once. Backend and layer are function-local statics, and one flag decides whether dialogs()
 * returns the layer or the bare backend. The translation itself comes from the application found
 * by climbing from the parent widget.
 */
#include "i18n/ui/dialog_service.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "base/utf8_text.h"
#include "i18n/ui/translating_application.h"

namespace lumivane {

namespace {

// On Windows the system's file and colour dialogs speak the system's language, as everywhere on
// that system. Elsewhere a desktop's dialog would follow the desktop's language rather than the
// program's, so Qt's own dialogs are used, which follow the chosen language.
#ifdef _WIN32
constexpr bool USE_SYSTEM_FILE_DIALOGS = true;
#else
constexpr bool USE_SYSTEM_FILE_DIALOGS = false;
#endif

QFileDialog::Options file_dialog_options() {
    return USE_SYSTEM_FILE_DIALOGS ? QFileDialog::Options() : QFileDialog::DontUseNativeDialog;
}

QColorDialog::ColorDialogOptions colour_dialog_options() {
    return USE_SYSTEM_FILE_DIALOGS ? QColorDialog::ColorDialogOptions() : QColorDialog::DontUseNativeDialog;
}

// Qt's dialogs, modal to the parent: the system's file dialogs on Windows, Qt's own elsewhere.
class NativeDialogBackend : public DialogBackend {
  public:
    // Each question kind compares the result with its one affirmative button, so any other way of
    // closing the box counts as false. The show kinds have nothing to decide and return true once
    // the box is closed.
    DialogAnswer message(MessageDialog kind, QWidget* parent, const std::string& title,
                         const std::string& message) override {
        const auto t = QString::fromStdString(title);
        const auto m = QString::fromStdString(message);
        switch (kind) {
            case MessageDialog::ShowError:
                QMessageBox::critical(parent, t, m);
                return true;
            case MessageDialog::ShowWarning:
                QMessageBox::warning(parent, t, m);
                return true;
            case MessageDialog::ShowInformation:
                QMessageBox::information(parent, t, m);
                return true;
            case MessageDialog::AskYesNo:
            case MessageDialog::AskQuestion:
                return QMessageBox::question(parent, t, m, QMessageBox::Yes | QMessageBox::No) ==
                       QMessageBox::Yes;
            case MessageDialog::AskOkCancel:
                return QMessageBox::question(parent, t, m, QMessageBox::Ok | QMessageBox::Cancel) ==
                       QMessageBox::Ok;
            case MessageDialog::AskRetryCancel:
                return QMessageBox::warning(parent, t, m, QMessageBox::Retry | QMessageBox::Cancel) ==
                       QMessageBox::Retry;
        }
        // Every enumerator returns inside the switch, so this is reached only by a value outside
        // the enumeration; it keeps the function from ending without a result.
        return false;
    }

    std::optional<std::filesystem::path> open_file(QWidget* parent,
                                                   const FileDialogRequest& request) override {
        const auto chosen = QFileDialog::getOpenFileName(parent, QString::fromStdString(request.title),
                                                         start_directory(request), filters(request), nullptr,
                                                         file_dialog_options());
        return as_path(chosen);
    }

    std::vector<std::filesystem::path> open_files(QWidget* parent,
                                                  const FileDialogRequest& request) override {
        std::vector<std::filesystem::path> paths;
        // A cancelled dialog yields an empty list, so here cancelling shows as an empty vector and
        // not as an absent value.
        for (const auto& chosen : QFileDialog::getOpenFileNames(parent, QString::fromStdString(request.title),
                                                                start_directory(request), filters(request),
                                                                nullptr, file_dialog_options())) {
            paths.push_back(path_from_utf8(chosen.toStdString()));
        }
        return paths;
    }

    std::optional<std::filesystem::path> save_as(QWidget* parent, const FileDialogRequest& request) override {
        auto start = start_directory(request);
        // Folder and name are joined so that the dialog opens in the folder with the name filled
        // in: "/home/a" and "b.png" give "/home/a/b.png". Without a folder the name stands alone,
        // as a leading "/" would point to the root.
        if (!request.initial_file.empty()) {
            start = start.isEmpty() ? QString::fromStdString(request.initial_file)
                                    : start + "/" + QString::fromStdString(request.initial_file);
        }
        // An instance rather than getSaveFileName: only it appends the default extension to a bare name.
        QFileDialog dialog(parent, QString::fromStdString(request.title), start, filters(request));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOptions(file_dialog_options());
        auto suffix = QString::fromStdString(request.default_extension);
        // The extension may come with or without its dot: ".png" and "png" both end as "png". A
        // lone "." becomes empty and then sets no suffix.
        if (suffix.startsWith('.')) {
            suffix.remove(0, 1);
        }
        if (!suffix.isEmpty()) {
            dialog.setDefaultSuffix(suffix);
        }
        // The list is tested for emptiness before constFirst, which requires at least one element.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return as_path(dialog.selectedFiles().constFirst());
    }

    std::optional<std::filesystem::path> choose_folder(QWidget* parent,
                                                       const FileDialogRequest& request) override {
        // Passing options replaces Qt's default for this call, which is ShowDirsOnly, so that flag
        // has to be named again beside the platform's choice.
        return as_path(QFileDialog::getExistingDirectory(parent, QString::fromStdString(request.title),
                                                         start_directory(request),
                                                         QFileDialog::ShowDirsOnly | file_dialog_options()));
    }

    std::optional<QColor> choose_colour(QWidget* parent, const std::string& title, QColor initial) override {
        const auto colour =
            QColorDialog::getColor(initial, parent, QString::fromStdString(title), colour_dialog_options());
        // Qt reports a cancelled colour dialog as an invalid colour.
        if (!colour.isValid()) {
            return std::nullopt;
        }
        return colour;
    }

  private:
    static QString start_directory(const FileDialogRequest& request) {
        return request.initial_directory ? QString::fromStdString(path_to_utf8(*request.initial_directory))
                                         : QString();
    }
    // Builds Qt's filter string, with ";;" between entries: "PNG image" with "*.png" and "JPEG
    // image" with "*.jpg *.jpeg" become "PNG image (*.png);;JPEG image (*.jpg *.jpeg)". No file
    // types give an empty string, which means no filter.
    static QString filters(const FileDialogRequest& request) {
        QStringList parts;
        for (const auto& type : request.file_types) {
            parts << QString::fromStdString(type.label + " (" + type.patterns + ")");
        }
        return parts.join(";;");
    }
    // Qt's file dialogs return an empty string when the user cancels; this turns it into an absent
    // value, so callers never see an empty path.
    static std::optional<std::filesystem::path> as_path(const QString& chosen) {
        if (chosen.isEmpty()) {
            return std::nullopt;
        }
        return path_from_utf8(chosen.toStdString());
    }
};

// Hands out the owning pointer itself by reference, so that set_dialog_backend can swap the object
// in place. The Qt backend is created on the first call, even when that call comes from installing
// a replacement.
std::unique_ptr<DialogBackend>& backend() {
    static std::unique_ptr<DialogBackend> installed = std::make_unique<NativeDialogBackend>();
    return installed;
}

// The translation layer: translates the texts, lets the friendly message replace an error
// dialog's message, and hands the call on to whatever backend is installed at that moment.
class TranslatingDialogLayer : public DialogBackend {
  public:
    DialogAnswer message(MessageDialog kind, QWidget* parent, const std::string& title,
                         const std::string& message) override {
        const std::string shown_title = _translate_dialog_value(parent, title);
        std::string shown_message = _translate_dialog_value(parent, message);
        // Only errors pass through the filter. An empty std::function would throw when called,
        // hence the test before the call; an absent result keeps the translated message.
        if (kind == MessageDialog::ShowError) {
            // Judged on the title as the caller passed it and on the translated message.
            if (auto friendly =
                    friendly_message_ ? friendly_message_(parent, title, shown_message) : std::nullopt) {
                shown_message = std::move(*friendly);
            }
        }
        return backend()->message(kind, parent, shown_title, shown_message);
    }

    void set_friendly_message(ErrorMessageFilter filter) { friendly_message_ = std::move(filter); }

    std::optional<std::filesystem::path> open_file(QWidget* parent,
                                                   const FileDialogRequest& request) override {
        return backend()->open_file(parent, translated(parent, request));
    }

    std::vector<std::filesystem::path> open_files(QWidget* parent,
                                                  const FileDialogRequest& request) override {
        return backend()->open_files(parent, translated(parent, request));
    }

    std::optional<std::filesystem::path> save_as(QWidget* parent, const FileDialogRequest& request) override {
        return backend()->save_as(parent, translated(parent, request));
    }

    std::optional<std::filesystem::path> choose_folder(QWidget* parent,
                                                       const FileDialogRequest& request) override {
        return backend()->choose_folder(parent, translated(parent, request));
    }

    std::optional<QColor> choose_colour(QWidget* parent, const std::string& title, QColor initial) override {
        return backend()->choose_colour(parent, _translate_dialog_value(parent, title), initial);
    }

  private:
    // Only the title: file-type labels, folder, file name and extension pass as the caller gave them.
    static FileDialogRequest translated(QWidget* parent, FileDialogRequest request) {
        // The request arrives by value, so the title is changed in a copy and the caller's request
        // keeps its message key. Reusing that request after a language change therefore translates
        // afresh.
        request.title = _translate_dialog_value(parent, request.title);
        return request;
    }

    ErrorMessageFilter friendly_message_;
};

// The install marker: set once the layer is in place, so it never wraps itself.
bool _vrel_language_hook = false;

TranslatingDialogLayer& layer() {
    static TranslatingDialogLayer installed;
    return installed;
}

}  // namespace

// The reference should be used at once and not stored: before the hook is installed it points at
// the bare backend, which set_dialog_backend can take out and whose new owner may destroy it.
DialogBackend& dialogs() {
    if (_vrel_language_hook) {
        return layer();
    }
    return *backend();
}

std::unique_ptr<DialogBackend> set_dialog_backend(std::unique_ptr<DialogBackend> new_backend) {
    // The old backend is moved out before the assignment, which would otherwise destroy it.
    // Ownership goes to the caller, who can put it back later with a second call. The new pointer
    // must not be null, since dialogs are opened through it without a test.
    auto previous = std::move(backend());
    backend() = std::move(new_backend);
    return previous;
}

void _install_dialog_translation_hooks(ErrorMessageFilter friendly_message) {
    if (_vrel_language_hook) {
        return;
    }
    // The filter is stored before the flag is set, so dialogs() does not hand out the layer while
    // its filter is still missing. A later call returns above and leaves the first filter in
    // force.
    layer().set_friendly_message(std::move(friendly_message));
    _vrel_language_hook = true;
}

std::string _translate_dialog_value(const QObject* parent, const std::string& value) {
    // A null parent ends the search at once, so a dialog without an owner shows its texts as they
    // were passed.
    if (const auto* app = _application_from_parent(parent)) {
        return app->translate(value);
    }
    return value;
}

void show_error(QWidget* parent, const std::string& title, const std::string& message) {
    dialogs().message(MessageDialog::ShowError, parent, title, message);
}

void show_warning(QWidget* parent, const std::string& title, const std::string& message) {
    dialogs().message(MessageDialog::ShowWarning, parent, title, message);
}

void show_error_untranslated(QWidget* parent, const std::string& title, const std::string& message) {
    // Going to backend() directly skips both the title's translation and the friendly message
    // filter, whether or not the hook is installed.
    backend()->message(MessageDialog::ShowError, parent, title, message);
}

bool ask_yes_no(QWidget* parent, const std::string& title, const std::string& message) {
    return dialogs().message(MessageDialog::AskYesNo, parent, title, message);
}

}  // namespace lumivane
