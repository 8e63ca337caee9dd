#include "workspace/canvas_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace lumivane {
namespace {

enum class View { fit, actual_size };

struct GeometryCase {
    std::string name;
    int photo_width, photo_height, canvas_width, canvas_height;
    View view;
    std::optional<PanCentre> pan_centre;
    // What is drawn: its size and its top-left corner on the canvas.
    int shown_width, shown_height, x, y;
    // Fitted view only: the scale. 100 % view only: the region's corner and the stored centre.
    double scale = 0.0;
    int left = 0, top = 0;
    PanCentre centre{};
};

class CanvasGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(CanvasGeometry, PlacesThePhotoAsTheWorkedExampleSays) {
    const auto& c = GetParam();
    if (c.view == View::fit) {
        const auto placement = fit_photo(c.photo_width, c.photo_height, c.canvas_width, c.canvas_height);
        EXPECT_DOUBLE_EQ(placement.scale, c.scale);
        EXPECT_EQ(placement.width, c.shown_width);
        EXPECT_EQ(placement.height, c.shown_height);
        EXPECT_EQ(placement.x, c.x);
        EXPECT_EQ(placement.y, c.y);
    } else {
        const auto region =
            actual_size_region(c.photo_width, c.photo_height, c.canvas_width, c.canvas_height, c.pan_centre);
        EXPECT_EQ(region.left, c.left);
        EXPECT_EQ(region.top, c.top);
        EXPECT_EQ(region.width, c.shown_width);
        EXPECT_EQ(region.height, c.shown_height);
        EXPECT_EQ(region.x, c.x);
        EXPECT_EQ(region.y, c.y);
        EXPECT_DOUBLE_EQ(region.centre.x, c.centre.x);
        EXPECT_DOUBLE_EQ(region.centre.y, c.centre.y);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(WorkedExamples, CanvasGeometry, testing::Values(
    //            name                   photo      canvas    view               pan centre                 shown    at       scale            left top  centre
    GeometryCase{"FitReduces",           600, 400,  120, 70,  View::fit,         std::nullopt,              105, 70,  7, 0,  0.175},
    GeometryCase{"FitReducesFar",        960, 640,  120, 70,  View::fit,         std::nullopt,              105, 70,  7, 0,  0.109375},
    GeometryCase{"FitEnlarges",           40,  30,  120, 70,  View::fit,         std::nullopt,               93, 70, 13, 0,  70.0 / 30.0},
    GeometryCase{"FitKeepsOnePixel",       5, 300,  120, 70,  View::fit,         std::nullopt,                1, 70, 59, 0,  70.0 / 300.0},
    GeometryCase{"FullFromCentre",       600, 400,  120, 70,  View::actual_size, std::nullopt,              120, 70,  0, 0,  0.0,            240, 165, {300.0, 200.0}},
    GeometryCase{"FullOddCanvas",        600, 400,  121, 71,  View::actual_size, std::nullopt,              121, 71,  0, 0,  0.0,            240, 164, {300.5, 199.5}},
    GeometryCase{"FullOddPhoto",         601, 401,  120, 70,  View::actual_size, std::nullopt,              120, 70,  0, 0,  0.0,            240, 166, {300.0, 201.0}},
    GeometryCase{"FullSmallPhotoCentred", 80,  50,  120, 70,  View::actual_size, std::nullopt,               80, 50, 20, 10, 0.0,              0,   0, {60.0, 35.0}},
    GeometryCase{"FullClampsPanCentre",  600, 400,  120, 70,  View::actual_size, PanCentre{10.0, 10.0},     120, 70,  0, 0,  0.0,              0,   0, {60.0, 35.0}},
    GeometryCase{"FullClampsFarRight",   600, 400,  120, 70,  View::actual_size, PanCentre{5000.0, 5000.0}, 120, 70,  0, 0,  0.0,            480, 330, {540.0, 365.0}}),
    [](const testing::TestParamInfo<GeometryCase>& param_info) { return param_info.param.name; });
// clang-format on

TEST(RoundHalfEven, SendsHalvesToTheEvenNeighbour) {
    const struct {
        double value;
        long long rounded;
    } cases[] = {{239.5, 240}, {164.5, 164}, {240.5, 240}, {165.5, 166}, {0.5, 0},   {1.5, 2},
                 {2.4999, 2},  {2.5001, 3},  {-0.5, 0},    {-1.5, -2},   {-2.5, -2}, {7.0, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(round_half_even(c.value), c.rounded) << c.value;
    }
}

TEST(CanvasLayout, WaitsWhileEitherSideIsTwoPixelsOrLess) {
    EXPECT_TRUE(canvas_needs_layout(1, 500));
    EXPECT_TRUE(canvas_needs_layout(500, 2));
    EXPECT_FALSE(canvas_needs_layout(3, 3));
}

// A drag past the right edge holds the photo there until the pointer comes back to where the edge
// was reached, because every motion starts again from the press.
TEST(Panning, DragPastTheEdgeHoldsThePhotoUntilThePointerReturns) {
    const auto start = actual_size_region(600, 400, 120, 70, std::nullopt);  // centre (300, 200)
    const auto drawn_at = [&](double pointer_x) {
        auto centre = dragged_pan_centre(100.0, 30.0, start.centre, pointer_x, 30.0);
        return actual_size_region(600, 400, 120, 70, centre).left;
    };
    EXPECT_EQ(drawn_at(60.0), 280);     // the photo follows the pointer to the left
    EXPECT_EQ(drawn_at(-140.0), 480);   // right edge reached: left = 600 - 120
    EXPECT_EQ(drawn_at(-1000.0), 480);  // held at the edge
    EXPECT_EQ(drawn_at(-139.0), 479);   // moves again one pixel after the edge point
}

TEST(Panning, SmallPhotoDoesNotMove) {
    const auto start = actual_size_region(80, 50, 120, 70, std::nullopt);
    const auto centre = dragged_pan_centre(10.0, 10.0, start.centre, 70.0, 40.0);
    const auto region = actual_size_region(80, 50, 120, 70, centre);
    EXPECT_EQ(region.x, 20);
    EXPECT_EQ(region.y, 10);
    EXPECT_EQ(region.left, 0);
    EXPECT_EQ(region.top, 0);
}

// The divider's place is a share of the drawn photo's width; its column is the first column of the
// right side. Both ways, fitted and at 100 %, with odd sizes where the share falls between columns.
TEST(Divider, PlaceAndColumnFollowEachOther) {
    const PhotoPlacement fitted = placement_of(fit_photo(600, 400, 120, 70), 600, 400);  // 105 at x 7
    const PhotoPlacement odd_fitted = placement_of(fit_photo(41, 30, 120, 70), 41, 30);  // 96 at x 12
    const PhotoPlacement full = placement_of(actual_size_region(600, 400, 121, 71, std::nullopt));
    const PhotoPlacement small_full = placement_of(actual_size_region(81, 50, 120, 70, std::nullopt));
    ASSERT_EQ(odd_fitted.shown_width, 96);
    ASSERT_EQ(odd_fitted.x, 12);
    ASSERT_EQ(small_full.x, 19);
    const struct {
        const char* name;
        PhotoPlacement drawn;
        double place;
        int column;
    } columns[] = {
        {"fitted middle", fitted, 0.5, 7 + 52},  // 52.5 goes to the even 52
        {"fitted left edge", fitted, 0.0, 7},
        {"fitted right edge", fitted, 1.0, 112},
        {"fitted below 0", fitted, -0.3, 7},
        {"fitted above 1", fitted, 1.7, 112},
        {"odd fitted third", odd_fitted, 1.0 / 3.0, 12 + 32},
        {"100 % odd canvas middle", full, 0.5, 60},              // 60.5 goes to the even 60
        {"100 % odd canvas quarter", full, 0.25, 30},            // 30.25
        {"100 % small photo middle", small_full, 0.5, 19 + 40},  // 40.5 goes to the even 40
    };
    for (const auto& c : columns) {
        EXPECT_EQ(divider_column(c.drawn, c.place), c.column) << c.name;
    }

    const struct {
        const char* name;
        PhotoPlacement drawn;
        double column;
        double place;
    } places[] = {
        {"fitted middle", fitted, 7 + 52.5, 0.5},
        {"fitted left of the photo", fitted, 0.0, 0.0},
        {"fitted right of the photo", fitted, 119.0, 1.0},
        {"100 % odd canvas", full, 30.25, 0.25},
        {"100 % small photo", small_full, 19 + 81 / 3.0, 1.0 / 3.0},
    };
    for (const auto& c : places) {
        EXPECT_DOUBLE_EQ(divider_place(c.drawn, c.column), c.place) << c.name;
        // A place found from a column gives that column back, to the pixel.
        EXPECT_NEAR(divider_column(c.drawn, divider_place(c.drawn, c.column)),
                    std::clamp(c.column, double(c.drawn.x), double(c.drawn.x + c.drawn.shown_width)), 0.5)
            << c.name;
    }
}

TEST(PhotoPlacement, TheFittedViewScalesTheWholePhotoAndTheActualSizeViewCutsARegion) {
    EXPECT_EQ(placement_of(fit_photo(600, 400, 120, 70), 600, 400),
              (PhotoPlacement{0, 0, 600, 400, 7, 0, 105, 70}));
    EXPECT_EQ(placement_of(actual_size_region(600, 400, 120, 70, std::nullopt)),
              (PhotoPlacement{240, 165, 120, 70, 0, 0, 120, 70}));
}

}  // namespace
}  // namespace lumivane
