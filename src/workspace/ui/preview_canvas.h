#pragma once
// The preview of the work area: paints the layers that the editor's state lists (the photo or the
// result, in a split also the other image right of the divider, and the divider) in the fitted or
// the 100 % view, merges draw requests, and hands the left button to the interaction under the
// pointer (panning the 100 % view, dragging the divider). Positions and
// sizes are screen (device) pixels, so that the 100 % view puts one photo pixel on one screen pixel.
// Called on the UI thread.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "imaging/photo.h"
#include "workspace/canvas_geometry.h"
#include "workspace/preview_interactions.h"
#include "workspace/preview_layers.h"

namespace lumivane {

class EditorState;
class InterfaceLanguage;
class UiScheduler;
using UiTimerId = int;

// One item on the canvas, painted in the order of the list.
struct CanvasItem {
    enum class Kind { image, divider, text };
    Kind kind = Kind::image;
    // image: the pixels with their top-left corner, shown only from clip_left rightwards.
    QImage image;
    QPoint origin;
    int clip_left = 0;
    // An image that shows right of the divider follows it: where the image stands on the canvas.
    bool follows_divider = false;
    PhotoPlacement placement;
    // divider: its column and the rows of the drawn photo it spans, bottom excluded.
    int column = 0;
    int top = 0;
    int bottom = 0;
    // text: centred on a point, in a colour and a point size of the UI font.
    QString text;
    QColor colour;
    int point_size = 0;
    QPoint centre;
};

class PreviewCanvas : public QWidget {
    Q_OBJECT

  public:
    // The preview of an editor: draws through the scheduler's timers, in the texts of the language,
    // and pans the editor's view. Every reference outlives the canvas.
    PreviewCanvas(QWidget* parent, UiScheduler& ui, EditorState& editor, const InterfaceLanguage& language);

    // The drawable size in screen pixels.
    QSize pixel_size() const;

    // Asks for a draw; requests within 40 ms make one draw.
    void schedule_render();
    // Draws now; while the layout has not given the canvas a size yet, tries again in 80 ms.
    void render();
    // The pending draw, if any.
    std::optional<UiTimerId> pending_render() const { return render_job_; }
    // Another view was chosen: the 100 % view starts from the middle again, and the pointer takes
    // the view's shape.
    void view_changed();
    // A photo was opened: the pointer shows the arrow, whatever the view, until the view is chosen
    // again.
    void photo_opened();

    // The pointer of the left button, in screen pixels: a press goes to the interaction under the
    // pointer (the divider, else the pan of the drawn 100 % view), which follows the pointer until
    // the release.
    void press_at(double x, double y);
    void drag_to(double x, double y);
    void release();
    bool dragging() const { return interactions_.dragging(); }

    // Makes each layer's pixels for its place on the canvas: crop_and_scale, unless another is set
    // (the tests set one that fails, as scaling does when memory runs out, to see a failed draw).
    using LayerScaler = std::function<Photo(const Photo& image, const PhotoPlacement& placement)>;
    void set_layer_scaler(LayerScaler scaler) { scale_layer_ = std::move(scaler); }

    // Deletes every item on the canvas, releasing shown images.
    void clear_items();
    // The close sequence: forgets the pending draw and drops the pixels held for display.
    void clear_photo();

    // What the canvas shows, in painting order.
    const std::vector<CanvasItem>& items() const { return items_; }
    // The base image (the first image item) and its corner; a null image when none is shown.
    const QImage& shown_image() const;
    QPoint shown_image_origin() const;
    // The text item's text, colour and centre; an empty text when none is shown.
    QString shown_text() const;
    QColor shown_text_colour() const;
    QPoint shown_text_centre() const;
    // The base image's pixels on the canvas (the cut-out region or the fitted image).
    const Photo& shown_photo() const { return shown_photo_; }
    // Where the base image was drawn by the last draw, if one was.
    const std::optional<PhotoPlacement>& drawn_placement() const { return drawn_; }

  signals:
    // A draw failed; the message says why, in the interface language (the status line shows it).
    void draw_failed(const QString& message);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Left and right move a drawn divider (with Shift in larger steps).
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QPointF to_pixels(QPointF logical) const;
    void draw_preview();
    void show_text(const QString& text, const QColor& colour, int point_size, QPoint centre);
    void show_draw_failure(std::exception_ptr failure);
    void arm_render(int delay_ms);
    void paint_item(QPainter& painter, const CanvasItem& item) const;
    // What the interactions measure the pointer against.
    DrawnPreview drawn_preview() const;
    // The one place that sets the pointer's shape: from the interactions, at the last pointer place.
    void update_cursor();
    // The divider moved: only its column and the clip of the image right of it change.
    void move_divider();

    UiScheduler& ui_;
    EditorState& editor_;
    const InterfaceLanguage& language_;
    std::optional<UiTimerId> render_job_;
    std::vector<CanvasItem> items_;
    // The pixels of the shown images stay alive through their QImages; the base one is kept here too.
    Photo shown_photo_;
    std::optional<PhotoPlacement> drawn_;
    LayerScaler scale_layer_ = crop_and_scale;
    PreviewInteractions interactions_;
    std::optional<QPointF> pointer_;  // where the pointer was last seen over the canvas
    bool arrow_until_view_chosen_ = false;
};

}  // namespace lumivane
