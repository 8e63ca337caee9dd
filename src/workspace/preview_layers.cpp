/*
 * Turns a placement into drawable pixels, cropping before resampling so that only the region in
 * view is scaled.
 */
#include "workspace/preview_layers.h"

#include "imaging/resample.h"

namespace lumivane {

Photo crop_and_scale(const Photo& photo, const PhotoPlacement& placement) {
    // Size counts as well as offset: a crop at the top-left corner also starts at 0, 0.
    const bool whole_photo = placement.left == 0 && placement.top == 0 && placement.width == photo.width() &&
                             placement.height == photo.height();
    const Photo region =
        whole_photo ? photo
                    : crop_photo(photo, placement.left, placement.top, placement.width, placement.height);
    return resize_for_display(region, placement.shown_width, placement.shown_height);
}

}  // namespace lumivane
