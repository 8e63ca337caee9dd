#include "workspace/ui/save_flow.h"

#include <QApplication>
#include <QCursor>
#include <QMainWindow>
#include <optional>
#include <utility>
#include <vector>

#include "base/exception_text.h"
#include "base/utf8_text.h"
#include "i18n/interface_language.h"
#include "i18n/ui/dialog_service.h"
#include "imaging/file_identity.h"
#include "imaging/image_io.h"
#include "shell/paths.h"
#include "shell/ui/ui_scheduler.h"
#include "workspace/editor_state.h"
#include "workspace/save_job.h"
#include "workspace/save_naming.h"
#include "workspace/ui/metadata_warnings.h"
#include "workspace/ui/native_dialog_restore.h"

namespace lumivane {

namespace {

// The save dialog's file types, shown as they stand.
const std::vector<FileType>& save_file_types() {
    static const std::vector<FileType> types = {
        {"PNG", "*.png"}, {"JPEG", "*.jpg *.jpeg"}, {"WebP", "*.webp"}};
    return types;
}

}  // namespace

SaveFlow::SaveFlow(Surroundings surroundings, const EditorState& editor, WorkspaceLaunch launch,
                   PostToUi post)
    : window_(std::move(surroundings)),
      editor_(editor),
      launch_(std::move(launch)),
      job_(std::make_unique<SaveJob>(std::move(post))) {}

SaveFlow::~SaveFlow() {
    // A save runs to its end first, so its file is complete.
    const bool was_saving = job_->saving();
    job_.reset();
    if (was_saving) {
        // The finish step that would have restored the cursor can no longer run.
        QApplication::restoreOverrideCursor();
    }
}

bool SaveFlow::saving() const {
    return job_->saving();
}

std::string SaveFlow::_filename_suffix(std::string_view key, std::string_view fallback) const {
    return filename_suffix_from(window_.language.setting(key, fallback), fallback);
}

bool SaveFlow::_is_original_file(const std::filesystem::path& path) const {
    if (editor_.source_path().empty() || path.empty()) {
        return false;
    }
    return refers_to_same_file(path, editor_.source_path());
}

void SaveFlow::_warn_original_protected() {
    show_warning(&window_.main_window, window_.language.text("original_protected_title"),
                 window_.language.text("original_protected_message"));
}

void SaveFlow::_save_result() {
    if (!editor_.has_result() || job_->saving()) {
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
        request.title = window_.language.text("save_result");
        request.file_types = save_file_types();
        request.initial_file = path_to_utf8(default_name);
        request.default_extension = PNG_EXTENSION;
        while (true) {
            // A failing dialog is a program error, reported by the callback handler.
            const auto chosen = run_file_dialog(
                window_.placement, [&] { return dialogs().save_as(&window_.main_window, request); });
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
    write(editor_.result().with_metadata_of(editor_.photo()), target, integrated_output.has_value());
}

void SaveFlow::write(const Photo& image, const std::filesystem::path& target, bool integrated_output) {
    // Encoding a large photo takes seconds: the window keeps drawing and shows that it is busy. The
    // catalogs have no text of their own for saving, so the status line names the action under way
    // (the save title with an ellipsis), the pointer waits, and the controls, the back button of
    // integrated mode included, stay disabled until the file is complete.
    close_after_save_ = false;
    emit saving_changed(true);
    emit status_changed(QString::fromStdString(window_.language.text("save_result") + "…"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    job_->start(image, target,
                [this, integrated_output](std::exception_ptr failure, const SaveJob::LeftOut& left_out) {
                    finish(failure, left_out, integrated_output);
                });
}

void SaveFlow::finish(std::exception_ptr failure, const std::vector<std::string>& left_out,
                      bool integrated_output) {
    const bool close_waited = std::exchange(close_after_save_, false);
    QApplication::restoreOverrideCursor();
    emit saving_changed(false);
    if (failure) {
        show_error(&window_.main_window, window_.language.text("save_failed_title"),
                   window_.language.text("save_failed_message", {{"error", exception_message(failure)}}));
    } else {
        emit status_changed(QString::fromStdString(window_.language.text("result_saved")));
    }
    if (close_waited) {
        // The close that waited for the file ends the program now, as it would have.
        emit close_requested();
        return;
    }
    if (!failure) {
        // Told once the file is complete and before an integrated output hands it back.
        show_metadata_warnings(&window_.main_window, window_.language, "metadata_save_warning_message",
                               left_out);
    }
    if (!failure && integrated_output) {
        // The host reads the file once the process has ended.
        window_.ui.after_idle([this] { emit close_requested(); }, "_close_application");
    }
}

bool SaveFlow::ready_to_close() {
    if (job_->saving()) {
        // Once saving has begun it completes: finish closes when the file is complete.
        close_after_save_ = true;
        return false;
    }
    return true;
}

}  // namespace lumivane
