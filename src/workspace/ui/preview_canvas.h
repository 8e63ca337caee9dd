#pragma once
// The drawing surface of the preview: holds at most one item (an image or a centred text) and
// reports the pointer events of the left button. Positions and sizes are screen (device) pixels,
// so that the 100 % view puts one photo pixel on one screen pixel. Called on the UI thread.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

namespace lumivane {

class PreviewCanvas : public QWidget {
  public:
    explicit PreviewCanvas(QWidget* parent = nullptr);

    // The drawable size in screen pixels.
    QSize pixel_size() const;

    // Shows an image with its top-left corner at top_left; the image may share pixels that the
    // caller keeps alive (the canvas holds the QImage, not a copy of its pixels).
    void show_image(QImage image, QPoint top_left);
    // Shows a text centred on a point, in a colour and a point size of the UI font.
    void show_text(const QString& text, const QColor& colour, int point_size, QPoint centre);
    // Deletes the item on the canvas, releasing a shown image.
    void clear_items();
    // Drops the image held for display (the close sequence).
    void clear_photo() { clear_items(); }

    const QImage& shown_image() const { return image_; }
    QPoint shown_image_origin() const { return origin_; }
    const QString& shown_text() const { return text_; }
    QColor shown_text_colour() const { return text_colour_; }
    QPoint shown_text_centre() const { return text_centre_; }

    // Callbacks of the panel; each runs guarded. Pointer positions are in screen pixels.
    std::function<void()> on_resize;
    std::function<void(double, double)> on_press, on_drag, on_release;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPointF to_pixels(QPointF logical) const;

    QImage image_;
    QPoint origin_;
    QString text_;
    QColor text_colour_;
    int text_point_size_ = 0;
    QPoint text_centre_;
};

}  // namespace lumivane
