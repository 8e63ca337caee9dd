#pragma once
// Saving the result, as the save button asks for it: the target (the integrated output, or the save
// dialog that refuses the photo's own file), the write on the save job's thread while the window
// shows that it is saving, the outcome on screen, the integrated exit, and a close of the program
// that waits for the running save. The panel owns it.
//
// Threads: every member function is called on the UI thread. Only the save job's worker runs
// elsewhere; it touches its own copy of the photo and reaches this object through posts that run on
// the UI thread. The destructor waits for a running save, so its file is complete.

#include <exception>
#include <filesystem>
#include <functional>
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
class ProgressDisplay;
class SaveJob;
class UiScheduler;
class WindowPlacement;

class SaveFlow {
  public:
    // What the save flow uses of the window around it. Every reference outlives the save flow.
    struct Surroundings {
        QMainWindow& main_window;  // the parent of the dialogs
        UiScheduler& ui;
        WindowPlacement& placement;  // brings the window back after the save dialog
        const InterfaceLanguage& language;
        ProgressDisplay& progress;
        // The sidebar's status line.
        std::function<std::string()> status;
        std::function<void(const std::string& text)> set_status;
        // Disables the editor's controls and the back button while saving, and enables them again.
        std::function<void(bool enabled)> set_controls_enabled;
        // Ends the program (ObjectRemoverApp::_close_application).
        std::function<void()> close_application;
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
    std::string status_before_save_;  // restored when the save fails
};

}  // namespace lumivane
