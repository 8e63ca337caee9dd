// The preview's drawing: merged draw requests, the layers placed in the fitted or the 100 % view,
// panning.

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <algorithm>
#include <exception>

#include "base/exception_text.h"
#include "i18n/interface_language.h"
#include "shell/ui/ui_scheduler.h"
#include "workspace/canvas_geometry.h"
#include "workspace/editor_state.h"
#include "workspace/preview_layers.h"
#include "workspace/ui/preview_canvas.h"
#include "workspace/ui/workspace_widgets.h"

namespace lumivane {

namespace {

constexpr int RENDER_DEBOUNCE_MS = 40;
constexpr int RENDER_RETRY_MS = 80;
constexpr int EMPTY_TEXT_SIZE = 15;
constexpr int FAILURE_TEXT_SIZE = 14;
// The failure text stays on screen even on a canvas that has no size yet.
constexpr int FAILURE_TEXT_MIN_CANVAS = 20;

// A QImage over the photo's own pixels; the image keeps a share of them alive.
QImage displayable(const Photo& photo) {
    // The image only wraps the pixel buffer, so a heap copy of the photo travels with it as the
    // cleanup argument. Qt calls the cleanup function when the last QImage sharing the buffer
    // goes, and that deletes the copy.
    auto* keeper = new Photo(photo);
    return QImage(
        keeper->pixels().data(), keeper->width(), keeper->height(),
        static_cast<qsizetype>(keeper->row_bytes()), QImage::Format_RGB888,
        [](void* info) { delete static_cast<Photo*>(info); }, keeper);
}

// The part of the canvas a layer is laid out in: its left column and its width.
struct LayerArea {
    int x = 0;
    int width = 0;
};

// Rounds both edges and takes the difference, so two areas that meet at one fraction share one
// column edge, with no gap or overlap. From 0.5 to 1.0 of 1000 columns gives x 500 and width 500.
// The width is at least 1, even when both edges round to the same column.
LayerArea area_of(const PreviewLayer& layer, int canvas_width) {
    const auto left = static_cast<int>(round_half_even(layer.area_left * canvas_width));
    const auto right = static_cast<int>(round_half_even(layer.area_right * canvas_width));
    return {left, std::max(1, right - left)};
}

}  // namespace

void PreviewCanvas::arm_render(int delay_ms) {
    // The timer may outlive the canvas (a start-up failure replaces the whole work area).
    render_job_ = ui_.after(
        delay_ms,
        [canvas = QPointer<PreviewCanvas>(this)] {
            // The QPointer turns null when the canvas is destroyed, so a late timer does nothing.
            if (canvas) {
                canvas->render();
            }
        },
        "_render_canvas");
}

void PreviewCanvas::schedule_render() {
    // Each request restarts the wait: requests at 0, 30 and 60 ms make one draw at about 100 ms.
    if (render_job_) {
        ui_.cancel(*render_job_);
    }
    arm_render(RENDER_DEBOUNCE_MS);
}

void PreviewCanvas::render() {
    // Cleared before the draw, because draw_preview may arm a retry whose id must stay in
    // render_job_.
    render_job_.reset();
    try {
        draw_preview();
    } catch (...) {
        show_draw_failure(std::current_exception());
    }
}

void PreviewCanvas::draw_preview() {
    // Delivers the waiting layout requests of all widgets first, so that the size read next is the
    // one the layout gives.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QSize size = pixel_size();
    const int canvas_width = size.width();
    const int canvas_height = size.height();
    // Returns before anything is cleared, so the items already shown stay until the retry.
    if (canvas_needs_layout(canvas_width, canvas_height)) {
        arm_render(RENDER_RETRY_MS);
        return;
    }

    // Fetched before the clear: if this throws, the old items have not been deleted yet. The old
    // images are then let go before new ones are scaled.
    const PreviewLayers layers = editor_.preview_layers();
    clear_items();
    if (layers.empty()) {
        show_text(QString::fromStdString(language_.text("open_image_to_begin")), QColor(EMPTY_CANVAS_TEXT),
                  EMPTY_TEXT_SIZE, QPoint(half_rounded_down(canvas_width), half_rounded_down(canvas_height)));
        return;
    }

    const bool actual_size = editor_.view().get() == PreviewView::actual_size;
    // The new items are gathered in locals and reach the members only after every layer has been
    // scaled, so a failure halfway leaves no partial list.
    std::vector<CanvasItem> items;
    std::optional<PhotoPlacement> base;
    Photo base_pixels;
    for (const PreviewLayer& layer : layers) {
        if (layer.kind == PreviewLayer::Kind::divider) {
            // The divider is measured against the base image, so that image must come earlier in
            // the list; without one the divider is skipped.
            if (base) {
                CanvasItem divider;
                divider.kind = CanvasItem::Kind::divider;
                divider.column = divider_column(*base, layer.from);
                divider.top = base->y;
                // One past the last row: a photo at y 100 that is 600 high spans rows 100 to 699.
                divider.bottom = base->y + base->shown_height;
                items.push_back(std::move(divider));
            }
            continue;
        }
        const Photo& image = layer.image;
        const LayerArea area = area_of(layer, canvas_width);
        PhotoPlacement placement;
        if (actual_size) {
            // Every image of the 100 % view shows the same region; the first draw of the view sets it.
            const auto region = actual_size_region(image.width(), image.height(), area.width, canvas_height,
                                                   editor_.pan_centre());
            // Drawing therefore writes to the editor's state: the centre returned with the region
            // replaces the one asked for.
            editor_.set_pan_centre(region.centre);
            placement = placement_of(region);
        } else {
            placement = placement_of(fit_photo(image.width(), image.height(), area.width, canvas_height),
                                     image.width(), image.height());
        }
        // The placement so far counts from the area's left edge. It must become a canvas position
        // before the clip, the item and the base are taken from it: x 20 in an area starting at
        // 500 becomes 520.
        placement.x += area.x;
        const Photo pixels = scale_layer_(image, placement);
        CanvasItem item;
        item.kind = CanvasItem::Kind::image;
        item.image = displayable(pixels);
        item.origin = QPoint(placement.x, placement.y);
        item.clip_left = divider_column(placement, layer.from);
        // The base image never follows the divider; a later image does if it starts right of the
        // canvas's left edge.
        item.follows_divider = base.has_value() && layer.from > 0.0;
        item.placement = placement;
        items.push_back(std::move(item));
        if (!base) {
            base = placement;
            base_pixels = pixels;
        }
    }
    items_ = std::move(items);
    shown_photo_ = base_pixels;
    drawn_ = base;
    update();
    // Comes after the new placement is stored, as the pointer may now be over something else
    // without having moved.
    update_cursor();
}

// Works on the pixels of the last draw, so a divider drag costs a repaint and no scaling. The
// divider is placed by the base image, each following image by its own placement.
void PreviewCanvas::move_divider() {
    const double place = editor_.divider_place();
    for (CanvasItem& item : items_) {
        if (item.kind == CanvasItem::Kind::divider && drawn_) {
            item.column = divider_column(*drawn_, place);
        } else if (item.kind == CanvasItem::Kind::image && item.follows_divider) {
            item.clip_left = divider_column(item.placement, place);
        }
    }
    update();
}

// Has its own try block because fetching the size or the texts can fail too, and render calls it
// from a catch handler. The text goes on the canvas before the signal is sent, so it is there even
// if a receiver throws.
void PreviewCanvas::show_draw_failure(std::exception_ptr failure) {
    try {
        const QSize size = pixel_size();
        show_text(QString::fromStdString(language_.text("preview_display_failed")),
                  QColor(CANVAS_FAILURE_TEXT), FAILURE_TEXT_SIZE,
                  QPoint(half_rounded_down(std::max(size.width(), FAILURE_TEXT_MIN_CANVAS)),
                         half_rounded_down(std::max(size.height(), FAILURE_TEXT_MIN_CANVAS))));
        emit draw_failed(QString::fromStdString(
            language_.text("display_error_message", {{"error", exception_message(failure)}})));
    } catch (...) {
        // Nothing more can be shown; the next draw request tries again.
    }
}

// Ends a running drag first, since it was measured against the old view. The new view is drawn
// after the debounce, and that draw sets the cursor again.
void PreviewCanvas::view_changed() {
    interactions_.release();
    editor_.reset_pan();
    arrow_until_view_chosen_ = false;
    update_cursor();
    schedule_render();
}

// Asks for no draw itself; view_changed clears the flag again.
void PreviewCanvas::photo_opened() {
    interactions_.release();
    arrow_until_view_chosen_ = true;
    update_cursor();
}

void PreviewCanvas::press_at(double x, double y) {
    pointer_ = QPointF(x, y);
    interactions_.press(x, y, drawn_preview());
    update_cursor();
}

void PreviewCanvas::drag_to(double x, double y) {
    pointer_ = QPointF(x, y);
    // A panned view shows other photo pixels and needs a full draw, while a moved divider only
    // shifts columns in the existing items.
    switch (interactions_.drag(x, y)) {
        case PreviewChange::view:
            // The drag draws at once, not through the debounce.
            render();
            break;
        case PreviewChange::divider:
            move_divider();
            break;
        case PreviewChange::nothing:
            break;
    }
}

void PreviewCanvas::release() {
    interactions_.release();
    update_cursor();
}

// Only the id is forgotten here; the scheduler is not called, unlike in schedule_render, which
// cancels.
void PreviewCanvas::clear_photo() {
    render_job_.reset();
    clear_items();
}

}  // namespace lumivane
