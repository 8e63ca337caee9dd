// The panel's side of the preview: what it shows, and draw requests from the rest of the window.

#include "shell/ui/ui_scheduler.h"
#include "workspace/ui/object_remover_panel.h"
#include "workspace/ui/preview_canvas.h"

namespace lumivane {

void ObjectRemoverPanel::_schedule_render() {
    if (canvas_) {
        canvas_->schedule_render();
    }
}

void ObjectRemoverPanel::_render_canvas() {
    if (canvas_) {
        canvas_->render();
    }
}

Photo ObjectRemoverPanel::_preview_image() const {
    if (!editor_.has_result()) {
        return {};
    }
    if (canonical_text(tool_mode_.get()) == "preview_original" && editor_.has_photo()) {
        return editor_.photo();
    }
    return editor_.result();
}

}  // namespace lumivane
