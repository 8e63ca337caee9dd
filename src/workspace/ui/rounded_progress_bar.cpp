#include "workspace/ui/rounded_progress_bar.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace lumivane {

namespace {
// The busy sweep: one pass across the track per period, a segment of this share of the track,
// redrawn at this interval while it is shown.
constexpr qint64 BUSY_PERIOD_MS = 1400;
constexpr double BUSY_SEGMENT = 0.28;
constexpr int BUSY_FRAME_MS = 30;
}  // namespace

RoundedProgressBar::RoundedProgressBar(QWidget* parent, int height, int corner_radius, QColor fill,
                                       QColor track)
    : QProgressBar(parent), corner_radius_(corner_radius), fill_(fill), track_(track) {
    setRange(0, PROGRESS_BAR_MAXIMUM);
    setValue(0);
    setTextVisible(false);
    setFixedHeight(height);
    // The bar shrinks with its column on a small screen: no wider minimum than its rounded ends.
    setMinimumWidth(2 * corner_radius);
}

void RoundedProgressBar::set_fraction(double fraction) {
    setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * PROGRESS_BAR_MAXIMUM)));
}

void RoundedProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    QPainterPath shape;
    shape.addRoundedRect(track, corner_radius_, corner_radius_);
    painter.fillPath(shape, track_);
    const int span = maximum() - minimum();
    if (span <= 0) {
        // Busy: the segment enters at the left and leaves at the right, again and again.
        if (!busy_clock_.isValid()) {
            busy_clock_.start();
        }
        const double phase = static_cast<double>(busy_clock_.elapsed() % BUSY_PERIOD_MS) / BUSY_PERIOD_MS;
        const double segment = track.width() * BUSY_SEGMENT;
        const double left = track.left() - segment + phase * (track.width() + segment);
        QPainterPath sweep;
        sweep.addRoundedRect(QRectF(left, track.top(), segment, track.height()), corner_radius_,
                             corner_radius_);
        painter.fillPath(sweep.intersected(shape), isEnabled() ? fill_ : fill_.darker(150));
        QTimer::singleShot(BUSY_FRAME_MS, this, [this] { update(); });
        return;
    }
    busy_clock_.invalidate();
    if (value() <= minimum()) {
        return;
    }
    const double fraction = std::clamp(static_cast<double>(value() - minimum()) / span, 0.0, 1.0);
    // The fill is never narrower than its rounded ends, so a small value still shows as a pill.
    const double width = std::max(track.width() * fraction, std::min(track.width(), 2.0 * corner_radius_));
    QPainterPath fill;
    fill.addRoundedRect(QRectF(track.left(), track.top(), width, track.height()), corner_radius_,
                        corner_radius_);
    painter.fillPath(fill.intersected(shape), isEnabled() ? fill_ : fill_.darker(150));
}

}  // namespace lumivane
