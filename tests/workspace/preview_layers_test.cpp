#include "workspace/preview_layers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "workspace/editor_state.h"

namespace lumivane {
namespace {

// Every pixel tells where it is: red its column, green its row.
Photo position_photo(int width, int height) {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0});
        }
    }
    return Photo(width, height, std::move(rgb));
}

const std::uint8_t* pixel(const Photo& photo, int x, int y) {
    return photo.row(y) + static_cast<std::size_t>(x) * 3;
}

TEST(CropAndScale, ServesBothViewsAndCopiesNothingItNeedNot) {
    const Photo photo = position_photo(200, 100);

    // The fitted view of a photo that fits exactly is the photo itself.
    EXPECT_TRUE(crop_and_scale(photo, placement_of(fit_photo(200, 100, 200, 100), 200, 100))
                    .shares_pixels_with(photo));

    // The fitted view scales the whole photo.
    const Photo fitted = crop_and_scale(photo, placement_of(fit_photo(200, 100, 100, 100), 200, 100));
    EXPECT_EQ(fitted.width(), 100);
    EXPECT_EQ(fitted.height(), 50);

    // The 100 % view cuts the region out unscaled, starting at its corner.
    const auto region = actual_size_region(200, 100, 60, 40, PanCentre{50.0, 30.0});
    const Photo cut = crop_and_scale(photo, placement_of(region));
    EXPECT_EQ(cut.width(), 60);
    EXPECT_EQ(cut.height(), 40);
    EXPECT_EQ(pixel(cut, 0, 0)[0], 20);
    EXPECT_EQ(pixel(cut, 0, 0)[1], 10);
    EXPECT_EQ(pixel(cut, 59, 39)[0], 79);
    EXPECT_EQ(pixel(cut, 59, 39)[1], 49);

    // A photo smaller than the canvas is shown whole at 100 %, from its own pixels.
    EXPECT_TRUE(crop_and_scale(photo, placement_of(actual_size_region(200, 100, 300, 300, std::nullopt)))
                    .shares_pixels_with(photo));
}

TEST(PreviewLayers, ThePreviewShowsNothingBeforeAPhotoAndThenTheChosenImageAlone) {
    EditorState editor;
    EXPECT_TRUE(editor.preview_layers().empty());

    editor.open_photo(position_photo(8, 6), "photo.png");
    editor.set_result(position_photo(8, 6));
    for (const PreviewSource source : {PreviewSource::photo, PreviewSource::result}) {
        editor.preview_source().set(source);
        const PreviewLayers layers = editor.preview_layers();
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(layers[0].kind, PreviewLayer::Kind::image);
        EXPECT_TRUE(layers[0].image.shares_pixels_with(editor.preview_image()));
        EXPECT_EQ(layers[0].from, 0.0);
    }
}

}  // namespace
}  // namespace lumivane
