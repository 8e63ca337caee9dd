/*
 * Paints the preview from a list of items (images, a divider, text) and turns mouse and key events
 * into moves of that divider. Items are held in device pixels and divided by the screen's ratio
 * only while painting; pointer positions are multiplied by it on arrival, so both meet in one
 * coordinate system. Questions about what lies under the pointer or how far the divider may go are
 * put to interactions_, together with a snapshot of what is drawn now. Items, drawn_ and
 * shown_photo_ describe the same picture and are cleared together.
 */
#include "workspace/ui/preview_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

#include "shell/ui/callback_guard.h"
#include "shell/ui/dark_theme.h"
#include "workspace/editor_state.h"
#include "workspace/ui/workspace_widgets.h"

namespace lumivane {

namespace {

constexpr double DIVIDER_LINE_WIDTH = 2.0;  // logical pixels
// Also sets how near the pointer must be to the divider, through divider_reach in drawn_preview.
constexpr double DIVIDER_HANDLE_RADIUS = 13.0;
constexpr double DIVIDER_ARROW_SIZE = 4.5;
// Shift with an arrow key moves the divider this many steps at once.
constexpr int DIVIDER_LARGE_KEY_STEPS = 10;

}  // namespace

PreviewCanvas::PreviewCanvas(QWidget* parent, UiScheduler& ui, EditorState& editor,
                             const InterfaceLanguage& language)
    : QWidget(parent), ui_(ui), editor_(editor), language_(language), interactions_(editor) {
    setObjectName("preview_canvas");
    setCursor(Qt::ArrowCursor);
    // The pointer's shape follows what lies under it (the divider) without a button held.
    setMouseTracking(true);
    // Focus for the arrow keys that move the divider; no focus frame is drawn.
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
}

// Rounded to the nearest pixel, not cut off: a width of 333 at a ratio of 1.5 is 499.5 and gives
// 500.
QSize PreviewCanvas::pixel_size() const {
    const double ratio = devicePixelRatioF();
    return {static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio))};
}

// Returns the first image in the list. The reference points into items_ and is good only until the
// list changes; with no image it refers to a static null image, so it never dangles for that
// reason.
const QImage& PreviewCanvas::shown_image() const {
    static const QImage none;
    for (const auto& item : items_) {
        if (item.kind == CanvasItem::Kind::image) {
            return item.image;
        }
    }
    return none;
}

// With no image this is (0, 0), which can also be a real origin; a null shown_image tells the two
// apart.
QPoint PreviewCanvas::shown_image_origin() const {
    for (const auto& item : items_) {
        if (item.kind == CanvasItem::Kind::image) {
            return item.origin;
        }
    }
    return {};
}

QString PreviewCanvas::shown_text() const {
    for (const auto& item : items_) {
        if (item.kind == CanvasItem::Kind::text) {
            return item.text;
        }
    }
    return {};
}

// With no text item the colour is an invalid QColor.
QColor PreviewCanvas::shown_text_colour() const {
    for (const auto& item : items_) {
        if (item.kind == CanvasItem::Kind::text) {
            return item.colour;
        }
    }
    return {};
}

QPoint PreviewCanvas::shown_text_centre() const {
    for (const auto& item : items_) {
        if (item.kind == CanvasItem::Kind::text) {
            return item.centre;
        }
    }
    return {};
}

// Replaces all that is shown with one text. The centre is in device pixels, like the other items'
// positions. The update requested by clear_items is painted later from the event loop, so it
// already finds the new item.
void PreviewCanvas::show_text(const QString& text, const QColor& colour, int point_size, QPoint centre) {
    clear_items();
    CanvasItem item;
    item.kind = CanvasItem::Kind::text;
    item.text = text;
    item.colour = colour;
    item.point_size = point_size;
    item.centre = centre;
    items_.push_back(std::move(item));
}

// drawn_ goes with the items, so that later pointer and key events are not judged against a
// picture that is no longer there.
void PreviewCanvas::clear_items() {
    items_.clear();
    shown_photo_ = Photo();
    drawn_.reset();
    update();
}

QPointF PreviewCanvas::to_pixels(QPointF logical) const {
    return logical * devicePixelRatioF();
}

void PreviewCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(CANVAS_BACKGROUND));
    for (const auto& item : items_) {
        // Each item starts from a fresh painter state; otherwise the clip of an image would also
        // cut the divider or text painted after it.
        painter.save();
        paint_item(painter, item);
        painter.restore();
    }
}

