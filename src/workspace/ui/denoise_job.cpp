// The denoise job: checks, the worker thread, the estimated progress, cancelling and the finish.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>

#include "engine/denoise_session_cache.h"
#include "engine/model_choice.h"
#include "engine/onnx_runtime_loader.h"
#include "engine/progress_estimate.h"
#include "engine/tiled_denoiser.h"
#include "errors/exception_text.h"
#include "i18n/ui/dialog_service.h"
#include "i18n/ui/widget_text.h"
#include "shell/paths.h"
#include "shell/ui/ui_scheduler.h"
#include "shell/utf8_text.h"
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

bool is_cancellation(const std::exception_ptr& failure) {
    if (!failure) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const DenoiseCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

void join_worker_thread(std::thread& thread) {
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) {
        thread.join();
    }
}

ObjectRemoverPanel::~ObjectRemoverPanel() {
    // A running job stops at its next check or through the terminate request; a save runs to its end.
    _cancel_requested.store(true);
    try {
        if (_run_options) {
            _run_options->SetTerminate();
        }
    } catch (...) {
        // The flag alone stops the job at the next tile.
    }
    join_worker_thread(_denoise_thread);
    join_worker_thread(_save_thread);
    if (_saving) {
        // The finish step that would have restored the cursor can no longer run.
        QApplication::restoreOverrideCursor();
    }
}

void ObjectRemoverPanel::_start_denoise() {
    if (_processing || _saving || !editor_.has_photo()) {
        return;
    }
    if (!denoising_runtime_available()) {
        show_error(main_window(), _tr("ai_runtime_missing"), _tr("ai_runtime_missing_message"));
        return;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(_resolve_denoise_model_path(), error)) {
        const auto shown_path = std::filesystem::path(VREL_AI_PATH).make_preferred();
        show_error(main_window(), _tr("model_missing"),
                   _tr("model_missing_message", {{"path", path_to_utf8(shown_path)}}));
        return;
    }
    // Photos are immutable 8-bit RGB, so a copy is the worker's private copy.
    const Photo photo_copy = editor_.photo();

    // A terminate request stays set on its run options, so every job gets fresh ones (made before
    // the job counts as running, so a failure here leaves the editor as it was).
    auto run_options = std::make_shared<Ort::RunOptions>();
    _processing = true;
    _cancel_requested.store(false);
    _run_options = std::move(run_options);
    if (!_denoise_session) {
        _denoise_session = std::make_shared<DenoiseSessionCache>();
    }

    _set_editor_enabled(false);
    if (cancel_button) {
        cancel_button->setEnabled(true);
    }
    _start_progress(_tr("denoise_preparing"));
    ui().after(
        DENOISE_LAUNCH_DELAY_MS, [this, photo_copy] { _launch_denoise_worker(photo_copy); },
        "_launch_denoise_worker");
}

void ObjectRemoverPanel::_launch_denoise_worker(const Photo& photo_copy) {
    if (!_processing) {
        return;
    }
    // The thread of an earlier job has posted its outcome already; it is joined before the next.
    join_worker_thread(_denoise_thread);
    // Owned by the panel: joined by the finish step or by the destructor. _close_application ends
    // the process without waiting for it.
    try {
        _denoise_thread =
            std::thread([this, photo_copy, run_options = _run_options, sessions = _denoise_session] {
                _denoise_worker(photo_copy, run_options, sessions);
            });
    } catch (...) {
        // No thread to be had: the job fails at once instead of running forever.
        _finish_denoise(Photo(), std::current_exception());
    }
}

void ObjectRemoverPanel::_denoise_worker(const Photo& photo_copy,
                                         std::shared_ptr<Ort::RunOptions> run_options,
                                         std::shared_ptr<DenoiseSessionCache> sessions) {
    Photo result;
    std::exception_ptr failure;
    try {
        const DenoiseContext context{
            [&sessions]() -> VrelSafeSession& { return sessions->_get_denoise_session(); },
            _cancel_requested,
            *run_options,
            [this](std::string_view key, int target, std::int64_t done, std::int64_t total) {
                _queue_processing_status(std::string(key), target,
                                         {{"done", std::to_string(done)}, {"total", std::to_string(total)}});
            },
        };
        result = _run_denoise(photo_copy, context);
    } catch (...) {
        // Every failure, DenoiseCancelled included, is the job's outcome; nothing may end the thread.
        failure = std::current_exception();
    }
    try {
        if (_ui_mailbox) {
            // Dropped when the window is gone: the outcome then has no one to go to.
            _ui_mailbox->post([this, result, failure] { _finish_denoise(result, failure); },
                              "_finish_denoise");
        }
    } catch (...) {
        // Posting is best-effort.
    }
}

