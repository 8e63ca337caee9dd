// Opening a photo by dropping its file on the window.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <optional>

#include "base/utf8_text.h"
#include "shell/ui/callback_guard.h"
#include "shell/ui/ui_scheduler.h"
#include "workspace/denoise_job.h"
#include "workspace/ui/object_remover_panel.h"
#include "workspace/ui/save_flow.h"

namespace lumivane {

namespace {

// The one local file that the drag carries; nothing for several files, a folder's contents, text or
// a web address.
std::optional<std::filesystem::path> dropped_file(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return std::nullopt;
    }
    return path_from_utf8(urls.front().toLocalFile().toStdString());
}

}  // namespace

bool ObjectRemoverPanel::takes_dropped_photo() const {
    return !launch_.integrated_mode && !denoise_job_->running() && !save_flow_->saving() &&
           !file_dialog_open_;
}

void ObjectRemoverPanel::dragEnterEvent(QDragEnterEvent* event) {
    run_guarded("<DragEnter>", [&] {
        if (takes_dropped_photo() && dropped_file(event->mimeData())) {
            event->acceptProposedAction();
        } else {
            event->ignore();
        }
    });
}

void ObjectRemoverPanel::dropEvent(QDropEvent* event) {
    run_guarded("<Drop>", [&] {
        const std::optional<std::filesystem::path> path = dropped_file(event->mimeData());
        if (!takes_dropped_photo() || !path) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        // Opened once the drop has ended: the large-photo question or an error dialog would otherwise
        // hold the program the file came from until it is answered.
        ui_.after(
            0, [this, photo_path = *path] { _open_image(photo_path); }, "_open_image");
    });
}

}  // namespace lumivane