void PreviewCanvas::paint_item(QPainter& painter, const CanvasItem& item) const {
    const double ratio = devicePixelRatioF();
    switch (item.kind) {
        case CanvasItem::Kind::image: {
            // Dividing by the ratio cancels the painter's own scaling: 300 image pixels at a ratio
            // of 1.5 fill 200 logical units, which are 300 screen pixels again.
            const QRectF target(QPointF(item.origin) / ratio, QSizeF(item.image.size()) / ratio);
            // Leaves the part left of clip_left to whatever was painted before. With an origin of
            // 100, a clip_left of 250 and a ratio of 2, the image would start at 50 but shows from
            // 125 on.
            if (item.clip_left > item.origin.x()) {
                painter.setClipRect(
                    QRectF(QPointF(item.clip_left / ratio, target.top()), target.bottomRight()));
            }
            // One image pixel on one screen pixel, without touching the shared pixels.
            painter.drawImage(target, item.image);
            break;
        }
        case CanvasItem::Kind::divider: {
            painter.setRenderHint(QPainter::Antialiasing);
            // The line is centred on its column: column 400 at a ratio of 2 gives x = 200 and a
            // line from 199 to 201.
            const double x = item.column / ratio;
            const double top = item.top / ratio;
            const double bottom = item.bottom / ratio;
            painter.fillRect(QRectF(x - DIVIDER_LINE_WIDTH / 2, top, DIVIDER_LINE_WIDTH, bottom - top),
                             QColor(DIVIDER_LINE));
            const QPointF middle(x, (top + bottom) / 2);
            painter.setPen(QPen(QColor(DIVIDER_LINE), DIVIDER_LINE_WIDTH));
            painter.setBrush(QColor(DIVIDER_HANDLE));
            painter.drawEllipse(middle, DIVIDER_HANDLE_RADIUS, DIVIDER_HANDLE_RADIUS);
            // Two arrow heads that say "drag sideways".
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(DIVIDER_LINE));
            // The tips lie 9 and the bases 2.25 from the centre, so both arrows fit inside the
            // handle's radius of 13.
            for (const double direction : {-1.0, 1.0}) {
                const double tip = middle.x() + direction * (DIVIDER_ARROW_SIZE * 2);
                const double base = middle.x() + direction * (DIVIDER_ARROW_SIZE * 0.5);
                QPainterPath arrow;
                arrow.moveTo(tip, middle.y());
                arrow.lineTo(base, middle.y() - DIVIDER_ARROW_SIZE);
                arrow.lineTo(base, middle.y() + DIVIDER_ARROW_SIZE);
                arrow.closeSubpath();
                painter.drawPath(arrow);
            }
            break;
        }
        case CanvasItem::Kind::text: {
            QFont font = ui_font(DEFAULT_FONT_SIZE);
            font.setPointSize(item.point_size);
            painter.setFont(font);
            painter.setPen(item.colour);
            const QPointF centre = QPointF(item.centre) / ratio;
            // A box far larger than any text, centred on the point: the text is centred on it too.
            const double reach = std::max(width(), height()) + 1000.0;
            painter.drawText(QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach),
                             Qt::AlignCenter, item.text);
            break;
        }
    }
}

void PreviewCanvas::resizeEvent(QResizeEvent*) {
    // The items were laid out for the old size, so a repaint alone is not enough and a new drawing
    // is requested.
    run_guarded("<Configure>", [this] { schedule_render(); });
}

void PreviewCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const auto at = to_pixels(event->position());
        run_guarded("<ButtonPress-1>", [&] { press_at(at.x(), at.y()); });
    }
}

void PreviewCanvas::mouseMoveEvent(QMouseEvent* event) {
    const auto at = to_pixels(event->position());
    // A move event names no single button, so the set of held buttons tells a drag from plain
    // hovering.
    if (event->buttons() & Qt::LeftButton) {
        run_guarded("<B1-Motion>", [&] { drag_to(at.x(), at.y()); });
    } else {
        run_guarded("<Motion>", [&] {
            pointer_ = at;
            update_cursor();
        });
    }
}

void PreviewCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        run_guarded("<ButtonRelease-1>", [this] { release(); });
    }
}

void PreviewCanvas::keyPressEvent(QKeyEvent* event) {
    const int direction = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (direction == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Left counts as negative, so Shift with Left gives -10.
    const int steps = direction * ((event->modifiers() & Qt::ShiftModifier) ? DIVIDER_LARGE_KEY_STEPS : 1);
    bool moved = false;
    run_guarded("<Key-Arrow>", [&] {
        moved = interactions_.nudge_divider(steps, drawn_preview()) == PreviewChange::divider;
        if (moved) {
            move_divider();
        }
    });
    // When the divider did not move, the base class gets the key and leaves it unaccepted, so a
    // parent widget can still use it.
    if (!moved) {
        QWidget::keyPressEvent(event);
    }
}

void PreviewCanvas::leaveEvent(QEvent*) {
    // Makes the next update_cursor use a point far off the canvas instead of the last position
    // inside it.
    pointer_.reset();
}

DrawnPreview PreviewCanvas::drawn_preview() const {
    DrawnPreview drawn;
    drawn.base = drawn_;
    drawn.divider = std::any_of(items_.begin(), items_.end(), [](const CanvasItem& item) {
        return item.kind == CanvasItem::Kind::divider;
    });
    // The reach is in device pixels like the pointer positions: 13 at a ratio of 1.5 is 19.5 and
    // rounds to 20.
    drawn.divider_reach = static_cast<int>(std::lround(DIVIDER_HANDLE_RADIUS * devicePixelRatioF()));
    return drawn;
}

void PreviewCanvas::update_cursor() {
    // Away from the canvas the pointer is nowhere near the divider; the view still gives its shape.
    const QPointF at = pointer_.value_or(QPointF(-1e9, -1e9));
    PointerShape shape = interactions_.shape_at(at.x(), at.y(), drawn_preview());
    // Holds back only the move shape until a view has been chosen; the split shape over the
    // divider still appears.
    if (shape == PointerShape::move && arrow_until_view_chosen_) {
        shape = PointerShape::arrow;
    }
    switch (shape) {
        case PointerShape::arrow:
            setCursor(Qt::ArrowCursor);
            break;
        case PointerShape::move:
            setCursor(Qt::SizeAllCursor);
            break;
        case PointerShape::split:
            setCursor(Qt::SplitHCursor);
            break;
    }
}

}  // namespace lumivane