void ObjectRemoverPanel::_finish_denoise(const Photo& result, std::exception_ptr failure) {
    // The worker has posted this as its last step.
    join_worker_thread(_denoise_thread);
    _processing = false;
    _set_editor_enabled(true);
    if (cancel_button) {
        cancel_button->setEnabled(false);
    }

    if (is_cancellation(failure)) {
        _cancel_requested.store(false);
        _stop_progress(false);
        _set_status(_tr("cancelled"));
        return;
    }
    if (failure || result.empty()) {
        _stop_progress(false);
        std::string error_text = failure ? exception_message(failure) : std::string();
        if (error_text.empty()) {
            error_text = _tr("unknown_error");
        }
        show_error(main_window(), _tr("processing_failed_title"),
                   _tr("processing_failed_message", {{"error", error_text}}));
        _set_status(_tr("photo_ready"));
        return;
    }

    _stop_progress(true);
    editor_.set_denoised(result);
    _apply_strength();
    tool_mode.set(_tr("preview_result"));
    _set_status(_tr("denoise_done"));
    _render_canvas();
}

void ObjectRemoverPanel::_cancel_denoise() {
    if (!_processing || _cancel_requested.load()) {
        return;
    }
    _cancel_requested.store(true);
    try {
        if (_run_options) {
            _run_options->SetTerminate();
        }
    } catch (...) {
        // The flag alone still stops the job at the next tile.
    }
    try {
        if (cancel_button) {
            cancel_button->setEnabled(false);
        }
        _set_status(_tr("cancelling"));
    } catch (...) {
        // Best-effort: the cancel itself is already requested.
    }
}

// ---- estimated progress ----

void ObjectRemoverPanel::_start_progress(const std::string& status_text) {
    if (_progress_job) {
        ui().cancel(*_progress_job);
        _progress_job.reset();
    }
    _set_status(status_text);
    _progress_value = 0.0;
    _progress_target = PROGRESS_START_TARGET;
    _set_progress_value(0.0);
    draw_now({status_label, progress_bar, progress_percent_label});
    _progress_job = ui().after(
        PROGRESS_FIRST_TICK_MS, [this] { _advance_estimated_progress(); }, "_advance_estimated_progress");
}

void ObjectRemoverPanel::_advance_estimated_progress() {
    _progress_job.reset();
    if (!_processing) {
        return;
    }
    if (const auto next = advanced_progress_value(_progress_value, _progress_target)) {
        _set_progress_value(*next);
    }
    _progress_job = ui().after(
        PROGRESS_TICK_MS, [this] { _advance_estimated_progress(); }, "_advance_estimated_progress");
}

void ObjectRemoverPanel::_set_progress_target(double value) {
    _progress_target = raised_progress_target(_progress_target, value);
}

void ObjectRemoverPanel::_set_progress_value(double value) {
    _progress_value = shown_progress_value(_progress_value, value, _processing);
    if (progress_bar) {
        const int span = progress_bar->maximum() - progress_bar->minimum();
        progress_bar->setValue(progress_bar->minimum() +
                               static_cast<int>(std::lround(_progress_value / PROGRESS_VALUE_MAX * span)));
    }
    if (progress_percent_label) {
        set_widget_text(
            progress_percent_label,
            _tr("progress_percent", {{"value", std::to_string(progress_percent(_progress_value))}}));
    }
}

void ObjectRemoverPanel::_stop_progress(bool completed) {
    if (_progress_job) {
        ui().cancel(*_progress_job);
        _progress_job.reset();
    }
    const double value = completed ? PROGRESS_COMPLETE : 0.0;
    _progress_target = value;
    _progress_value = value;
    _set_progress_value(value);
    draw_now({progress_bar, progress_percent_label});
}

void ObjectRemoverPanel::_queue_processing_status(std::string key, double target, TextFields fields) {
    // Runs on the worker thread; everything that touches the window happens in the post.
    if (!_ui_mailbox) {
        return;
    }
    try {
        _ui_mailbox->post(
            [this, key = std::move(key), target, fields = std::move(fields)] {
                if (!_processing) {
                    return;  // the job has ended; a late status must not overwrite its outcome
                }
                _set_status(_tr(key, fields));
                _set_progress_target(target);
            },
            "_queue_processing_status");
    } catch (...) {
        // Posting is best-effort: a lost status only delays the progress display.
    }
}

}  // namespace lumivane
