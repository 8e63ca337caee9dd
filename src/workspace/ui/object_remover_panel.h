#pragma once
// The editor workspace: the widget that fills the main window and ties the editor state
// (EditorState), the denoise and save jobs (DenoiseJob, SaveJob), the preview canvas (PreviewCanvas)
// and the sidebar (Sidebar) to the header and progress display. Its parts live in their own source
// files (panel_layout.cpp, help_page.cpp, open_image.cpp, panel_preview.cpp, panel_denoise.cpp,
// blend_and_save.cpp). The main window (ObjectRemoverApp) owns it and hands it the services below.
// Everything here runs on the UI thread unless a comment says otherwise.

#include <QPointer>
#include <QWidget>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/model_choice.h"
#include "i18n/interface_language.h"
#include "imaging/photo.h"
#include "workspace/denoise_job.h"
#include "workspace/editor_state.h"
#include "workspace/observable.h"
#include "workspace/save_job.h"
#include "workspace/ui/sidebar.h"

class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMainWindow;
class QPixmap;
class QProgressBar;
class QPushButton;

namespace lumivane {

class PreviewCanvas;
class UiMailbox;
class UiScheduler;
class WindowPlacement;

using UiTimerId = int;  // id of a pending UI timer or idle callback; see UiScheduler

// What the workspace uses of the window around it. Every reference outlives the panel.
struct WorkspaceServices {
    QMainWindow& main_window;  // the window the panel fills: its title, the parent of dialogs
    UiScheduler& ui;
    WindowPlacement& placement;  // brings the window back after a native dialog
    const InterfaceLanguage& language;
    // The header's language flags, made as a child of the given widget; nullptr for none.
    std::function<QWidget*(QWidget* parent)> build_language_flag_bar;
    // The back button's and the integrated save's end of the program (ObjectRemoverApp).
    std::function<void()> close_application;
};

// How the program was started, as far as the workspace cares.
struct WorkspaceLaunch {
    bool integrated_mode = false;
    std::string output_path;  // integrated mode: where Apply writes the PNG; empty: ask
    ModelLocation model{};    // where the denoiser's network is looked for
};

class ObjectRemoverPanel : public QWidget {
  public:
    ObjectRemoverPanel(WorkspaceServices services, WorkspaceLaunch launch);
    // Cancels a running denoise job and waits for the job's and the save's threads: a save runs to
    // its end first, so its file is complete. No thread outlives the panel.
    ~ObjectRemoverPanel() override;
    ObjectRemoverPanel(const ObjectRemoverPanel&) = delete;
    ObjectRemoverPanel& operator=(const ObjectRemoverPanel&) = delete;

    // The photo, its result and denoised image, the strength, the view and its pan.
    EditorState& editor() { return editor_; }
    const EditorState& editor() const { return editor_; }
    // The denoise job with its thread, cancel flag and estimated progress.
    DenoiseJob& denoise_job() { return *denoise_job_; }
    const DenoiseJob& denoise_job() const { return *denoise_job_; }
    // Saving the result on a thread of its own.
    SaveJob& save_job() { return *save_job_; }
    const SaveJob& save_job() const { return *save_job_; }
    // The sidebar's controls, built by _build_object_sidebar.
    Sidebar& sidebar() { return *sidebar_; }
    const Sidebar& sidebar() const { return *sidebar_; }
    // The preview selector's text in the interface language (photo or result).
    Observable<std::string>& tool_mode() { return tool_mode_; }
    // The view's text in the interface language; the editor's view follows it.
    Observable<std::string>& view_mode() { return view_mode_; }
    bool integrated_mode() const { return launch_.integrated_mode; }
    QMainWindow* main_window() const { return &main_window_; }

    // ---- the header and the work area's controls (null until built, or when absent) ----
    QLabel* app_name_label() const { return app_name_label_; }
    QLabel* logo_label() const { return logo_label_; }
    QPushButton* help_button() const { return help_button_; }
    QWidget* main_language_bar() const { return main_language_bar_; }
    QLabel* workspace_title_label() const { return workspace_title_label_; }
    QLabel* progress_text_label() const { return progress_text_label_; }
    QLabel* progress_percent_label() const { return progress_percent_label_; }
    QProgressBar* progress_bar() const;
    PreviewCanvas* canvas() const;

    // ---- layout and controls (panel_layout.cpp, help_page.cpp; the sidebar is a Sidebar) ----
    void _init_object_remover_state();
    // Builds the header, the sidebar and the work area into the panel.
    void _build_object_remover_workspace();
    QPixmap _load_header_logo() const;
    std::string _header_title_text() const;
    void _set_editor_enabled(bool enabled);
    void _translate_object_remover_controls();
    void open_help_page();
    void _set_status(const std::string& text);
    // Opens a web address or file URI in a new browser tab; false when no browser started. Unset:
    // the desktop's browser (tests put a fake here).
    void set_browser_launcher(std::function<bool(const std::string& address)> launcher) {
        browser_launcher_ = std::move(launcher);
    }

