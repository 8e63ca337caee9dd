// The strength blend of the photo with the denoised image, and saving the result.

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <algorithm>

#include "base/exception_text.h"
#include "base/utf8_text.h"
#include "i18n/ui/dialog_service.h"
#include "i18n/ui/widget_text.h"
#include "imaging/file_identity.h"
#include "imaging/image_io.h"
#include "shell/paths.h"
#include "shell/ui/ui_scheduler.h"
#include "shell/window_placement.h"
#include "workspace/save_naming.h"
#include "workspace/ui/object_remover_panel.h"
#include "workspace/ui/preview_canvas.h"
#include "workspace/ui/rounded_progress_bar.h"

namespace lumivane {

namespace {

// Rest after the last slider movement before blending.
constexpr int BLEND_DEBOUNCE_MS = 120;

// The save dialog's file types, shown as they stand.
const std::vector<FileType>& save_file_types() {
    static const std::vector<FileType> types = {
        {"PNG", "*.png"}, {"JPEG", "*.jpg *.jpeg"}, {"WebP", "*.webp"}};
    return types;
}

}  // namespace

void ObjectRemoverPanel::_schedule_blend() {
    if (blend_job_) {
        ui_.cancel(*blend_job_);
        blend_job_.reset();
    }
    blend_job_ = ui_.after(
        BLEND_DEBOUNCE_MS, [this] { _apply_strength(); }, "_apply_strength");
}

void ObjectRemoverPanel::_apply_strength() {
    blend_job_.reset();
    if (editor_.apply_strength()) {
        _schedule_render();
    }
}

std::string ObjectRemoverPanel::_filename_suffix(std::string_view key, std::string_view fallback) const {
    return filename_suffix_from(language_.setting(key, fallback), fallback);
}

bool ObjectRemoverPanel::_is_original_file(const std::filesystem::path& path) const {
    if (editor_.source_path().empty() || path.empty()) {
        return false;
    }
    return refers_to_same_file(path, editor_.source_path());
}

void ObjectRemoverPanel::_warn_original_protected() {
    show_warning(main_window(), language_.text("original_protected_title"),
                 language_.text("original_protected_message"));
}

void ObjectRemoverPanel::_save_result() {
    if (!editor_.has_result() || save_job_->saving()) {
        return;
    }
    std::optional<std::filesystem::path> integrated_output;
    if (launch_.integrated_mode && !launch_.output_path.empty()) {
        integrated_output = expand_user(launch_.output_path);
    }
    const auto default_name = default_save_name(
        editor_.source_path(), _filename_suffix(FILENAME_SUFFIX_KEY, FILENAME_SUFFIX_FALLBACK));

    std::filesystem::path target;
    if (integrated_output) {
        target = png_output_path(*integrated_output);
        if (_is_original_file(target)) {
            _warn_original_protected();
            return;
        }
    } else {
        FileDialogRequest request;
        request.title = language_.text("save_result");
        request.file_types = save_file_types();
        request.initial_file = path_to_utf8(default_name);
        request.default_extension = PNG_EXTENSION;
        while (true) {
            // A failing dialog is a program error, reported by the callback handler.
            const auto chosen = run_file_dialog([&] { return dialogs().save_as(main_window(), request); });
            if (chosen && !chosen->empty() && _is_original_file(*chosen)) {
                _warn_original_protected();
                continue;
            }
            target = chosen.value_or(std::filesystem::path());
            break;
        }
        if (target.empty()) {
            return;
        }
    }
    // The result carries the photo's colour profile and orientation, so that it shows as the photo does.
    _write_result(editor_.result().with_metadata_of(editor_.photo()), target, integrated_output.has_value());
}

void ObjectRemoverPanel::_show_saving_progress(bool saving) {
    if (progress_bar_) {
        // An empty range is the bar's busy sweep; the full range brings the shown progress back.
        progress_bar_->setRange(0, saving ? 0 : PROGRESS_BAR_MAXIMUM);
    }
    if (saving) {
        if (progress_percent_label_) {
            set_widget_text(progress_percent_label_, "");
        }
    } else {
        show_progress_value();
    }
}

void ObjectRemoverPanel::_write_result(const Photo& image, const std::filesystem::path& target,
                                       bool integrated_output) {
    // Encoding a large photo takes seconds: the window keeps drawing and shows that it is busy. The
    // catalogs have no text of their own for saving, so the status line names the action under way
    // (the save title with an ellipsis), the pointer waits, and the controls, the back button of
    // integrated mode included, stay disabled until the file is complete.
    close_after_save_ = false;
    status_before_save_ = sidebar_ ? sidebar_->status() : std::string();
    _set_editor_enabled(false);
    if (sidebar_) {
        sidebar_->set_back_enabled(false);
    }
    _set_status(language_.text("save_result") + "…");
    _show_saving_progress(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    save_job_->start(image, target, [this, integrated_output](std::exception_ptr failure) {
        _finish_save(failure, integrated_output);
    });
}

void ObjectRemoverPanel::_finish_save(std::exception_ptr failure, bool integrated_output) {
    const bool close_requested = std::exchange(close_after_save_, false);
    QApplication::restoreOverrideCursor();
    _show_saving_progress(false);
    _set_editor_enabled(true);
    if (sidebar_) {
        sidebar_->set_back_enabled(true);
    }
    if (failure) {
        _set_status(status_before_save_);
        show_error(main_window(), language_.text("save_failed_title"),
                   language_.text("save_failed_message", {{"error", exception_message(failure)}}));
    } else {
        _set_status(language_.text("result_saved"));
    }
    if (close_requested) {
        // The close that waited for the file ends the program now, as it would have.
        close_application_();
        return;
    }
    if (!failure && integrated_output) {
        // The host reads the file once the process has ended.
        ui_.after_idle([this] { close_application_(); }, "_close_application");
    }
}

bool ObjectRemoverPanel::ready_to_close() {
    if (save_job_->saving()) {
        // Once saving has begun it completes: _finish_save closes when the file is complete.
        close_after_save_ = true;
        return false;
    }
    return true;
}

void ObjectRemoverPanel::release_before_exit() {
    progress_job_.reset();
    if (canvas_) {
        canvas_->clear_photo();
    }
}

}  // namespace lumivane
