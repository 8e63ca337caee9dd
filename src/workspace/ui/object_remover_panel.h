#pragma once
// The editor workspace: the widget that fills the main window and ties the editor state
// (EditorState), the denoise job (DenoiseJob), the save flow (SaveFlow), the preview canvas
// (PreviewCanvas), the sidebar (Sidebar) and the progress display (ProgressDisplay) to the header.
// Its parts live in their own source files (object_remover_panel.cpp, panel_layout.cpp,
// help_page.cpp, open_image.cpp, drop_photo.cpp, panel_preview.cpp, panel_denoise.cpp). The main
// window (ObjectRemoverApp) owns it and hands it the services below.
//
// Threads: everything here is called on the UI thread. The denoise and save jobs' worker threads
// reach the panel only through posts to the UI thread's mailbox, which drops them once the panel's
// window is gone.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/system_memory.h"
#include "workspace/editor_state.h"
#include "workspace/post_to_ui.h"
#include "workspace/ui/workspace_launch.h"

class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMainWindow;
class QPixmap;
class QPushButton;

namespace lumivane {

class DenoiseJob;
class InterfaceLanguage;
class PreviewCanvas;
class ProgressDisplay;
class SaveFlow;
class Sidebar;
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

class ObjectRemoverPanel : public QWidget {
  public:
    ObjectRemoverPanel(WorkspaceServices services, WorkspaceLaunch launch);
    // Cancels a running denoise job and waits for the job's and the save's threads: a save runs to
    // its end first, so its file is complete. No thread outlives the panel.
    ~ObjectRemoverPanel() override;
    ObjectRemoverPanel(const ObjectRemoverPanel&) = delete;
    ObjectRemoverPanel& operator=(const ObjectRemoverPanel&) = delete;

    // ---- the parts ----
    // The photo, its result and denoised image, the strength, the preview's choice, the view and its pan.
    EditorState& editor() { return editor_; }
    const EditorState& editor() const { return editor_; }
    // The denoise job with its thread, cancel flag and estimated progress.
    DenoiseJob& denoise_job() { return *denoise_job_; }
    const DenoiseJob& denoise_job() const { return *denoise_job_; }
    // Saving the result, with the save job's thread and the close that waits for it.
    SaveFlow& save_flow() { return *save_flow_; }
    const SaveFlow& save_flow() const { return *save_flow_; }
    // The sidebar's controls, built by _build_object_sidebar.
    Sidebar& sidebar() { return *sidebar_; }
    const Sidebar& sidebar() const { return *sidebar_; }
    // The work area's progress text, percent text and bar.
    ProgressDisplay& progress() { return *progress_; }
    bool integrated_mode() const { return launch_.integrated_mode; }
    QMainWindow* main_window() const { return &main_window_; }

    // ---- the header and the work area's controls (null until built, or when absent) ----
    QLabel* app_name_label() const;
    QLabel* logo_label() const;
    QPushButton* help_button() const;
    QWidget* main_language_bar() const { return main_language_bar_; }
    QLabel* workspace_title_label() const;
    PreviewCanvas* canvas() const;

    // ---- the main window's start-up stages and re-labelling (panel_layout.cpp) ----
    void _init_object_remover_state();
    // Builds the header, the sidebar and the work area into the panel.
    void _build_object_remover_workspace();
    void _translate_object_remover_controls();
    std::string _header_title_text() const;

    // ---- what the controls run ----
    // With a path, opens that file; without, asks with the open dialog (open_image.cpp).
    void _open_image(const std::optional<std::filesystem::path>& path = std::nullopt);
    // True while the open dialog is up: a second request is ignored meanwhile.
    bool file_dialog_open() const { return file_dialog_open_; }
    // The denoise and cancel buttons (panel_denoise.cpp); each does nothing where it does not apply.
    void _start_denoise();
    void _cancel_denoise();
    // The job's outcome on screen: the result, the cancellation or the failure dialog.
    void _finish_denoise(const Photo& result, std::exception_ptr failure);
    // The strength slider: blends after the slider's last movement (panel_preview.cpp).
    void _schedule_blend();
    // True while a slider movement waits for its blend.
    bool blend_pending() const { return blend_job_.has_value(); }
    // The help button (help_page.cpp).
    void open_help_page();
    // Opens a web address or file URI in a new browser tab; false when no browser started. Unset:
    // the desktop's browser (tests put a fake here).
    void set_browser_launcher(std::function<bool(const std::string& address)> launcher) {
        browser_launcher_ = std::move(launcher);
    }
    // How much memory the system can still give, asked before a photo is decoded or denoised; a photo
    // that needs more is refused with the memory message. Unset: the system's answer
    // (available_memory_bytes; tests put a fake here).
    void set_memory_probe(std::function<std::optional<std::uint64_t>()> probe) {
        memory_probe_ = std::move(probe);
    }

    // ---- preview canvas (panel_preview.cpp; the canvas draws and pans) ----
    void _schedule_render();
    void _render_canvas();

    // ---- the end of the program (ObjectRemoverApp::_close_application) ----
    // During a save: remembers the close request, which the save carries out once the file is
    // complete, and returns false. Otherwise true: the program may end now.
    bool ready_to_close();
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
    std::unique_ptr<ProgressDisplay> make_progress_display();
    std::unique_ptr<SaveFlow> make_save_flow();

    void _build_main_header();
    void _build_object_sidebar();
    void _build_object_canvas();
    QPixmap _load_header_logo() const;
    void _set_editor_enabled(bool enabled);
    void set_status(const std::string& text);
    void _apply_strength();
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
    std::function<std::optional<std::uint64_t>()> memory_probe_ = available_memory_bytes;

    std::optional<UiTimerId> blend_job_;  // the blend after the slider's last movement
    bool file_dialog_open_ = false;
    std::string status_before_save_;  // what the status line read before the running save

    QPointer<QLabel> app_name_label_;
    QPointer<QLabel> logo_label_;
    QPointer<QPushButton> help_button_;
    QPointer<QWidget> main_language_bar_;
    QPointer<QLabel> workspace_title_label_;
    QPointer<PreviewCanvas> canvas_;

    EditorState editor_;
    std::unique_ptr<Sidebar> sidebar_;
    std::unique_ptr<DenoiseJob> denoise_job_;
    std::unique_ptr<ProgressDisplay> progress_;
    std::unique_ptr<SaveFlow> save_flow_;
};

}  // namespace lumivane
