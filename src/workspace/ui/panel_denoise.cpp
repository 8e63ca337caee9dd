// The panel's side of the denoise job: the checks before a start, the editor's state while it runs,
// cancelling and the outcome. The estimated progress on screen is the ProgressDisplay's.

#include <QMainWindow>
#include <filesystem>
#include <system_error>

#include "base/exception_text.h"
#include "base/utf8_text.h"
#include "engine/model_choice.h"
#include "engine/onnx_runtime_loader.h"
#include "engine/progress_estimate.h"
#include "engine/tiled_denoiser.h"
#include "i18n/interface_language.h"
#include "i18n/ui/dialog_service.h"
#include "shell/ui/ui_scheduler.h"
#include "workspace/denoise_job.h"
#include "workspace/memory_estimate.h"
#include "workspace/ui/object_remover_panel.h"
#include "workspace/ui/progress_display.h"
#include "workspace/ui/save_flow.h"
#include "workspace/ui/sidebar.h"

namespace lumivane {

void ObjectRemoverPanel::_start_denoise() {
    if (denoise_job_->running() || save_flow_->saving() || !editor_.has_photo()) {
        return;
    }
    if (!denoising_runtime_available()) {
        show_error(main_window(), language_.text("ai_runtime_missing"),
                   language_.text("ai_runtime_missing_message"));
        return;
    }
    std::error_code error;
    const std::filesystem::path model_path = _resolve_denoise_model_path(launch_.model);
    if (!std::filesystem::is_regular_file(model_path, error)) {
        const auto shown_path = std::filesystem::path(launch_.model.expected_file).make_preferred();
        show_error(main_window(), language_.text("model_missing"),
                   language_.text("model_missing_message", {{"path", path_to_utf8(shown_path)}}));
        return;
    }
    // A photo that cannot fit would end the program half-way through the job; it gets the memory
    // message instead, and the editor stays as it was.
    const std::uintmax_t model_bytes = std::filesystem::file_size(model_path, error);
    const int width = editor_.photo().width();
    const int height = editor_.photo().height();
    const double needed =
        estimated_denoise_memory(width, height, error ? 0 : model_bytes, editor_.photo().depth());
    if (const auto shortage = memory_shortage(width, height, needed, memory_probe_())) {
        show_error(main_window(), language_.text("processing_failed_title"),
                   language_.text("processing_failed_message", {{"error", *shortage}}));
        return;
    }
    // Photos are immutable, so a copy is the worker's private copy.
    const Photo photo_copy = editor_.photo();
    // A failure here leaves the editor as it was.
    denoise_job_->begin(launch_.model);

    _set_editor_enabled(false);
    if (sidebar_) {
        sidebar_->set_cancel_enabled(true);
    }
    progress_->_start_progress(language_.text("denoise_preparing"));
    ui_.after(
        DENOISE_LAUNCH_DELAY_MS, [this, photo_copy] { denoise_job_->launch(photo_copy); },
        "_launch_denoise_worker");
}

void ObjectRemoverPanel::_finish_denoise(const Photo& result, std::exception_ptr failure) {
    _set_editor_enabled(true);
    if (sidebar_) {
        sidebar_->set_cancel_enabled(false);
    }

    if (is_cancellation(failure)) {
        progress_->_stop_progress(false);
        set_status(language_.text("cancelled"));
        return;
    }
    if (failure || result.empty()) {
        progress_->_stop_progress(false);
        std::string error_text = failure ? exception_message(failure) : std::string();
        if (error_text.empty()) {
            error_text = language_.text("unknown_error");
        }
        show_error(main_window(), language_.text("processing_failed_title"),
                   language_.text("processing_failed_message", {{"error", error_text}}));
        set_status(language_.text("photo_ready"));
        return;
    }

    progress_->_stop_progress(true);
    editor_.set_denoised(result);
    _apply_strength();
    editor_.show_denoised_result();
    set_status(language_.text("denoise_done"));
    _render_canvas();
}

void ObjectRemoverPanel::_cancel_denoise() {
    if (!denoise_job_->cancel()) {
        return;
    }
    if (sidebar_) {
        sidebar_->set_cancel_enabled(false);
    }
    try {
        set_status(language_.text("cancelling"));
    } catch (...) {
        // Making the text may fail (a catalog text that does not format); the cancel itself is
        // already requested, so the status keeps its text.
    }
}

}  // namespace lumivane
