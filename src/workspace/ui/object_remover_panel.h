#pragma once
// The editor workspace: the panel that ties the editor state (EditorState), the denoise and save
// jobs (DenoiseJob, SaveJob) and the preview canvas (PreviewCanvas) to the controls. Its parts live
// in their own source files (panel_layout.cpp, help_page.cpp, open_image.cpp,
// panel_preview.cpp, panel_denoise.cpp, blend_and_save.cpp); the main window (ObjectRemoverApp)
// supplies the application services below.
// Everything here runs on the UI thread unless a comment says otherwise.

#include <QPointer>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "i18n/text_fields.h"
#include "imaging/photo.h"
#include "workspace/denoise_job.h"
#include "workspace/editor_state.h"
#include "workspace/observable.h"
#include "workspace/save_job.h"
#include "workspace/ui/sidebar.h"

class QFrame;
class QLabel;
class QMainWindow;
class QMouseEvent;
class QPixmap;
class QProgressBar;
class QPushButton;
class QSlider;
class QWidget;

namespace lumivane {

class PreviewCanvas;
class UiMailbox;
class UiScheduler;
class WindowPlacement;

using UiTimerId = int;  // id of a pending UI timer or idle callback; see UiScheduler

class ObjectRemoverPanel {
  public:
    ObjectRemoverPanel();
    // Cancels a running denoise job and waits for the job's and the save's threads: a save runs to
    // its end first, so its file is complete. No thread outlives the panel.
    virtual ~ObjectRemoverPanel();

    // ---- application services, supplied by ObjectRemoverApp ----
    virtual std::string _tr(std::string_view key, const TextFields& fields = {}) const = 0;
    virtual std::string _language_setting(std::string_view key, std::string_view fallback) const = 0;
    virtual std::string _compose_app_title() const = 0;
    virtual std::string _canonical_text(std::string_view text) const = 0;
    virtual QWidget* _build_language_flag_bar(QWidget* parent) = 0;
    virtual void _close_application() = 0;
    virtual QMainWindow* main_window() = 0;
    virtual UiScheduler& ui() = 0;
    virtual WindowPlacement& placement() = 0;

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

    // ---- panel state (initial values: _init_object_remover_state) ----
    Observable<std::string> tool_mode;
    // The view's text in the interface language; the editor's view follows it.
    Observable<std::string> view_mode;
    std::optional<UiTimerId> _blend_job;
    bool _closing = false;
    bool _file_dialog_open = false;
    // A close request arrived while saving: the close follows once the file is complete.
    bool _close_after_save = false;
    std::string _status_before_save;         // restored when the save fails
    std::optional<UiTimerId> _progress_job;  // the next tick of the estimated progress

    std::shared_ptr<UiMailbox> _ui_mailbox;  // set by the main window's constructor, then constant

    // Application fields that the workspace reads (set by the main window's constructor).
    bool integrated_mode = false;
    std::string input_path;
    std::string output_path;
    std::string current_language;
    std::string app_title;

    // ---- controls kept for other parts ----
    QPointer<QLabel> app_name_label;
    QPointer<QLabel> logo_label;
    QPointer<QPushButton> help_button;
    QPointer<QWidget> main_language_bar;
    QPointer<QLabel> workspace_title_label;
    QPointer<QLabel> progress_text_label;
    QPointer<QLabel> progress_percent_label;
    QPointer<QProgressBar> progress_bar;
    QPointer<PreviewCanvas> canvas;

    // ---- layout and controls (panel_layout.cpp, help_page.cpp; the sidebar is a Sidebar) ----
    void _init_object_remover_state();
    void _build_object_remover_workspace();
    void _build_main_header();
    void _build_object_sidebar();
    void _build_object_canvas();
    QPixmap _load_header_logo() const;
    std::string _header_title_text() const;
    void _set_editor_enabled(bool enabled);
    void _translate_object_remover_controls();
    void open_help_page();
    void _set_status(const std::string& text);
    // Opens a web address or file URI in a new browser tab; false when no browser started. Empty:
    // the desktop's browser (tests put a fake here).
    std::function<bool(const std::string& address)> _browser_launcher;

    // ---- opening photos (open_image.cpp) ----
    // With a path, opens that file; without, asks with the open dialog.
    void _open_image(const std::optional<std::filesystem::path>& path = std::nullopt);
    // The one way the workspace opens a file dialog (open_image.cpp): the main window is brought
    // back when the dialog closes, however it ends.
    std::optional<std::filesystem::path> run_file_dialog(
        const std::function<std::optional<std::filesystem::path>()>& dialog);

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

  private:
    // Posts to the UI thread through the shared mailbox, which outlives the scheduler and then drops
    // its posts.
    PostToUi post_to_ui();
    std::unique_ptr<DenoiseJob> make_denoise_job();
    // The bar and the percent text for the job's progress value.
    void show_progress_value();

    EditorState editor_;
    std::unique_ptr<Sidebar> sidebar_;
    std::unique_ptr<DenoiseJob> denoise_job_ = make_denoise_job();
    std::unique_ptr<SaveJob> save_job_ = std::make_unique<SaveJob>(post_to_ui());
};

}  // namespace lumivane
