// The panel's side of the preview: what it shows, draw requests from the rest of the window, and the
// strength blend that makes the result the preview shows.

#include "shell/ui/ui_scheduler.h"
#include "workspace/ui/object_remover_panel.h"
#include "workspace/ui/preview_canvas.h"

namespace lumivane {

namespace {

// Rest after the last slider movement before blending.
constexpr int BLEND_DEBOUNCE_MS = 120;

}  // namespace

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

}  // namespace lumivane
