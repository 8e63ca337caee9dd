/*
 * Checks the state behind the editor window: the photo, its denoised image, the result made from
 * both, and the user's choices of strength, view, preview source and divider place. A photo is
 * opened first and given a denoised image, then apply_strength derives the result from the two,
 * and the preview source decides which of them the preview shows. Many checks ask whether two
 * images share pixels, which tells an image passed on as it is from one newly computed. The
 * choices outlast a change of photo, while the denoised image and the pan centre do not.
 */
#include "workspace/editor_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lumivane {
namespace {

// The width is cast before multiplying, so the byte count is computed as size_t and not as int.
Photo flat_photo(int width, int height, std::uint8_t value) {
    return Photo(width, height,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, value));
}

// An editor with a photo of 0s and its denoised image of 200s.
EditorState denoised_editor() {
    // The strength is not applied here, so tests that need the result call apply_strength
    // themselves. With 0 and 200 as pixel values, a blend is twice the strength: 50 gives 100.
    EditorState editor;
    editor.open_photo(flat_photo(4, 3, 0), "photo.png");
    editor.set_denoised(flat_photo(4, 3, 200));
    return editor;
}

TEST(EditorState, StartsEmptyAtFullStrengthInTheFittedView) {
    const EditorState editor;
    EXPECT_FALSE(editor.has_photo());
    EXPECT_FALSE(editor.has_result());
    EXPECT_TRUE(editor.denoised().empty());
    EXPECT_EQ(editor.strength().get(), 100.0);
    EXPECT_EQ(editor.view().get(), PreviewView::fit);
    EXPECT_FALSE(editor.pan_centre().has_value());
}

TEST(EditorState, OpeningAPhotoShowsItAndDropsWhatBelongedToTheEarlierOne) {
    EditorState editor = denoised_editor();
    // Both a view and a pan centre are set before the next photo opens, so the test can tell what
    // is kept from what is dropped.
    editor.view().set(PreviewView::actual_size);
    editor.set_pan_centre({3.0, 4.0});

    const Photo next = flat_photo(2, 2, 9);
    editor.open_photo(next, "next.png");

    EXPECT_TRUE(editor.photo().shares_pixels_with(next));
    // Until something is denoised, the result is the opened photo itself and not a copy of it.
    EXPECT_TRUE(editor.result().shares_pixels_with(next));
    EXPECT_EQ(editor.source_path(), "next.png");
    EXPECT_TRUE(editor.denoised().empty());
    EXPECT_FALSE(editor.pan_centre().has_value());
    EXPECT_EQ(editor.view().get(),
              PreviewView::actual_size);  // the view is the user's choice, not the photo's
}

TEST(EditorState, StrengthPicksTheDenoisedImageThePhotoOrABlend) {
    // Strengths very near an end count as that end: 99.95 gives the denoised image and 0.05 the
    // photo. Values beyond the range do the same, 120 as full and -5 as none. blended_value is
    // read only for the blend cases.
    struct Case {
        double strength;
        enum { denoised, photo, blend } expected;
        int blended_value;
    };
    for (const auto& c :
         {Case{100.0, Case::denoised, 0}, Case{99.95, Case::denoised, 0}, Case{120.0, Case::denoised, 0},
          Case{0.0, Case::photo, 0}, Case{0.05, Case::photo, 0}, Case{-5.0, Case::photo, 0},
          Case{50.0, Case::blend, 100}, Case{25.0, Case::blend, 50}}) {
        EditorState editor = denoised_editor();
        editor.strength().set(c.strength);
        ASSERT_TRUE(editor.apply_strength()) << c.strength;
        switch (c.expected) {
            case Case::denoised:
                // At full strength the result takes over the denoised image's pixels, so no blend
                // is computed.
                EXPECT_TRUE(editor.result().shares_pixels_with(editor.denoised())) << c.strength;
                break;
            case Case::photo:
                EXPECT_TRUE(editor.result().shares_pixels_with(editor.photo())) << c.strength;
                break;
            case Case::blend:
                // A blend has a buffer of its own, so it is compared by content: at strength 25, a
                // quarter of the way from 0 to 200 is 50.
                EXPECT_EQ(editor.result(), flat_photo(4, 3, static_cast<std::uint8_t>(c.blended_value)))
                    << c.strength;
                break;
        }
    }
}

