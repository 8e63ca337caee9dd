// Opening a photo: from a path or through the open dialog, asking first about very large photos.

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPushButton>
#include <string_view>

#include "base/exception_text.h"
#include "base/lumivane_error.h"
#include "errors/ui/friendly_dialogs.h"
#include "i18n/interface_language.h"
#include "i18n/ui/dialog_service.h"
#include "imaging/image_formats.h"
#include "imaging/image_io.h"
#include "shell/paths.h"
#include "shell/ui/ui_scheduler.h"
#include "shell/window_placement.h"
#include "workspace/denoise_job.h"
#include "workspace/memory_estimate.h"
#include "workspace/ui/metadata_warnings.h"
#include "workspace/ui/native_dialog_restore.h"
#include "workspace/ui/object_remover_panel.h"
#include "workspace/ui/preview_canvas.h"
#include "workspace/ui/progress_display.h"
#include "workspace/ui/save_flow.h"
#include "workspace/ui/sidebar.h"

namespace lumivane {

namespace {

// A label beginning with this prefix is a message key, shown translated.
constexpr std::string_view FILE_TYPE_KEY_PREFIX = "filetype_";
// The second render after opening, once the layout has settled.
constexpr int SECOND_RENDER_DELAY_MS = 120;

}  // namespace

// Runs in three stages: choose the file, check and decode it, then replace the photo in the
// editor. Until the last stage a return leaves the earlier photo in place. The busy check belongs
// here as well as in the drop handler, because a drop calls this later through the scheduler, when
// a job may have started.
void ObjectRemoverPanel::_open_image(const std::optional<std::filesystem::path>& path) {
    // A running job works on a copy of this photo; a save in progress writes the current result.
    if (denoise_job_->running() || save_flow_->saving() || file_dialog_open_) {
        return;
    }
    // An empty path counts as no path, so it also leads to the dialog.
    std::filesystem::path filename = path.value_or(std::filesystem::path());
    const bool use_dialog = filename.empty();
    if (use_dialog) {
        file_dialog_open_ = true;
    }

    // The exception is kept instead of returning from the catch block, so the steps below still
    // clear the flag and enable the open button again.
    std::exception_ptr dialog_failure;
    try {
        if (sidebar_) {
            sidebar_->set_open_enabled(false);
        }
        if (use_dialog) {
            // Delivers layout requests still queued for the widgets before the dialog takes over.
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            FileDialogRequest request;
            request.title = language_.text("open_image");
            for (const auto& [label, patterns] : supported_file_patterns()) {
                const bool is_key = label.starts_with(FILE_TYPE_KEY_PREFIX);
                request.file_types.push_back(
                    {is_key ? language_.text(label) : std::string(label), std::string(patterns)});
            }
            // In integrated mode the host decides where the user is; the dialog starts where the system puts
            // it.
            if (!launch_.integrated_mode) {
                request.initial_directory = _load_last_image_directory();
            }
            // A dialog closed without a choice gives no value and so an empty filename, which ends
            // the method further down without a message.
            filename = run_file_dialog(placement_, [&] {
                           return dialogs().open_file(main_window(), request);
                       }).value_or(std::filesystem::path());
        }
    } catch (...) {
        dialog_failure = std::current_exception();
    }
    if (dialog_failure) {
        show_error(main_window(), language_.text("file_dialog_open_failed_title"),
                   language_.text("file_dialog_open_failed_message",
                                  {{"error", exception_message(dialog_failure)}}));
    }

    if (use_dialog) {
        // Cleared after the failure message, so a request arriving while that message is up is
        // still ignored.
        file_dialog_open_ = false;
    }
    if (sidebar_) {
        sidebar_->set_open_enabled(!denoise_job_->running());
    }
    if (dialog_failure || filename.empty()) {
        return;
    }

    Photo photo;
    try {
        // Size and memory are checked before decode_photo, so a photo that is declined or does not
        // fit is never decoded.
        const auto size = read_image_size(filename);
        if (!_vrel_confirm_large_image(main_window(), size.width, size.height)) {
            return;
        }
        const double needed =
            estimated_open_memory(size.width, size.height, read_image_format(filename), size.depth);
        if (const auto shortage = memory_shortage(size.width, size.height, needed, memory_probe_())) {
            // Thrown so that a shortage reaches the same message as an unreadable file, through
            // the catch below.
            throw LumivaneError(*shortage);
        }
        photo = decode_photo(filename);
    } catch (...) {
        show_error(main_window(), language_.text("image_open_failed_title"),
                   language_.text("image_open_failed_message",
                                  {{"error", exception_message(std::current_exception())}}));
        return;
    }

    // Remembered only for a file picked in the dialog, and only once it has decoded. A dropped
    // photo or a damaged file leaves the stored directory alone.
    if (use_dialog && !launch_.integrated_mode) {
        _save_last_image_directory(filename);
    }
    editor_.open_photo(photo, filename);
    if (canvas_) {
        canvas_->photo_opened();
    }
    editor_.preview_source().set(PreviewSource::result);
    _set_editor_enabled(true);
    // False here as after a cancelled or failed job; true is passed only when a denoise has
    // finished.
    progress_->_stop_progress(false);
    set_status(language_.text("photo_ready"));

    // Pending layout requests are handled first, so the render is scheduled against current widget
    // sizes; the second one, 120 ms later, picks up layout changes that come after.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    _schedule_render();
    ui_.after(
        SECOND_RENDER_DELAY_MS, [this] { _schedule_render(); }, "_schedule_render");
    // The photo is open and drawn behind the warning.
    show_metadata_warnings(main_window(), language_, "metadata_open_warning_message",
                           photo.metadata().warnings);
}

}  // namespace lumivane
