#pragma once
// The progress bar of the work area: a rounded track with a rounded fill. With an empty range
// (Qt's sign for busy, setRange(0, 0)) a short rounded segment sweeps across the track instead.

#include <QColor>
#include <QElapsedTimer>
#include <QProgressBar>

namespace lumivane {

// The bar runs from 0 to this value: a fraction f of the work is shown as f * PROGRESS_BAR_MAXIMUM.
inline constexpr int PROGRESS_BAR_MAXIMUM = 1000;

class RoundedProgressBar : public QProgressBar {
  public:
    RoundedProgressBar(QWidget* parent, int height, int corner_radius, QColor fill, QColor track);

    // Shows a fraction of the work (clamped to 0 ... 1).
    void set_fraction(double fraction);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int corner_radius_;
    QColor fill_;
    QColor track_;
    QElapsedTimer busy_clock_;  // the sweep's phase while the range is empty
};

}  // namespace lumivane
