#pragma once
// What the editor works on: the opened photo and its file, the denoised image, the strength and the
// result blended from them, what the preview shows, its view and its pan. Plain data with the rules
// that keep it consistent; the panel owns one, the sidebar's controls are bound to its observable
// choices, and the canvas and the jobs read it. UI thread only.

#include <filesystem>
#include <optional>
#include <string_view>

#include "imaging/photo.h"
#include "workspace/canvas_geometry.h"
#include "workspace/observable.h"
#include "workspace/preview_layers.h"

namespace lumivane {

// The strength a new editor starts with, in percent.
inline constexpr double FULL_STRENGTH_PERCENT = 100.0;

// What the preview shows: the photo as opened, the result, or both split by a divider, the photo
// left and the result right (the preview selector's choice).
enum class PreviewSource { photo, result, split };
// How the preview shows it: fitted into the canvas, or at 100 % with panning (the view selector's choice).
enum class PreviewView { fit, actual_size };

// A selector's segment: the message key of its text and the choice it stands for.
template <typename Choice>
struct ChoiceSegment {
    std::string_view key;
    Choice choice;
};
// The preview and view selectors' segments, in their order, and the choice that a selected text
// which is none of theirs stands for.
inline constexpr ChoiceSegment<PreviewSource> PREVIEW_SOURCE_SEGMENTS[] = {
    {"preview_original", PreviewSource::photo},
    {"preview_result", PreviewSource::result},
    {"preview_split", PreviewSource::split},
};
inline constexpr PreviewSource PREVIEW_SOURCE_FALLBACK = PreviewSource::result;
inline constexpr ChoiceSegment<PreviewView> PREVIEW_VIEW_SEGMENTS[] = {
    {"view_fit", PreviewView::fit},
    {"view_100", PreviewView::actual_size},
};
inline constexpr PreviewView PREVIEW_VIEW_FALLBACK = PreviewView::fit;

class EditorState {
  public:
    // Back to the state of a new editor; controls bound to its observable values stay bound and show
    // the new values. The divider's place is the user's and stays.
    void reset();

    // The photo as opened (empty until one is), its file and the result shown for it.
    const Photo& photo() const { return photo_; }
    const std::filesystem::path& source_path() const { return source_path_; }
    const Photo& result() const { return result_; }
    // The last denoised image of the photo; empty until a job has finished.
    const Photo& denoised() const { return denoised_; }
    bool has_photo() const { return !photo_.empty(); }
    bool has_result() const { return !result_.empty(); }

    // Takes a newly opened photo: the result shows it unchanged, and the denoised image of an
    // earlier photo and the pan of its view are dropped.
    void open_photo(Photo photo, std::filesystem::path source_path);
    // Replaces the shown result (a photo that is not a file yet keeps the source path empty).
    void set_result(Photo result) { result_ = std::move(result); }
    // Keeps the denoised image of the current photo; apply_strength makes the result from it.
    void set_denoised(Photo denoised) { denoised_ = std::move(denoised); }

    // The strength in percent, bound to the strength slider.
    Observable<double>& strength() { return strength_; }
    const Observable<double>& strength() const { return strength_; }
    // The result for the strength: the denoised image at full strength, the photo itself at none,
    // a blend in between. False, and nothing changes, while the photo or its denoised image is missing.
    bool apply_strength();

    // The preview's choice, bound to the preview selector.
    Observable<PreviewSource>& preview_source() { return preview_source_; }
    const Observable<PreviewSource>& preview_source() const { return preview_source_; }
    // The image the preview shows: nothing before a photo is open, the photo where it is chosen, else
    // the result; in a split the photo, left of the divider.
    Photo preview_image() const;
    // What the preview draws, bottom first: nothing before a photo is open; in a split the photo,
    // the result right of the divider and the divider; else the preview image.
    PreviewLayers preview_layers() const;
    // A denoise has finished: the preview shows the result, unless the split is chosen, which already
    // shows it.
    void show_denoised_result();

    // The view, bound to the view selector. Another view keeps the pan; reset_pan recentres.
    Observable<PreviewView>& view() { return view_; }
    const Observable<PreviewView>& view() const { return view_; }

    // The centre of the 100 % view in photo pixels, once it has been drawn.
    const std::optional<PanCentre>& pan_centre() const { return pan_centre_; }
    void set_pan_centre(PanCentre centre) { pan_centre_ = centre; }
    // Recentres the 100 % view.
    void reset_pan() { pan_centre_.reset(); }

    // Where the divider of a split preview stands, as a share of the drawn photo's width (0 to 1). It
    // stays where the user left it, whatever photo is open.
    double divider_place() const { return divider_place_; }
    void set_divider_place(double place);

  private:
    Photo photo_;
    std::filesystem::path source_path_;
    Photo result_;
    Photo denoised_;
    Observable<double> strength_{FULL_STRENGTH_PERCENT};
    Observable<PreviewSource> preview_source_{PreviewSource::result};
    Observable<PreviewView> view_{PreviewView::fit};
    std::optional<PanCentre> pan_centre_;
    double divider_place_ = DIVIDER_MIDDLE;
};

}  // namespace lumivane
