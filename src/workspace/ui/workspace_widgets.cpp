/*
 * Creates and styles the workspace's child widgets and keeps some of them fitted to the room they
 * get. The free functions build a control, give it an object name and style, and leave its
 * lifetime to the Qt parent. The classes do their work when Qt calls them: the anchor filters
 * events and repositions its widget, while the labels choose a font size or a scaled picture at
 * paint time from the current width or pixel ratio.
 */
#include "workspace/ui/workspace_widgets.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/ui/dark_theme.h"

namespace lumivane {

// The control gets a nested layout of its own, since a box layout has one set of margins for all
// its rows. addLayout hands the cell to the column, which then owns it.
void add_row(QVBoxLayout& column, QWidget* control, Margins margins, Qt::Alignment alignment) {
    auto* cell = new QVBoxLayout;
    cell->setContentsMargins(margins.sides, margins.top, margins.sides, margins.bottom);
    cell->setSpacing(0);
    cell->addWidget(control, 0, alignment);
    column.addLayout(cell);
}

void colour_text(QLabel& label, const char* colour) {
    label.setStyleSheet(QString("color: %1; background: transparent;").arg(QString::fromLatin1(colour)));
}

QLabel* make_label(QWidget* parent, const char* name, const QFont& font, const char* colour) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(font);
    colour_text(*label, colour);
    return label;
}

QLabel* make_wrapped_label(QWidget* parent, const char* name, int wrap, const QFont& font,
                           const char* colour) {
    auto* label = make_label(parent, name, font, colour);
    label->setWordWrap(true);
    label->setMaximumWidth(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* make_button(QWidget* parent, const char* name, int height, const QFont& font, const char* colour,
                         const char* hover, int corner_radius) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedHeight(height);
    button->setFont(font);
    style_button(*button, colour, hover, corner_radius);
    return button;
}

QWidget* transparent_frame(QWidget* parent) {
    auto* frame = new QWidget(parent);
    frame->setAttribute(Qt::WA_TranslucentBackground);
    return frame;
}

// Pending layout requests are delivered first, to all receivers, so that repaint() works with
// final geometry. repaint() paints before it returns, where update() would wait for the event
// loop. Null entries are skipped.
void draw_now(std::initializer_list<QWidget*> widgets) {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (auto* widget : widgets) {
        if (widget != nullptr && widget->isVisible()) {
            widget->repaint();
        }
    }
}

// The anchor is a child of the floating widget and is destroyed with it. The floating widget must
// already have a parent, which is dereferenced here.
TopRightAnchor::TopRightAnchor(QWidget* floating, int right, int top)
    : QObject(floating), floating_(floating), right_(right), top_(top) {
    floating->parentWidget()->installEventFilter(this);
    floating->installEventFilter(this);
    place();
}

// It only observes: the base class's result lets the event go on to its receiver. A Resize of the
// floating widget matches neither case, so adjustSize() in place() does not start another round
// that way.
bool TopRightAnchor::eventFilter(QObject* watched, QEvent* event) {
    const bool parent_resized = watched == floating_->parentWidget() && event->type() == QEvent::Resize;
    const bool content_changed = watched == floating_ && event->type() == QEvent::LayoutRequest;
    if (parent_resized || content_changed) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

// Resetting room_ to -1 makes the next place() see a change, so the new callback is called at
// once.
void TopRightAnchor::on_room_changed(std::function<void(int)> callback) {
    room_changed_ = std::move(callback);
    room_ = -1;
    place();
}

// The size is settled before the move, which needs the new width: in a parent 1000 wide, with
// right_ 20 and a widget 180 wide, x is 800 and the room 200.
void TopRightAnchor::place() {
    floating_->adjustSize();
    floating_->move(floating_->parentWidget()->width() - right_ - floating_->width(), top_);
    floating_->raise();
    const int room = floating_->width() + right_;
    if (room != room_ && room_changed_) {
        // Stored before the call, so that a place() started from within the callback finds no
        // change and does not call it again.
        room_ = room;
        room_changed_(room);
    }
}

FittedTextLabel::FittedTextLabel(QWidget* parent) : QLabel(parent) {
    // With the Ignored policy the layout disregards the text's width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QFont FittedTextLabel::fitted_font() const {
    QFont fitted = font();
    const int room = contentsRect().width();
    // From 16 pixels it tries 16, 15, 14, 13 and 12, and keeps 12 if none fits. A font set in
    // points has pixelSize() -1, so the loop is skipped and the font returned unchanged.
    for (int size = font().pixelSize(); size >= MIN_FITTED_FONT_SIZE; --size) {
        fitted.setPixelSize(size);
        if (QFontMetrics(fitted).horizontalAdvance(text()) <= room) {
            break;
        }
    }
    return fitted;
}

void FittedTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont fitted = fitted_font();
    const QRect room = contentsRect();
    const QString shown = QFontMetrics(fitted).elidedText(text(), Qt::ElideRight, room.width());
    painter.setFont(fitted);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(room, static_cast<int>(alignment()), shown);
}

PreferredWidthFrame::PreferredWidthFrame(QWidget* parent, int preferred_width)
    : QWidget(parent), preferred_width_(preferred_width) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize PreferredWidthFrame::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    // Only the hint is raised: content 180 wide with a preferred width of 240 asks for 240,
    // content 300 wide for 300.
    hint.setWidth(std::max(hint.width(), preferred_width_));
    return hint;
}

SharpPictureLabel::SharpPictureLabel(QWidget* parent, const QImage& picture, QSize display_size)
    : QLabel(parent), picture_(picture), display_size_(display_size) {
    QPixmap pixmap = QPixmap::fromImage(picture);
    // A picture 400 pixels wide shown at 200 gets ratio 2. The display width is the divisor and
    // must not be zero.
    pixmap.setDevicePixelRatio(static_cast<double>(picture.width()) / display_size.width());
    setPixmap(pixmap);
    setFixedSize(display_size);
}

void SharpPictureLabel::paintEvent(QPaintEvent*) {
    const double ratio = devicePixelRatioF();
    const QSize device(qRound(display_size_.width() * ratio), qRound(display_size_.height() * ratio));
    // The scaled copy is kept until the device size changes: 200 x 50 at ratio 1.5 needs 300 x 75.
    // It starts as a null pixmap, so the first paint fills it.
    if (scaled_.size() != device) {
        const QImage image = picture_.size() == device
                                 ? picture_
                                 : picture_.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled_ = QPixmap::fromImage(image);
    }
    scaled_.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.drawPixmap(QPointF(0, 0), scaled_);
}

}  // namespace lumivane