TEST(EditorState, StrengthChangesNothingWithoutADenoisedImage) {
    EditorState editor;
    editor.open_photo(flat_photo(4, 3, 7), "photo.png");
    editor.strength().set(50.0);
    // With no denoised image, apply_strength reports false and leaves the result as it was, even
    // at a strength of 50.
    EXPECT_FALSE(editor.apply_strength());
    EXPECT_TRUE(editor.result().shares_pixels_with(editor.photo()));

    EditorState empty;
    // The opposite gap: a denoised image without a photo gives nothing to blend with, so no result
    // appears either.
    empty.set_denoised(flat_photo(4, 3, 7));
    EXPECT_FALSE(empty.apply_strength());
    EXPECT_FALSE(empty.has_result());
}

TEST(EditorState, ThePreviewShowsTheChosenImageAndNothingBeforeAPhotoIsOpen) {
    EditorState editor;
    EXPECT_EQ(editor.preview_source().get(), PreviewSource::result);
    editor.preview_source().set(PreviewSource::photo);
    EXPECT_TRUE(editor.preview_image().empty());

    editor = denoised_editor();
    // At the default full strength the result shares the denoised image's pixels. Photo and result
    // are then different buffers, and the loop below can tell which one is shown.
    ASSERT_TRUE(editor.apply_strength());
    const struct {
        PreviewSource source;
        const Photo& shown;
    } cases[] = {{PreviewSource::photo, editor.photo()}, {PreviewSource::result, editor.result()}};
    for (const auto& c : cases) {
        editor.preview_source().set(c.source);
        EXPECT_TRUE(editor.preview_image().shares_pixels_with(c.shown)) << static_cast<int>(c.source);
    }
    // A result without its photo (not opened from a file) is shown whatever the choice.
    EditorState result_only;
    result_only.set_result(flat_photo(2, 2, 5));
    result_only.preview_source().set(PreviewSource::photo);
    EXPECT_EQ(result_only.preview_image(), flat_photo(2, 2, 5));
}

// Panning itself is the pan interaction's (preview_interactions_test.cpp); the editor keeps the
// centre, which recentring drops.
TEST(EditorState, RecentringDropsThePanCentre) {
    // A pan centre can be set and dropped without an open photo.
    EditorState editor;
    editor.set_pan_centre({320.0, 200.0});
    EXPECT_EQ(editor.pan_centre(), (PanCentre{320.0, 200.0}));
    editor.reset_pan();
    EXPECT_FALSE(editor.pan_centre().has_value());
}

TEST(EditorState, TheSplitShowsThePhotoTheResultRightOfTheDividerAndTheDivider) {
    EditorState editor = denoised_editor();
    ASSERT_TRUE(editor.apply_strength());
    // A place other than the default 0.5 shows that the layers follow the editor's divider. The
    // order of the layers matters too: the photo from 0.0, the result from 0.3, then the divider
    // at 0.3.
    editor.set_divider_place(0.3);
    editor.preview_source().set(PreviewSource::split);
    const PreviewLayers layers = editor.preview_layers();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].kind, PreviewLayer::Kind::image);
    EXPECT_TRUE(layers[0].image.shares_pixels_with(editor.photo()));
    EXPECT_EQ(layers[0].from, 0.0);
    EXPECT_EQ(layers[1].kind, PreviewLayer::Kind::image);
    EXPECT_TRUE(layers[1].image.shares_pixels_with(editor.result())) << "the blend at the current strength";
    EXPECT_EQ(layers[1].from, 0.3);
    EXPECT_EQ(layers[2].kind, PreviewLayer::Kind::divider);
    EXPECT_EQ(layers[2].from, 0.3);

    // A result without its photo has nothing to compare with: it is shown alone.
    EditorState result_only;
    result_only.set_result(flat_photo(2, 2, 5));
    result_only.preview_source().set(PreviewSource::split);
    ASSERT_EQ(result_only.preview_layers().size(), 1u);
}

