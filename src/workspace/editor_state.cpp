/*
 * Holds the opened photo, its denoised image and the strength, makes the result from them and
 * picks what the preview draws. open_photo starts with the photo as its own result; once
 * set_denoised has supplied an image, apply_strength blends the two. An empty Photo stands for a
 * missing image.
 */
#include "workspace/editor_state.h"

#include <algorithm>

#include "imaging/blend.h"

namespace lumivane {

void EditorState::reset() {
    // Saved first, since the assignment overwrites this field too. Fields are assigned in order,
    // so a strength listener told of its new value already finds the photos empty.
    const double divider_place = divider_place_;
    *this = EditorState();
    divider_place_ = divider_place;
}

void EditorState::open_photo(Photo photo, std::filesystem::path source_path) {
    photo_ = std::move(photo);
    source_path_ = std::move(source_path);
    result_ = photo_;  // photos never change in place, so sharing the pixels makes a separate copy
    // Without this, apply_strength could blend the earlier photo's denoised image into the new
    // one.
    denoised_ = Photo();
    reset_pan();
}

bool EditorState::apply_strength() {
    if (denoised_.empty() || photo_.empty()) {
        return false;
    }
    result_ = blend_at_strength(photo_, denoised_, strength_.get());
    return true;
}

Photo EditorState::preview_image() const {
    if (!has_result()) {
        return {};
    }
    const PreviewSource source = preview_source_.get();
    if ((source == PreviewSource::photo || source == PreviewSource::split) && has_photo()) {
        return photo_;
    }
    return result_;
}

PreviewLayers EditorState::preview_layers() const {
    Photo base = preview_image();
    if (base.empty()) {
        return {};
    }
    if (preview_source_.get() == PreviewSource::split && has_photo()) {
        return {image_layer(std::move(base)), image_layer(result_, divider_place_),
                divider_layer(divider_place_)};
    }
    return {image_layer(std::move(base))};
}

void EditorState::show_denoised_result() {
    if (preview_source_.get() != PreviewSource::split) {
        preview_source_.set(PreviewSource::result);
    }
}

void EditorState::set_divider_place(double place) {
    divider_place_ = std::clamp(place, 0.0, 1.0);
}

}  // namespace lumivane
