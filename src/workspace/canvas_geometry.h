#pragma once
// Where the preview canvas puts a photo: the fitted size and offset, the region of the 100 % view
// with its clamped pan centre, and the pan centre that a drag asks for. Pure arithmetic in canvas
// (screen) pixels and photo pixels, shared by the canvas and its tests.

#include <optional>

namespace lumivane {

// A draw waits for the layout while the canvas is this many pixels or fewer in either direction.
inline constexpr int CANVAS_UNLAID_SIZE = 2;

// Rounds to the nearest whole number, a half going to the even one (2.5 -> 2, 3.5 -> 4, -0.5 -> 0).
long long round_half_even(double value);

// floor(numerator / 2) for any sign: the offsets of centred items.
int half_rounded_down(int value);

// True while the canvas has not been given a size by the layout yet.
bool canvas_needs_layout(int canvas_width, int canvas_height);

struct PanCentre {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const PanCentre&, const PanCentre&) = default;
};

// The fitted view: the photo scaled (also enlarged) until it touches two opposite edges.
struct FittedPlacement {
    double scale = 0.0;
    int width = 0;  // displayed size, each side at least 1
    int height = 0;
    int x = 0;  // top-left corner on the canvas
    int y = 0;
};
FittedPlacement fit_photo(int photo_width, int photo_height, int canvas_width, int canvas_height);

// The 100 % view: the photo region cut out unscaled, its place on the canvas and the clamped centre
// that the next draw and the next drag start from.
struct ActualSizeRegion {
    int left = 0;  // region in photo pixels, right and bottom edges excluded
    int top = 0;
    int width = 0;
    int height = 0;
    int x = 0;  // top-left corner on the canvas
    int y = 0;
    PanCentre centre;
};
// Without a pan centre the region starts from the middle of the photo.
ActualSizeRegion actual_size_region(int photo_width, int photo_height, int canvas_width, int canvas_height,
                                    std::optional<PanCentre> pan_centre);

// Where a photo lands on the canvas in either view: the region of it that is drawn, in photo pixels
// (right and bottom edges excluded), and the rectangle that region fills on the canvas. The two
// differ in size only in the fitted view, which scales.
struct PhotoPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    int shown_width = 0;
    int shown_height = 0;
    friend bool operator==(const PhotoPlacement&, const PhotoPlacement&) = default;
};
PhotoPlacement placement_of(const FittedPlacement& fitted, int photo_width, int photo_height);
PhotoPlacement placement_of(const ActualSizeRegion& region);

// The divider between the two sides of a split preview stands at a place given as a share of the
// drawn photo's width: 0 at its left edge, 1 at its right edge. Its column on the canvas is the
// first column of the right side.
inline constexpr double DIVIDER_MIDDLE = 0.5;
int divider_column(const PhotoPlacement& drawn, double place);
// The place for a pointer at a canvas column, held within the drawn photo.
double divider_place(const PhotoPlacement& drawn, double column);

// The pan centre for a pointer that was pressed at (press_x, press_y) with the view centred on
// press_centre and is now at (pointer_x, pointer_y): the photo follows the pointer. Unclamped;
// the next draw clamps it.
PanCentre dragged_pan_centre(double press_x, double press_y, PanCentre press_centre, double pointer_x,
                             double pointer_y);

}  // namespace lumivane
