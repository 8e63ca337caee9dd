#pragma once
// What a pointer does on the preview: each kind of drag is a small object that owns its press, its
// drag, its release and the pointer's shape where it would start. The canvas keeps them topmost
// first and hands the pointer to the one under it. Positions are screen (device) pixels on the
// canvas. UI thread only.

#include <optional>
#include <vector>

#include "workspace/canvas_geometry.h"

namespace lumivane {

class EditorState;

// The pointer's look over the canvas.
enum class PointerShape { arrow, move, split };

// What the canvas drew last, which the interactions measure the pointer against.
struct DrawnPreview {
    // Where the base image stands; none while no photo is drawn.
    std::optional<PhotoPlacement> base;
    // Whether a divider is drawn (at the editor's divider place over the base image).
    bool divider = false;
    // How far from the divider's column a press still takes the divider.
    int divider_reach = 0;
};

// What a drag changed, and so what the canvas must draw again.
enum class PreviewChange { nothing, divider, view };

class PreviewInteraction {
  public:
    virtual ~PreviewInteraction() = default;
    // Whether the pointer is over a place where a press starts this interaction.
    virtual bool under(double x, double y, const DrawnPreview& drawn) const = 0;
    // The pointer's shape there and during the drag.
    virtual PointerShape shape() const = 0;
    // Starts a drag; false when none starts.
    virtual bool press(double x, double y, const DrawnPreview& drawn) = 0;
    virtual PreviewChange drag(double x, double y) = 0;
    virtual void release() = 0;
};

// Panning the 100 % view: the photo follows the pointer. Only a drawn 100 % view of a photo pans;
// every move is measured from the press.
class PanInteraction : public PreviewInteraction {
  public:
    explicit PanInteraction(EditorState& editor) : editor_(editor) {}
    bool under(double x, double y, const DrawnPreview& drawn) const override;
    PointerShape shape() const override { return PointerShape::move; }
    bool press(double x, double y, const DrawnPreview& drawn) override;
    PreviewChange drag(double x, double y) override;
    void release() override { start_.reset(); }

  private:
    struct Start {
        double pointer_x = 0.0;
        double pointer_y = 0.0;
        PanCentre centre;
    };
    EditorState& editor_;
    std::optional<Start> start_;
};

// Moving the divider of a split preview, in either view: a drag makes it follow the pointer across
// the drawn photo, the arrow keys move it in steps; it stops at the photo's edges.
inline constexpr double DIVIDER_KEY_STEP = 0.01;

class DividerInteraction : public PreviewInteraction {
  public:
    explicit DividerInteraction(EditorState& editor) : editor_(editor) {}
    bool under(double x, double y, const DrawnPreview& drawn) const override;
    PointerShape shape() const override { return PointerShape::split; }
    bool press(double x, double y, const DrawnPreview& drawn) override;
    PreviewChange drag(double x, double y) override;
    void release() override { drawn_.reset(); }
    // The arrow keys: moves a drawn divider by a number of steps of a hundredth of the photo's width
    // (negative to the left).
    PreviewChange nudge(int steps, const DrawnPreview& drawn);

  private:
    EditorState& editor_;
    std::optional<PhotoPlacement> drawn_;  // the photo the divider moves over, while dragged
};

// The preview's interactions, topmost first (the divider above the pan, so that a press on the
// divider moves it and a press elsewhere on the 100 % view pans).
class PreviewInteractions {
  public:
    explicit PreviewInteractions(EditorState& editor);
    PreviewInteractions(const PreviewInteractions&) = delete;
    PreviewInteractions& operator=(const PreviewInteractions&) = delete;

    // The pointer's shape at a point: the dragged interaction's during a drag, else that of the one
    // under the pointer, else the arrow.
    PointerShape shape_at(double x, double y, const DrawnPreview& drawn) const;
    // Hands a press to the interaction under the pointer; false when no drag starts.
    bool press(double x, double y, const DrawnPreview& drawn);
    PreviewChange drag(double x, double y);
    void release();
    bool dragging() const { return active_ != nullptr; }
    // An arrow key while the canvas has focus: moves the divider where one is drawn.
    PreviewChange nudge_divider(int steps, const DrawnPreview& drawn) { return divider_.nudge(steps, drawn); }

  private:
    PreviewInteraction* under(double x, double y, const DrawnPreview& drawn) const;

    DividerInteraction divider_;
    PanInteraction pan_;
    std::vector<PreviewInteraction*> topmost_first_;
    PreviewInteraction* active_ = nullptr;
};

}  // namespace lumivane
