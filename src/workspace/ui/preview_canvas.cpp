#include "workspace/ui/preview_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <utility>

#include "shell/ui/callback_guard.h"
#include "shell/ui/dark_theme.h"

namespace lumivane {

namespace {

constexpr const char* CANVAS_BACKGROUND = "#0f1218";

}  // namespace

PreviewCanvas::PreviewCanvas(QWidget* parent, UiScheduler& ui, EditorState& editor, Sources sources)
    : PreviewCanvas(parent) {
    ui_ = &ui;
    editor_ = &editor;
    sources_ = std::move(sources);
}

PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName("preview_canvas");
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
}

QSize PreviewCanvas::pixel_size() const {
    const double ratio = devicePixelRatioF();
    return {static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio))};
}

void PreviewCanvas::show_image(QImage image, QPoint top_left) {
    text_.clear();
    image_ = std::move(image);
    origin_ = top_left;
    update();
}

void PreviewCanvas::show_text(const QString& text, const QColor& colour, int point_size, QPoint centre) {
    image_ = QImage();
    text_ = text;
    text_colour_ = colour;
    text_point_size_ = point_size;
    text_centre_ = centre;
    update();
}

void PreviewCanvas::clear_items() {
    image_ = QImage();
    text_.clear();
    update();
}

QPointF PreviewCanvas::to_pixels(QPointF logical) const {
    return logical * devicePixelRatioF();
}

void PreviewCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(CANVAS_BACKGROUND));
    const double ratio = devicePixelRatioF();
    if (!image_.isNull()) {
        // One image pixel on one screen pixel, without touching the shared pixels.
        painter.drawImage(QRectF(QPointF(origin_) / ratio, QSizeF(image_.size()) / ratio), image_);
    } else if (!text_.isEmpty()) {
        QFont font = ui_font(DEFAULT_FONT_SIZE);
        font.setPointSize(text_point_size_);
        painter.setFont(font);
        painter.setPen(text_colour_);
        const QPointF centre = QPointF(text_centre_) / ratio;
        // A box far larger than any text, centred on the point: the text is centred on it too.
        const double reach = std::max(width(), height()) + 1000.0;
        painter.drawText(QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach),
                         Qt::AlignCenter, text_);
    }
}

void PreviewCanvas::resizeEvent(QResizeEvent*) {
    run_guarded("<Configure>", [this] { schedule_render(); });
}

void PreviewCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const auto at = to_pixels(event->position());
        run_guarded("<ButtonPress-1>", [&] { press_at(at.x(), at.y()); });
    }
}

void PreviewCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        const auto at = to_pixels(event->position());
        run_guarded("<B1-Motion>", [&] { drag_to(at.x(), at.y()); });
    }
}

void PreviewCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        run_guarded("<ButtonRelease-1>", [this] { release(); });
    }
}

}  // namespace lumivane
