#pragma once
// Building blocks of the workspace layout: the colours and sizes shared by the header, sidebar and
// work area, rows with their own margins, and the few widgets the layout needs beyond Qt's.
// Called on the UI thread.

#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QWidget>
#include <Qt>
#include <functional>
#include <initializer_list>

class QFont;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace lumivane {

inline constexpr int HEADER_HEIGHT = 62;
inline constexpr int SIDEBAR_WIDTH = 330;
inline constexpr int TEXT_WRAP = 275;  // line length of the sidebar's notes

inline constexpr const char* HEADER_BACKGROUND = "#0f1218";
inline constexpr const char* SIDEBAR_BACKGROUND = "#11141b";
inline constexpr const char* WORK_BACKGROUND = "#0b0d12";
inline constexpr const char* BRIGHT_TEXT = "#f4f7fb";
inline constexpr const char* MUTED_TEXT = "#aab3c2";
inline constexpr const char* SLIDER_TITLE_TEXT = "#cfd6e2";
inline constexpr const char* PROGRESS_TEXT = "#9faeff";
inline constexpr const char* PROGRESS_TRACK = "#262c38";
inline constexpr const char* GREEN = "#1d9b67";
inline constexpr const char* GREEN_HOVER = "#168057";
inline constexpr const char* RED = "#b8443f";  // the cancel button
inline constexpr const char* RED_HOVER = "#9a3733";
inline constexpr const char* PURPLE = "#6c5ce7";  // the save button
inline constexpr const char* PURPLE_HOVER = "#5948d8";
inline constexpr const char* HELP_GREEN = "#54b948";
inline constexpr const char* HELP_GREEN_HOVER = "#449c3a";
inline constexpr const char* BACK_RED = "#c42b1c";  // the back button of integrated mode
inline constexpr const char* BACK_RED_HOVER = "#a82318";
inline constexpr const char* SIDEBAR_SEPARATOR = "#272c37";
inline constexpr const char* CANVAS_CARD_BORDER = "#262c38";
inline constexpr const char* CANVAS_BACKGROUND = "#0f1218";  // also the canvas card's
inline constexpr const char* EMPTY_CANVAS_TEXT = "#8f99aa";
inline constexpr const char* CANVAS_FAILURE_TEXT = "#ff6b6b";
// The split preview's divider: a light line with a handle in the selectors' blue.
inline constexpr const char* DIVIDER_LINE = "#f4f7fb";
inline constexpr const char* DIVIDER_HANDLE = "#1f6aa5";

// Margins of one control in its row, as the layout gives them: left and right, top, bottom.
struct Margins {
    int sides, top, bottom;
};

// Adds a control to a column of rows with its own margins, stretched across the row unless an
// alignment is given.
void add_row(QVBoxLayout& column, QWidget* control, Margins margins, Qt::Alignment alignment = {});

// Gives a label a text colour (#rrggbb) on a transparent background.
void colour_text(QLabel& label, const char* colour);
QLabel* make_label(QWidget* parent, const char* name, const QFont& font, const char* colour);
// A left-justified text that wraps at a fixed line length, as the sidebar's notes do. It must fill
// its row (no alignment in the layout), or the layout sizes it for one line and cuts the rest.
QLabel* make_wrapped_label(QWidget* parent, const char* name, int wrap, const QFont& font,
                           const char* colour);
// A filled, rounded button of a fixed height with its hover colour.
QPushButton* make_button(QWidget* parent, const char* name, int height, const QFont& font, const char* colour,
                         const char* hover, int corner_radius = 6);
QWidget* transparent_frame(QWidget* parent);
// Lays out and paints the visible ones of the widgets now, where the UI thread may be busy for a
// moment before the event loop would draw them (a job that starts).
void draw_now(std::initializer_list<QWidget*> widgets);

// Keeps a floating widget with its top-right corner at a fixed distance from its parent's top-right
// corner, also when its own content changes (the flag bar is hidden in integrated mode).
class TopRightAnchor : public QObject {
  public:
    TopRightAnchor(QWidget* floating, int right, int top);

    // Called with the room the floating widget takes from its parent's right edge (its width plus
    // the distance), at once and whenever that changes.
    void on_room_changed(std::function<void(int)> callback);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();

    QWidget* floating_;
    int right_;
    int top_;
    int room_ = -1;
    std::function<void(int)> room_changed_;
};

// A one-line text drawn in its font where it fits, else in the largest smaller font that fits (down
// to 12 pixels), else elided at that size, at the label's alignment: a long app name or header
// title in some language is never cut off at an edge, and the label never holds the window wide.
class FittedTextLabel : public QLabel {
  public:
    explicit FittedTextLabel(QWidget* parent);

    // The font the text is drawn in at the label's current width.
    QFont fitted_font() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    static constexpr int MIN_FITTED_FONT_SIZE = 12;
};

// A frame that asks for a preferred width where there is room and gives way down to what its
// content needs where there is not (the status column of the work area).
class PreferredWidthFrame : public QWidget {
  public:
    PreferredWidthFrame(QWidget* parent, int preferred_width);

    QSize sizeHint() const override;

  private:
    int preferred_width_;
};

// A picture shown at a fixed size in logical pixels and drawn from its own pixels, smoothly scaled to
// the screen's device pixel ratio, so that it stays sharp at 150 % and 200 % (the header logo).
// pixmap() holds the picture as loaded, with the device pixel ratio that gives it the display size.
class SharpPictureLabel : public QLabel {
  public:
    SharpPictureLabel(QWidget* parent, const QImage& picture, QSize display_size);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
    QSize display_size_;
    QPixmap scaled_;  // the picture at the last device size drawn
};

}  // namespace lumivane
