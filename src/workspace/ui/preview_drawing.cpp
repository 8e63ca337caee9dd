// The preview of the work area: merged draw requests, the fitted and 100 % views, panning.

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <exception>

#include "errors/exception_text.h"
#include "imaging/resample.h"
#include "shell/ui/ui_scheduler.h"
#include "workspace/canvas_geometry.h"
#include "workspace/ui/object_remover_panel.h"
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

void ObjectRemoverPanel::_schedule_render() {
    if (_render_job) {
        try {
            ui().cancel(*_render_job);
        } catch (...) {
            // A timer that cannot be cancelled only draws once more.
        }
    }
    _render_job = ui().after(
        RENDER_DEBOUNCE_MS, [this] { _render_canvas(); }, "_render_canvas");
}

Photo ObjectRemoverPanel::_preview_image() const {
    if (!editor_.has_result()) {
        return {};
    }
    if (_canonical_text(tool_mode.get()) == "preview_original" && editor_.has_photo()) {
        return editor_.photo();
    }
    return editor_.result();
}

void ObjectRemoverPanel::_render_canvas() {
    _render_job.reset();
    try {
        if (main_window() == nullptr || !canvas) {
            return;
        }
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QSize size = canvas->pixel_size();
        const int canvas_width = size.width();
        const int canvas_height = size.height();
        if (canvas_needs_layout(canvas_width, canvas_height)) {
            _render_job = ui().after(
                RENDER_RETRY_MS, [this] { _render_canvas(); }, "_render_canvas");
            return;
        }

        const Photo photo = _preview_image();
        canvas->clear_items();
        _canvas_photo = Photo();
        if (photo.empty()) {
            canvas->show_text(QString::fromStdString(_tr("open_image_to_begin")), QColor(EMPTY_TEXT_COLOUR),
                              EMPTY_TEXT_SIZE,
                              QPoint(half_rounded_down(canvas_width), half_rounded_down(canvas_height)));
            return;
        }

        Photo shown;
        QPoint origin;
        if (editor_.view() == PreviewView::actual_size) {
            const auto region = actual_size_region(photo.width(), photo.height(), canvas_width, canvas_height,
                                                   editor_.pan_centre());
            editor_.set_pan_centre(region.centre);
            const bool whole_photo = region.width == photo.width() && region.height == photo.height();
            // Only the visible region is copied; a photo that fits is shown from its own pixels.
            shown =
                whole_photo ? photo : crop_photo(photo, region.left, region.top, region.width, region.height);
            origin = QPoint(region.x, region.y);
        } else {
            const auto placement = fit_photo(photo.width(), photo.height(), canvas_width, canvas_height);
            shown = resize_for_display(photo, placement.width, placement.height);
            origin = QPoint(placement.x, placement.y);
        }
        _canvas_photo = shown;
        canvas->show_image(displayable(shown), origin);
    } catch (...) {
        const auto failure = std::current_exception();
        try {
            _canvas_photo = Photo();
            if (canvas) {
                const QSize size = canvas->pixel_size();
                canvas->show_text(
                    QString::fromStdString(_tr("preview_display_failed")), QColor(FAILURE_TEXT_COLOUR),
                    FAILURE_TEXT_SIZE,
                    QPoint(half_rounded_down(std::max(size.width(), FAILURE_TEXT_MIN_CANVAS)),
                           half_rounded_down(std::max(size.height(), FAILURE_TEXT_MIN_CANVAS))));
            }
            _set_status(_tr("display_error_message", {{"error", exception_message(failure)}}));
        } catch (...) {
            // Nothing more can be shown; the next draw request tries again.
        }
    }
}

void ObjectRemoverPanel::_view_changed() {
    editor_.reset_pan();
    try {
        if (canvas) {
            const bool actual_size = editor_.view() == PreviewView::actual_size;
            canvas->setCursor(actual_size ? Qt::SizeAllCursor : Qt::ArrowCursor);
        }
    } catch (...) {
        // The cursor is only a hint.
    }
    _schedule_render();
}

void ObjectRemoverPanel::_on_canvas_press(double x, double y) {
    editor_.start_pan(x, y);
}

void ObjectRemoverPanel::_on_canvas_drag(double x, double y) {
    if (editor_.drag_pan(x, y)) {
        _render_canvas();
    }
}

void ObjectRemoverPanel::_on_canvas_release(double, double) {
    editor_.end_pan();
}

}  // namespace lumivane
