/*
 * Checks how pointer and key input on the preview changes the editor. A press is tried on the
 * drawn divider first and then on the photo, and what it hits decides whether the following drags
 * move the divider or the pan centre until the release. Each press receives a description of what
 * was drawn, because the same canvas point means different things in the fitted and the 100 %
 * view. The expected values follow from a 600 x 400 photo on a 120 x 70 canvas.
 */
#include "workspace/preview_interactions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "workspace/editor_state.h"

namespace lumivane {
namespace {

// Only the size matters in these tests, so the pixels all have the same value.
Photo flat_photo(int width, int height) {
    return Photo(width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, 1));
}

// A 600 x 400 photo drawn at 100 % on a 120 x 70 canvas, its centre at the photo's middle.
DrawnPreview drawn_actual_size(EditorState& editor, bool divider = false) {
    editor.open_photo(flat_photo(600, 400), "photo.png");
    editor.view().set(PreviewView::actual_size);
    const auto region = actual_size_region(600, 400, 120, 70, std::nullopt);
    // This has to follow open_photo, which drops the pan centre. With no centre asked for, the
    // region's own is the photo's middle, 300 and 200.
    editor.set_pan_centre(region.centre);
    // The 6 is the divider's reach in canvas pixels to either side, within which a press still
    // takes hold of it.
    return DrawnPreview{placement_of(region), divider, 6};
}

TEST(PanInteraction, OnlyTheDrawnActualSizeViewOfAPhotoPans) {
    struct Case {
        const char* name;
        bool photo;
        PreviewView view;
        bool drawn;
        bool pans;
    };
    for (const auto& c : {Case{"drawn 100 %", true, PreviewView::actual_size, true, true},
                          Case{"not drawn yet", true, PreviewView::actual_size, false, false},
                          Case{"fitted", true, PreviewView::fit, true, false},
                          Case{"no photo", false, PreviewView::actual_size, true, false}}) {
        EditorState editor;
        if (c.photo) {
            editor.open_photo(flat_photo(600, 400), "photo.png");
        }
        editor.view().set(c.view);
        if (c.drawn) {
            // A stored pan centre is what marks the 100 % view as drawn; without one there is no
            // starting point for a pan and the press is refused.
            editor.set_pan_centre({300.0, 200.0});
        }
        PreviewInteractions interactions(editor);
        EXPECT_EQ(interactions.press(50.0, 50.0, {}), c.pans) << c.name;
        EXPECT_EQ(interactions.dragging(), c.pans) << c.name;
    }
}

TEST(PanInteraction, ADragMovesTheCentreAgainstThePointerUntilItEnds) {
    EditorState editor;
    const DrawnPreview drawn = drawn_actual_size(editor);
    PreviewInteractions interactions(editor);
    EXPECT_EQ(interactions.drag(10.0, 10.0), PreviewChange::nothing) << "no drag before a press";

    ASSERT_TRUE(interactions.press(50.0, 50.0, drawn));
    EXPECT_EQ(interactions.drag(40.0, 45.0), PreviewChange::view);
    // The pointer went 10 left and 5 up, so the centre moves 10 right and 5 down. At 100 % one
    // canvas pixel is one photo pixel.
    EXPECT_EQ(editor.pan_centre(), (PanCentre{310.0, 205.0}));
    // Every move is measured from the press, not from the last move.
    interactions.drag(30.0, 50.0);
    // The pointer is now 20 left of the press and level with it, hence 320 and 200; adding to the
    // last move would give another height.
    EXPECT_EQ(editor.pan_centre(), (PanCentre{320.0, 200.0}));

    interactions.release();
    EXPECT_EQ(interactions.drag(0.0, 0.0), PreviewChange::nothing);
    EXPECT_EQ(editor.pan_centre(), (PanCentre{320.0, 200.0}));
}

// At 100 % a press on the divider moves the divider, a press elsewhere pans; the pointer's shape
// says which.
TEST(PreviewInteractions, ThePressGoesToTheDividerOnItAndToThePanElsewhere) {
    EditorState editor;
    const DrawnPreview drawn = drawn_actual_size(editor, true);
    // The photo covers the whole canvas width at 100 %, so place 0.5 falls on column 60 of 120.
    const int column = divider_column(*drawn.base, editor.divider_place());  // 60
    PreviewInteractions interactions(editor);
    const struct {
        const char* name;
        double x;
        PointerShape shape;
    } points[] = {{"on the divider", static_cast<double>(column), PointerShape::split},
                  {"within reach", column + 6.0, PointerShape::split},
                  {"out of reach", column + 7.0, PointerShape::move},
                  {"far left", 3.0, PointerShape::move}};
    for (const auto& p : points) {
        EXPECT_EQ(interactions.shape_at(p.x, 30.0, drawn), p.shape) << p.name;
    }

    ASSERT_TRUE(interactions.press(column + 2.0, 30.0, drawn));
    EXPECT_EQ(interactions.drag(90.0, 0.0), PreviewChange::divider);
    // The divider goes to the pointer's own column, and the 2 pixels between press and divider are
    // not carried along.
    EXPECT_DOUBLE_EQ(editor.divider_place(), 90.0 / 120.0);
    EXPECT_EQ(interactions.shape_at(10.0, 10.0, drawn), PointerShape::split) << "the drag keeps its shape";
    EXPECT_EQ(editor.pan_centre(), (PanCentre{300.0, 200.0})) << "the photo stays";
    interactions.drag(-500.0, 0.0);
    EXPECT_EQ(editor.divider_place(), 0.0) << "stops at the photo's edge";
    interactions.release();

    // The divider now lies at the left edge, so a press at 100 is far from it and pans.
    ASSERT_TRUE(interactions.press(100.0, 30.0, drawn));
    EXPECT_EQ(interactions.drag(90.0, 30.0), PreviewChange::view);
    EXPECT_EQ(editor.pan_centre(), (PanCentre{310.0, 200.0}));
    EXPECT_EQ(editor.divider_place(), 0.0);
}

TEST(PreviewInteractions, TheFittedViewHasOnlyTheDivider) {
    EditorState editor;
    editor.open_photo(flat_photo(600, 400), "photo.png");
    // The height limits the fit: 70 / 400 is 0.175, which makes the photo 105 x 70 pixels,
    // starting at column 7. Its middle, and so the divider, lies near column 59.
    const DrawnPreview drawn{placement_of(fit_photo(600, 400, 120, 70), 600, 400), true, 6};
    PreviewInteractions interactions(editor);
    EXPECT_EQ(interactions.shape_at(20.0, 30.0, drawn), PointerShape::arrow);
    // The point is on the photo, but a fitted photo is fully visible and has nothing to pan.
    EXPECT_FALSE(interactions.press(20.0, 30.0, drawn));
    EXPECT_EQ(interactions.shape_at(59.0, 69.0, drawn), PointerShape::split);
    EXPECT_EQ(interactions.shape_at(59.0, 70.0, drawn), PointerShape::arrow) << "below the photo";
    ASSERT_TRUE(interactions.press(59.0, 30.0, drawn));
    // Column 28 is 21 pixels into a photo 105 wide, which is 0.2.
    interactions.drag(7.0 + 21.0, 30.0);
    EXPECT_DOUBLE_EQ(editor.divider_place(), 0.2);

    // Without a drawn divider nothing takes the press.
    interactions.release();
    // The divider's place is at this very column, so only the missing drawn divider can refuse the
    // press.
    EXPECT_FALSE(interactions.press(28.0, 30.0, DrawnPreview{drawn.base, false, 6}));
}

TEST(PreviewInteractions, ArrowKeysMoveADrawnDividerInHundredthsUpToTheEdges) {
    EditorState editor;
    PreviewInteractions interactions(editor);
    const DrawnPreview with_divider{placement_of(fit_photo(600, 400, 120, 70), 600, 400), true, 6};
    EXPECT_EQ(interactions.nudge_divider(1, DrawnPreview{with_divider.base, false, 6}),
              PreviewChange::nothing);
    EXPECT_EQ(editor.divider_place(), 0.5);
    // Each step is 0.01 and the sign gives the direction, so -3 takes 0.5 to 0.47. Keys need no
    // press first.
    EXPECT_EQ(interactions.nudge_divider(-3, with_divider), PreviewChange::divider);
    EXPECT_DOUBLE_EQ(editor.divider_place(), 0.47);
    // A hundred steps would reach 1.47; the place stops at the right edge.
    interactions.nudge_divider(100, with_divider);
    EXPECT_EQ(editor.divider_place(), 1.0);
}

}  // namespace
}  // namespace lumivane
