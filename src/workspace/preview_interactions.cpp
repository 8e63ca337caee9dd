/*
 * Turns pointer presses, drags and key steps over the preview into changes of the editor's pan and
 * divider place. A press goes to the topmost interaction under the pointer, which stays active and
 * receives the drags until release or the next press. Each drag returns what changed.
 */
#include "workspace/preview_interactions.h"

#include <cmath>

#include "workspace/editor_state.h"

namespace lumivane {

bool PanInteraction::under(double, double, const DrawnPreview&) const {
    return editor_.view().get() == PreviewView::actual_size;
}

bool PanInteraction::press(double x, double y, const DrawnPreview&) {
    // Before the first draw of the view there is no centre to start from.
    if (!under(x, y, {}) || !editor_.has_photo() || !editor_.pan_centre()) {
        return false;
    }
    // Every drag is computed from this starting point and centre, not from the previous move, so
    // rounding does not add up.
    start_ = Start{x, y, *editor_.pan_centre()};
    return true;
}

PreviewChange PanInteraction::drag(double x, double y) {
    if (!start_) {
        return PreviewChange::nothing;
    }
    editor_.set_pan_centre(dragged_pan_centre(start_->pointer_x, start_->pointer_y, start_->centre, x, y));
    return PreviewChange::view;
}

bool DividerInteraction::under(double x, double y, const DrawnPreview& drawn) const {
    if (!drawn.divider || !drawn.base) {
        return false;
    }
    const PhotoPlacement& base = *drawn.base;
    const double column = divider_column(base, editor_.divider_place());
    // The reach counts on both sides, the height excludes its lower edge: with the column at 50, a
    // reach of 6, y 10 and height 100, x from 44 to 56 and y from 10 to below 110 hit.
    return std::abs(x - column) <= drawn.divider_reach && y >= base.y && y < base.y + base.shown_height;
}

bool DividerInteraction::press(double x, double y, const DrawnPreview& drawn) {
    if (!under(x, y, drawn)) {
        return false;
    }
    // The placement at the press is kept, so the whole drag is measured against the same
    // rectangle.
    drawn_ = drawn.base;
    return true;
}

PreviewChange DividerInteraction::drag(double x, double) {
    if (!drawn_) {
        return PreviewChange::nothing;
    }
    editor_.set_divider_place(divider_place(*drawn_, x));
    return PreviewChange::divider;
}

PreviewChange DividerInteraction::nudge(int steps, const DrawnPreview& drawn) {
    if (!drawn.divider || steps == 0) {
        return PreviewChange::nothing;
    }
    // set_divider_place clamps the sum to 0 to 1, so large steps stop at the photo's edge.
    editor_.set_divider_place(editor_.divider_place() + steps * DIVIDER_KEY_STEP);
    return PreviewChange::divider;
}

// The divider comes first because panning claims every point of the 100 % view and would otherwise
// hide it.
PreviewInteractions::PreviewInteractions(EditorState& editor)
    : divider_(editor), pan_(editor), topmost_first_{&divider_, &pan_} {}

PreviewInteraction* PreviewInteractions::under(double x, double y, const DrawnPreview& drawn) const {
    for (PreviewInteraction* interaction : topmost_first_) {
        if (interaction->under(x, y, drawn)) {
            return interaction;
        }
    }
    return nullptr;
}

PointerShape PreviewInteractions::shape_at(double x, double y, const DrawnPreview& drawn) const {
    // The active interaction keeps its shape even when the pointer has left the divider during a
    // drag.
    if (active_ != nullptr) {
        return active_->shape();
    }
    const PreviewInteraction* interaction = under(x, y, drawn);
    return interaction != nullptr ? interaction->shape() : PointerShape::arrow;
}

bool PreviewInteractions::press(double x, double y, const DrawnPreview& drawn) {
    // Ends a drag whose release never arrived; otherwise a press that hits nothing would return
    // true for the old one.
    release();
    PreviewInteraction* interaction = under(x, y, drawn);
    if (interaction != nullptr && interaction->press(x, y, drawn)) {
        active_ = interaction;
    }
    return active_ != nullptr;
}

PreviewChange PreviewInteractions::drag(double x, double y) {
    return active_ != nullptr ? active_->drag(x, y) : PreviewChange::nothing;
}

void PreviewInteractions::release() {
    if (active_ != nullptr) {
        active_->release();
        active_ = nullptr;
    }
}

}  // namespace lumivane