TEST(EditorState, TheDividerKeepsItsPlaceWithinThePhotoAcrossPhotos) {
    EditorState editor;
    EXPECT_EQ(editor.divider_place(), 0.5);
    // Places are fractions of the photo's width and are held between 0 and 1, so -1.0 becomes 0.0
    // and 3.0 becomes 1.0.
    const struct { double asked, kept; } places[] = {{0.25, 0.25}, {-1.0, 0.0}, {3.0, 1.0}};
    for (const auto& p : places) {
        editor.set_divider_place(p.asked);
        EXPECT_EQ(editor.divider_place(), p.kept) << p.asked;
    }
    // Opening a photo, changing the view and recentring all reset or replace other state, but none
    // of them may move the divider.
    editor.set_divider_place(0.7);
    editor.open_photo(flat_photo(4, 3, 1), "next.png");
    editor.view().set(PreviewView::actual_size);
    editor.reset_pan();
    EXPECT_EQ(editor.divider_place(), 0.7);
}

TEST(EditorState, AFinishedDenoiseShowsTheResultUnlessTheSplitIsChosen) {
    const struct {
        PreviewSource before;
        PreviewSource after;
    } cases[] = {{PreviewSource::photo, PreviewSource::result},
                 {PreviewSource::result, PreviewSource::result},
                 {PreviewSource::split, PreviewSource::split}};
    for (const auto& c : cases) {
        EditorState editor = denoised_editor();
        editor.preview_source().set(c.before);
        // A finished job switches the preview from the photo to the result. The split stays, since
        // it already shows the result beside the photo.
        editor.show_denoised_result();
        EXPECT_EQ(editor.preview_source().get(), c.after) << static_cast<int>(c.before);
    }
}

// Controls are bound to the editor through its observable values; a reset must not cut them off.
TEST(EditorState, AResetKeepsTheListenersAndTellsThemTheNewValues) {
    EditorState editor = denoised_editor();
    std::vector<PreviewSource> heard;
    // Registering does not call the listener: the first value heard below is the split set
    // afterwards.
    editor.preview_source().on_change([&](const PreviewSource& source) { heard.push_back(source); });
    std::vector<double> strengths;
    editor.strength().on_change([&](const double& value) { strengths.push_back(value); });
    editor.preview_source().set(PreviewSource::split);
    editor.strength().set(30.0);
    editor.set_divider_place(0.8);

    // The reset has to set the observable values in place. Replacing them would lose the
    // listeners, and the controls would go on showing 30 while the editor is back at 100.
    editor.reset();

    EXPECT_FALSE(editor.has_photo());
    EXPECT_EQ(heard, (std::vector<PreviewSource>{PreviewSource::split, PreviewSource::result}));
    EXPECT_EQ(strengths, (std::vector<double>{30.0, 100.0}));
    editor.preview_source().set(PreviewSource::photo);
    EXPECT_EQ(heard.back(), PreviewSource::photo) << "still listening after the reset";
    EXPECT_EQ(editor.divider_place(), 0.8) << "the divider's place is the user's";

    // A copy is another editor: nobody listens to it.
    EditorState copy = editor;
    // Copying takes over the values but not the listeners, so this change must not show up in the
    // list of the original.
    copy.preview_source().set(PreviewSource::split);
    EXPECT_EQ(heard.back(), PreviewSource::photo);
}

}  // namespace
}  // namespace lumivane
