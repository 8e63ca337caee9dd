#pragma once
// What the preview shows, as a list of layers drawn bottom first: the base image, an optional second
// image that shows only right of the divider, and the divider. The editor's state makes the list;
// the canvas places and paints it. Plain data, UI thread only.

#include <vector>

#include "imaging/photo.h"
#include "workspace/canvas_geometry.h"

namespace lumivane {

struct PreviewLayer {
    enum class Kind { image, divider };
    Kind kind = Kind::image;
    // An image layer's pixels: the photo or the result.
    Photo image;
    // The share of the drawn photo's width (0 its left edge, 1 its right edge) from which an image
    // layer shows, or at which the divider stands. A base image shows from 0.
    double from = 0.0;
    // The part of the canvas's width the layer is laid out in, as shares from its left edge: the
    // whole canvas unless the preview puts images beside each other.
    double area_left = 0.0;
    double area_right = 1.0;
};

using PreviewLayers = std::vector<PreviewLayer>;

inline PreviewLayer image_layer(Photo image, double from = 0.0) {
    return PreviewLayer{.kind = PreviewLayer::Kind::image, .image = std::move(image), .from = from};
}

inline PreviewLayer divider_layer(double place) {
    return PreviewLayer{.kind = PreviewLayer::Kind::divider, .image = {}, .from = place};
}

// The one way a photo becomes the pixels the canvas draws, in either view: the placement's region is
// cut out (nothing is copied when it is the whole photo) and brought to the placement's drawn size
// with the display resampling (nothing happens at 100 %, where the sizes agree).
Photo crop_and_scale(const Photo& photo, const PhotoPlacement& placement);

}  // namespace lumivane
