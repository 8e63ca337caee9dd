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
    if (_blend_job) {
        ui().cancel(*_blend_job);
        _blend_job.reset();
    }
    _blend_job = ui().after(
        BLEND_DEBOUNCE_MS, [this] { _apply_strength(); }, "_apply_strength");
}

void ObjectRemoverPanel::_apply_strength() {
    _blend_job.reset();
    if (editor_.apply_strength()) {
        _schedule_render();
    }
}

std::string ObjectRemoverPanel::_filename_suffix(std::string_view key, std::string_view fallback) const {
    return filename_suffix_from(_language_setting(key, fallback), fallback);
}

bool ObjectRemoverPanel::_is_original_file(const std::filesystem::path& path) const {
    if (editor_.source_path().empty() || path.empty()) {
        return false;
    }
    return refers_to_same_file(path, editor_.source_path());
}

void ObjectRemoverPanel::_warn_original_protected() {
    show_warning(main_window(), _tr("original_protected_title"), _tr("original_protected_message"));
}

void ObjectRemoverPanel::_save_result() {
    if (!editor_.has_result() || save_job_->saving()) {
        return;
    }
    std::optional<std::filesystem::path> integrated_output;
    if (integrated_mode && !output_path.empty()) {
        integrated_output = expand_user(output_path);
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
        request.title = _tr("save_result");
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
    _write_result(editor_.result(), target, integrated_output.has_value());
}

void ObjectRemoverPanel::_show_saving_progress(bool saving) {
    if (progress_bar) {
        // An empty range is the bar's busy sweep; the full range brings the shown progress back.
        progress_bar->setRange(0, saving ? 0 : PROGRESS_BAR_MAXIMUM);
    }
    if (saving) {
        if (progress_percent_label) {
            set_widget_text(progress_percent_label, "");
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
    _close_after_save = false;
    _status_before_save = sidebar_ ? sidebar_->status() : std::string();
    _set_editor_enabled(false);
    if (sidebar_) {
        sidebar_->set_back_enabled(false);
    }
    _set_status(_tr("save_result") + "…");
    _show_saving_progress(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    save_job_->start(image, target, [this, integrated_output](std::exception_ptr failure) {
        _finish_save(failure, integrated_output);
    });
}

void ObjectRemoverPanel::_finish_save(std::exception_ptr failure, bool integrated_output) {
    const bool close_requested = std::exchange(_close_after_save, false);
    QApplication::restoreOverrideCursor();
    _show_saving_progress(false);
    _set_editor_enabled(true);
    if (sidebar_) {
        sidebar_->set_back_enabled(true);
    }
    if (failure) {
        _set_status(_status_before_save);
        show_error(main_window(), _tr("save_failed_title"),
                   _tr("save_failed_message", {{"error", exception_message(failure)}}));
    } else {
        _set_status(_tr("result_saved"));
    }
    if (close_requested) {
        // The close that waited for the file ends the program now, as it would have.
        _close_application();
        return;
    }
    if (!failure && integrated_output) {
        // The host reads the file once the process has ended.
        ui().after_idle([this] { _close_application(); }, "_close_application");
    }
}

}  // namespace lumivane