    // ---- opening photos (open_image.cpp) ----
    // With a path, opens that file; without, asks with the open dialog.
    void _open_image(const std::optional<std::filesystem::path>& path = std::nullopt);
    // The one way the workspace opens a file dialog (open_image.cpp): the main window is brought
    // back when the dialog closes, however it ends.
    std::optional<std::filesystem::path> run_file_dialog(
        const std::function<std::optional<std::filesystem::path>()>& dialog);
    // True while the open dialog is up: a second request is ignored meanwhile.
    bool file_dialog_open() const { return file_dialog_open_; }

    // ---- preview canvas (panel_preview.cpp; the canvas draws and pans) ----
    void _schedule_render();
    void _render_canvas();
    // The image the canvas shows: the photo or its result, as the preview selector says.
    Photo _preview_image() const;

    // ---- denoise job and progress (panel_denoise.cpp) ----
    void _start_denoise();
    void _cancel_denoise();
    // The job's outcome on screen: the result, the cancellation or the failure dialog.
    void _finish_denoise(const Photo& result, std::exception_ptr failure);
    void _start_progress(const std::string& status_text);
    void _stop_progress(bool completed = false);
    // Shows a progress value; while the job runs the shown value never falls.
    void _set_progress_value(double value);
    void _advance_estimated_progress();

    // ---- strength blend and saving (blend_and_save.cpp) ----
    void _schedule_blend();
    // True while a slider movement waits for its blend.
    bool blend_pending() const { return blend_job_.has_value(); }
    void _apply_strength();
    std::string _filename_suffix(std::string_view key, std::string_view fallback) const;
    bool _is_original_file(const std::filesystem::path& path) const;
    void _warn_original_protected();
    void _save_result();
    // Encodes and writes the result on a worker thread while the window shows that it is saving.
    void _write_result(const Photo& image, const std::filesystem::path& target, bool integrated_output);
    // The progress display while saving: the bar's busy sweep without a percent text; false
    // brings back the progress it showed before.
    void _show_saving_progress(bool saving);
    // Back on the UI thread after the write: the failure dialog, or the saved status and the integrated
    // exit; then the close that was requested during the save, if any.
    void _finish_save(std::exception_ptr failure, bool integrated_output);

    // ---- the end of the program (ObjectRemoverApp::_close_application) ----
    // During a save: remembers the close request, which _finish_save carries out once the file is
    // complete, and returns false. Otherwise true: the program may end now.
    bool ready_to_close();
    // True when a close request waits for the running save.
    bool close_waits_for_save() const { return close_after_save_; }
    // Calls off a close that waits for the save: the program then goes on after it (the tests' way
    // to watch a waiting close without ending the test program).
    void withdraw_close_request() { close_after_save_ = false; }
    // Just before the process ends: drops the pending progress tick and the canvas's pixels.
    void release_before_exit();

  protected:
    // One photo file dropped on the window opens as a path given to _open_image, with its checks and
    // the large-photo question (drop_photo.cpp). Ignored in integrated mode and while a job, a save
    // or the open dialog runs.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Posts to the UI thread through the scheduler's mailbox, which outlives the scheduler and then
    // drops its posts.
    PostToUi post_to_ui();
    std::unique_ptr<DenoiseJob> make_denoise_job();
    void _build_main_header();
    void _build_object_sidebar();
    void _build_object_canvas();
    // The bar and the percent text for the job's progress value.
    void show_progress_value();
    // Whether a photo dropped now would be opened (drop_photo.cpp).
    bool takes_dropped_photo() const;

    QMainWindow& main_window_;
    UiScheduler& ui_;
    WindowPlacement& placement_;
    const InterfaceLanguage& language_;
    std::function<QWidget*(QWidget*)> build_language_flag_bar_;
    std::function<void()> close_application_;
    const WorkspaceLaunch launch_;
    const std::shared_ptr<UiMailbox> mailbox_;
    std::function<bool(const std::string&)> browser_launcher_;

    Observable<std::string> tool_mode_;
    Observable<std::string> view_mode_;
    std::optional<UiTimerId> blend_job_;     // the blend after the slider's last movement
    std::optional<UiTimerId> progress_job_;  // the next tick of the estimated progress
    bool file_dialog_open_ = false;
    // A close request arrived while saving: the close follows once the file is complete.
    bool close_after_save_ = false;
    std::string status_before_save_;  // restored when the save fails

    QPointer<QLabel> app_name_label_;
    QPointer<QLabel> logo_label_;
    QPointer<QPushButton> help_button_;
    QPointer<QWidget> main_language_bar_;
    QPointer<QLabel> workspace_title_label_;
    QPointer<QLabel> progress_text_label_;
    QPointer<QLabel> progress_percent_label_;
    QPointer<QProgressBar> progress_bar_;
    QPointer<PreviewCanvas> canvas_;

    EditorState editor_;
    std::unique_ptr<Sidebar> sidebar_;
    std::unique_ptr<DenoiseJob> denoise_job_ = make_denoise_job();
    std::unique_ptr<SaveJob> save_job_ = std::make_unique<SaveJob>(post_to_ui());
};

}  // namespace lumivane
