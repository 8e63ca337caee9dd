#pragma once
// The preview of the work area: draws the editor's photo or result in the fitted or the 100 % view,
// merges draw requests, and pans the 100 % view with the left button. Holds at most one item (an
// image or a centred text). Positions and sizes are screen (device) pixels, so that the 100 % view
// puts one photo pixel on one screen pixel. Called on the UI thread.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/text_fields.h"
#include "imaging/photo.h"

namespace lumivane {

class EditorState;
class UiScheduler;
using UiTimerId = int;

class PreviewCanvas : public QWidget {
  public:
    // What the canvas draws from and whom it tells; the panel supplies them.
    struct Sources {
        // The image to show: the photo or its result, or none.
        std::function<Photo()> preview_image;
        // A display text of the interface language.
        std::function<std::string(std::string_view key, const TextFields& fields)> text;
        // Shows why a draw failed (the status line).
        std::function<void(const std::string& message)> report_draw_failure;
    };

    // The preview of an editor: draws through the scheduler's timers and pans the editor's view.
    PreviewCanvas(QWidget* parent, UiScheduler& ui, EditorState& editor, Sources sources);

    // The drawable size in screen pixels.
    QSize pixel_size() const;

    // Asks for a draw; requests within 40 ms make one draw.
    void schedule_render();
    // Draws now; while the layout has not given the canvas a size yet, tries again in 80 ms.
    void render();
    // The pending draw, if any.
    std::optional<UiTimerId> pending_render() const { return render_job_; }
    // Another view was chosen: the 100 % view starts from the middle again.
    void view_changed();

    // The pointer of the left button, in screen pixels: a press on the drawn 100 % view starts a
    // drag, which moves the photo with the pointer until the release.
    void press_at(double x, double y);
    void drag_to(double x, double y);
    void release();

    // Shows an image with its top-left corner at top_left; the image may share pixels that the
    // caller keeps alive (the canvas holds the QImage, not a copy of its pixels).
    void show_image(QImage image, QPoint top_left);
    // Shows a text centred on a point, in a colour and a point size of the UI font.
    void show_text(const QString& text, const QColor& colour, int point_size, QPoint centre);
    // Deletes the item on the canvas, releasing a shown image.
    void clear_items();
    // The close sequence: forgets the pending draw and drops the pixels held for display.
    void clear_photo();

    const QImage& shown_image() const { return image_; }
    QPoint shown_image_origin() const { return origin_; }
    const QString& shown_text() const { return text_; }
    QColor shown_text_colour() const { return text_colour_; }
    QPoint shown_text_centre() const { return text_centre_; }
    // The pixels on the canvas (the cut-out region or the fitted image), held while they are shown.
    const Photo& shown_photo() const { return shown_photo_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // The widget's own settings, shared by the constructor above.
    explicit PreviewCanvas(QWidget* parent);

    QPointF to_pixels(QPointF logical) const;
    void draw_preview();
    void show_draw_failure(std::exception_ptr failure);
    void arm_render(int delay_ms);

    UiScheduler* ui_ = nullptr;
    EditorState* editor_ = nullptr;
    Sources sources_;
    std::optional<UiTimerId> render_job_;
    Photo shown_photo_;

    QImage image_;
    QPoint origin_;
    QString text_;
    QColor text_colour_;
    int text_point_size_ = 0;
    QPoint text_centre_;
};

}  // namespace lumivane
