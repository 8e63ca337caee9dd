// The panel's side of the denoise job: the checks before a start, the editor's state while it runs,
// the estimated progress on screen, cancelling and the outcome.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/exception_text.h"
#include "base/utf8_text.h"
#include "engine/model_choice.h"
#include "engine/onnx_runtime_loader.h"
#include "engine/progress_estimate.h"
#include "engine/tiled_denoiser.h"
#include "i18n/ui/dialog_service.h"
#include "i18n/ui/widget_text.h"
#include "shell/ui/ui_scheduler.h"
#include "workspace/denoise_job.h"
#include "workspace/ui/object_remover_panel.h"

namespace lumivane {

namespace {

// Draws the status line and the progress display now, as the UI thread may be busy for a moment.
void draw_now(std::initializer_list<QWidget*> widgets) {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (auto* widget : widgets) {
        if (widget != nullptr && widget->isVisible()) {
            widget->repaint();
        }
    }
}

}  // namespace

PostToUi ObjectRemoverPanel::post_to_ui() {
    // The mailbox is set by the main window's constructor, before any job starts, and then stays.
    return [this](std::function<void()> task, std::string name) {
        if (mailbox_) {
            mailbox_->post(std::move(task), std::move(name));
        }
    };
}

std::unique_ptr<DenoiseJob> ObjectRemoverPanel::make_denoise_job() {
    return std::make_unique<DenoiseJob>(
        post_to_ui(),
        [this](const std::string& key, const TextFields& fields) {
            _set_status(language_.text(key, fields));
        },
        [this](const Photo& result, std::exception_ptr failure) { _finish_denoise(result, failure); });
}

ObjectRemoverPanel::~ObjectRemoverPanel() {
    // A running denoise job stops and its thread ends with the job object. A save runs to its end
    // first, so its file is complete.
    denoise_job_.reset();
    const bool saving = save_job_->saving();
    save_job_.reset();
    if (saving) {
        // The finish step that would have restored the cursor can no longer run.
        QApplication::restoreOverrideCursor();
    }
}

void ObjectRemoverPanel::_start_denoise() {
    if (denoise_job_->running() || save_job_->saving() || !editor_.has_photo()) {
        return;
    }
    if (!denoising_runtime_available()) {
        show_error(main_window(), language_.text("ai_runtime_missing"),
                   language_.text("ai_runtime_missing_message"));
        return;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(_resolve_denoise_model_path(launch_.model), error)) {
        const auto shown_path = std::filesystem::path(launch_.model.expected_file).make_preferred();
        show_error(main_window(), language_.text("model_missing"),
                   language_.text("model_missing_message", {{"path", path_to_utf8(shown_path)}}));
        return;
    }
    // Photos are immutable 8-bit RGB, so a copy is the worker's private copy.
    const Photo photo_copy = editor_.photo();
    // A failure here leaves the editor as it was.
    denoise_job_->begin(launch_.model);

    _set_editor_enabled(false);
    if (sidebar_) {
        sidebar_->set_cancel_enabled(true);
    }
    _start_progress(language_.text("denoise_preparing"));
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
        _stop_progress(false);
        _set_status(language_.text("cancelled"));
        return;
    }
    if (failure || result.empty()) {
        _stop_progress(false);
        std::string error_text = failure ? exception_message(failure) : std::string();
        if (error_text.empty()) {
            error_text = language_.text("unknown_error");
        }
        show_error(main_window(), language_.text("processing_failed_title"),
                   language_.text("processing_failed_message", {{"error", error_text}}));
        _set_status(language_.text("photo_ready"));
        return;
    }

    _stop_progress(true);
    editor_.set_denoised(result);
    _apply_strength();
    tool_mode_.set(language_.text("preview_result"));
    _set_status(language_.text("denoise_done"));
    _render_canvas();
}

void ObjectRemoverPanel::_cancel_denoise() {
    if (!denoise_job_->cancel()) {
        return;
    }
    try {
        if (sidebar_) {
            sidebar_->set_cancel_enabled(false);
        }
        _set_status(language_.text("cancelling"));
    } catch (...) {
        // Best-effort: the cancel itself is already requested.
    }
}

// ---- estimated progress ----

void ObjectRemoverPanel::_start_progress(const std::string& status_text) {
    if (progress_job_) {
        ui_.cancel(*progress_job_);
        progress_job_.reset();
    }
    _set_status(status_text);
    denoise_job_->progress().restart();
    _set_progress_value(0.0);
    draw_now({sidebar_ ? sidebar_->status_label() : nullptr, progress_bar_, progress_percent_label_});
    progress_job_ = ui_.after(
        PROGRESS_FIRST_TICK_MS, [this] { _advance_estimated_progress(); }, "_advance_estimated_progress");
}

void ObjectRemoverPanel::_advance_estimated_progress() {
    progress_job_.reset();
    if (!denoise_job_->running()) {
        return;
    }
    if (denoise_job_->progress().advance()) {
        show_progress_value();
    }
    progress_job_ = ui_.after(
        PROGRESS_TICK_MS, [this] { _advance_estimated_progress(); }, "_advance_estimated_progress");
}

void ObjectRemoverPanel::_set_progress_value(double value) {
    denoise_job_->progress().show(value, denoise_job_->running());
    show_progress_value();
}

void ObjectRemoverPanel::show_progress_value() {
    const double value = denoise_job_->progress().value();
    if (progress_bar_) {
        const int span = progress_bar_->maximum() - progress_bar_->minimum();
        progress_bar_->setValue(progress_bar_->minimum() +
                                static_cast<int>(std::lround(value / PROGRESS_VALUE_MAX * span)));
    }
    if (progress_percent_label_) {
        set_widget_text(
            progress_percent_label_,
            language_.text("progress_percent", {{"value", std::to_string(progress_percent(value))}}));
    }
}

void ObjectRemoverPanel::_stop_progress(bool completed) {
    if (progress_job_) {
        ui_.cancel(*progress_job_);
        progress_job_.reset();
    }
    denoise_job_->progress().settle(completed);
    show_progress_value();
    draw_now({progress_bar_, progress_percent_label_});
}

}  // namespace lumivane
