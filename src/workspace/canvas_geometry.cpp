/*
 * Computes where a photo, or the part of it in view, lands on the canvas. fit_photo and
 * actual_size_region handle the two views, and placement_of brings either result into the one form
 * that the divider functions read. A drag feeds dragged_pan_centre into actual_size_region, whose
 * clamped centre starts the next drag. Photo sides must be above zero, because fit_photo divides
 * by them.
 */
#include "workspace/canvas_geometry.h"

#include <algorithm>
#include <cmath>

namespace lumivane {

long long round_half_even(double value) {
    const double floor = std::floor(value);
    const double fraction = value - floor;
    auto whole = static_cast<long long>(floor);
    // Tested against 0 because an odd negative leaves -1: for -0.5 the floor is -1, which is odd,
    // so the result is 0.
    if (fraction > 0.5 || (fraction == 0.5 && whole % 2 != 0)) {
        ++whole;
    }
    return whole;
}

int half_rounded_down(int value) {
    return static_cast<int>(std::floor(value / 2.0));
}

bool canvas_needs_layout(int canvas_width, int canvas_height) {
    return canvas_width <= CANVAS_UNLAID_SIZE || canvas_height <= CANVAS_UNLAID_SIZE;
}

FittedPlacement fit_photo(int photo_width, int photo_height, int canvas_width, int canvas_height) {
    FittedPlacement placement;
    // The smaller ratio wins: 6000 x 4000 on 900 x 700 gives min(0.15, 0.175), so 900 x 600 at (0,
    // 50).
    placement.scale = std::min(static_cast<double>(canvas_width) / photo_width,
                               static_cast<double>(canvas_height) / photo_height);
    placement.width = static_cast<int>(std::max(1LL, round_half_even(photo_width * placement.scale)));
    placement.height = static_cast<int>(std::max(1LL, round_half_even(photo_height * placement.scale)));
    placement.x = half_rounded_down(canvas_width - placement.width);
    placement.y = half_rounded_down(canvas_height - placement.height);
    return placement;
}

ActualSizeRegion actual_size_region(int photo_width, int photo_height, int canvas_width, int canvas_height,
                                    std::optional<PanCentre> pan_centre) {
    const PanCentre centre = pan_centre.value_or(PanCentre{photo_width / 2.0, photo_height / 2.0});
    ActualSizeRegion region;
    const auto left = round_half_even(centre.x - canvas_width / 2.0);
    const auto top = round_half_even(centre.y - canvas_height / 2.0);
    // The inner max keeps the upper bound from falling below 0, as clamp requires; a photo
    // narrower than the canvas stays at left 0.
    region.left = static_cast<int>(std::clamp<long long>(left, 0, std::max(0, photo_width - canvas_width)));
    region.top = static_cast<int>(std::clamp<long long>(top, 0, std::max(0, photo_height - canvas_height)));
    // Taken from the clamped corner, so dragging past an edge builds up no hidden distance.
    region.centre = {region.left + canvas_width / 2.0, region.top + canvas_height / 2.0};
    region.width = std::min(photo_width, region.left + canvas_width) - region.left;
    region.height = std::min(photo_height, region.top + canvas_height) - region.top;
    region.x = half_rounded_down(canvas_width - region.width);
    region.y = half_rounded_down(canvas_height - region.height);
    return region;
}

PhotoPlacement placement_of(const FittedPlacement& fitted, int photo_width, int photo_height) {
    return {0, 0, photo_width, photo_height, fitted.x, fitted.y, fitted.width, fitted.height};
}

PhotoPlacement placement_of(const ActualSizeRegion& region) {
    return {region.left, region.top, region.width, region.height,
            region.x,    region.y,   region.width, region.height};
}

int divider_column(const PhotoPlacement& drawn, double place) {
    const double share = std::clamp(place, 0.0, 1.0);
    // Place 1 gives the column just past the photo, leaving the right side empty.
    return drawn.x + static_cast<int>(round_half_even(share * drawn.shown_width));
}

double divider_place(const PhotoPlacement& drawn, double column) {
    if (drawn.shown_width <= 0) {
        return DIVIDER_MIDDLE;
    }
    return std::clamp((column - drawn.x) / drawn.shown_width, 0.0, 1.0);
}

PanCentre dragged_pan_centre(double press_x, double press_y, PanCentre press_centre, double pointer_x,
                             double pointer_y) {
    // Measured from the press, not the last move: 40 pixels to the right moves the centre 40 photo
    // pixels left.
    return {press_centre.x - (pointer_x - press_x), press_centre.y - (pointer_y - press_y)};
}

}  // namespace lumivane
