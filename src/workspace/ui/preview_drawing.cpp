// The preview's drawing: merged draw requests, the fitted and 100 % views, panning.

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <exception>

#include "base/exception_text.h"
#include "imaging/resample.h"
#include "shell/ui/ui_scheduler.h"
#include "workspace/canvas_geometry.h"
#include "workspace/editor_state.h"
#include "workspace/ui/preview_canvas.h"

namespace lumivane {

namespace {

constexpr int RENDER_DEBOUNCE_MS = 40;
constexpr int RENDER_RETRY_MS = 80;
constexpr const char* EMPTY_TEXT_COLOUR = "#8f99aa";
constexpr int EMPTY_TEXT_SIZE = 15;
constexpr const char* FAILURE_TEXT_COLOUR = "#ff6b6b";
constexpr int FAILURE_TEXT_SIZE = 14;
// The failure text stays on screen even on a canvas that has no size yet.
constexpr int FAILURE_TEXT_MIN_CANVAS = 20;

// A QImage over the photo's own pixels; the image keeps a share of them alive.
QImage displayable(const Photo& photo) {
    auto* keeper = new Photo(photo);
    return QImage(
        keeper->pixels().data(), keeper->width(), keeper->height(),
        static_cast<qsizetype>(keeper->row_bytes()), QImage::Format_RGB888,
        [](void* info) { delete static_cast<Photo*>(info); }, keeper);
}

}  // namespace

void PreviewCanvas::arm_render(int delay_ms) {
    // The timer may outlive the canvas (a start-up failure replaces the whole work area).
    render_job_ = ui_->after(
        delay_ms,
        [canvas = QPointer<PreviewCanvas>(this)] {
            if (canvas) {
                canvas->render();
            }
        },
        "_render_canvas");
}

void PreviewCanvas::schedule_render() {
    if (ui_ == nullptr) {
        return;
    }
    if (render_job_) {
        ui_->cancel(*render_job_);
    }
    arm_render(RENDER_DEBOUNCE_MS);
}

void PreviewCanvas::render() {
    render_job_.reset();
    if (ui_ == nullptr || editor_ == nullptr) {
        return;
    }
    try {
        draw_preview();
    } catch (...) {
        show_draw_failure(std::current_exception());
    }
}

void PreviewCanvas::draw_preview() {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QSize size = pixel_size();
    const int canvas_width = size.width();
    const int canvas_height = size.height();
    if (canvas_needs_layout(canvas_width, canvas_height)) {
        arm_render(RENDER_RETRY_MS);
        return;
    }

    const Photo photo = sources_.preview_image();
    clear_items();
    shown_photo_ = Photo();
    if (photo.empty()) {
        show_text(QString::fromStdString(sources_.text("open_image_to_begin", {})), QColor(EMPTY_TEXT_COLOUR),
                  EMPTY_TEXT_SIZE, QPoint(half_rounded_down(canvas_width), half_rounded_down(canvas_height)));
        return;
    }

    Photo shown;
    QPoint origin;
    if (editor_->view().get() == PreviewView::actual_size) {
        const auto region = actual_size_region(photo.width(), photo.height(), canvas_width, canvas_height,
                                               editor_->pan_centre());
        editor_->set_pan_centre(region.centre);
        const bool whole_photo = region.width == photo.width() && region.height == photo.height();
        // Only the visible region is copied; a photo that fits is shown from its own pixels.
        shown = whole_photo ? photo : crop_photo(photo, region.left, region.top, region.width, region.height);
        origin = QPoint(region.x, region.y);
    } else {
        const auto placement = fit_photo(photo.width(), photo.height(), canvas_width, canvas_height);
        shown = resize_for_display(photo, placement.width, placement.height);
        origin = QPoint(placement.x, placement.y);
    }
    shown_photo_ = shown;
    show_image(displayable(shown), origin);
}

void PreviewCanvas::show_draw_failure(std::exception_ptr failure) {
    try {
        shown_photo_ = Photo();
        const QSize size = pixel_size();
        show_text(QString::fromStdString(sources_.text("preview_display_failed", {})),
                  QColor(FAILURE_TEXT_COLOUR), FAILURE_TEXT_SIZE,
                  QPoint(half_rounded_down(std::max(size.width(), FAILURE_TEXT_MIN_CANVAS)),
                         half_rounded_down(std::max(size.height(), FAILURE_TEXT_MIN_CANVAS))));
        sources_.report_draw_failure(
            sources_.text("display_error_message", {{"error", exception_message(failure)}}));
    } catch (...) {
        // Nothing more can be shown; the next draw request tries again.
    }
}

void PreviewCanvas::view_changed() {
    if (editor_ == nullptr) {
        return;
    }
    editor_->reset_pan();
    setCursor(editor_->view().get() == PreviewView::actual_size ? Qt::SizeAllCursor : Qt::ArrowCursor);
    schedule_render();
}

void PreviewCanvas::press_at(double x, double y) {
    if (editor_ != nullptr) {
        editor_->start_pan(x, y);
    }
}

void PreviewCanvas::drag_to(double x, double y) {
    if (editor_ != nullptr && editor_->drag_pan(x, y)) {
        render();
    }
}

void PreviewCanvas::release() {
    if (editor_ != nullptr) {
        editor_->end_pan();
    }
}

void PreviewCanvas::clear_photo() {
    render_job_.reset();
    shown_photo_ = Photo();
    clear_items();
}

}  // namespace lumivane
