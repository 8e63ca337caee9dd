#pragma once
// Saving the result, as the save button asks for it: the target (the integrated output, or the save
// dialog that refuses the photo's own file), the write on the save job's thread while the window
// shows that it is saving, the outcome on screen, the integrated exit, and a close of the program
// that waits for the running save. The panel owns it and connects its signals to the window: the
// controls, the progress bar and the status line while saving, and the end of the program.
//
// Threads: every member function is called on the UI thread, and the signals are emitted there. Only
// the save job's worker runs elsewhere; it touches its own copy of the photo and reaches this object
// through posts that run on the UI thread. The destructor waits for a running save, so its file is
// complete.

#include <QObject>
#include <QString>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/post_to_ui.h"
#include "workspace/ui/workspace_launch.h"

class QMainWindow;

namespace lumivane {

class EditorState;
class InterfaceLanguage;
class Photo;
class SaveJob;
class UiScheduler;
class WindowPlacement;

class SaveFlow : public QObject {
    Q_OBJECT

  public:
    // What the save flow uses of the window around it. Every reference outlives the save flow.
    struct Surroundings {
        QMainWindow& main_window;  // the parent of the dialogs
        UiScheduler& ui;
        WindowPlacement& placement;  // brings the window back after the save dialog
        const InterfaceLanguage& language;
    };

    SaveFlow(Surroundings surroundings, const EditorState& editor, WorkspaceLaunch launch, PostToUi post);
    ~SaveFlow();
    SaveFlow(const SaveFlow&) = delete;
    SaveFlow& operator=(const SaveFlow&) = delete;

    // The save button: writes the result to the integrated output, or to the file chosen in the
    // save dialog. Nothing without a result or while a save runs.
    void _save_result();
    // From the start of a write until its outcome has been shown.
    bool saving() const;

    // The file-name suffix of the default save name: the catalog text of the key, or the fallback.
    std::string _filename_suffix(std::string_view key, std::string_view fallback) const;
    // Whether a path names the opened photo's own file.
    bool _is_original_file(const std::filesystem::path& path) const;

    // The end of the program: during a save, remembers the close request, which is carried out once
    // the file is complete, and returns false. Otherwise true: the program may end now.
    bool ready_to_close();
    // True when a close request waits for the running save.
    bool close_waits_for_save() const { return close_after_save_; }
    // Calls off a close that waits for the save: the program then goes on after it (the tests' way
    // to watch a waiting close without ending the test program).
    void withdraw_close_request() { close_after_save_ = false; }

  signals:
    // A write begins (true) or has ended (false). Meanwhile the window shows that it is saving (the
    // progress bar's busy sweep) and keeps the editor's controls and the back button of integrated
    // mode disabled; the status line reads the save's text (status_changed) and, once saving has
    // ended, what it read before, unless the save's outcome follows with a text of its own.
    void saving_changed(bool saving);
    // The status line should read this.
    void status_changed(const QString& text);
    // The program ends now (ObjectRemoverApp::_close_application): the integrated output is written,
    // or a close request waited for the file.
    void close_requested();

  private:
    void _warn_original_protected();
    // Encodes and writes the result on the job's thread while the window shows that it is saving.
    void write(const Photo& image, const std::filesystem::path& target, bool integrated_output);
    // Back on the UI thread after the write: the failure dialog, or the saved status, the warning of
    // what the file left out of the photo's metadata, and the integrated exit; then the close that was
    // requested during the save, if any.
    void finish(std::exception_ptr failure, const std::vector<std::string>& left_out, bool integrated_output);

    Surroundings window_;
    const EditorState& editor_;
    const WorkspaceLaunch launch_;
    std::unique_ptr<SaveJob> job_;
    // A close request arrived while saving: the close follows once the file is complete.
    bool close_after_save_ = false;
};

}  // namespace lumivane
