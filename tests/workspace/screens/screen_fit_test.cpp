// The main window on the screen it is given. CTest runs this program once per virtual screen of the
// offscreen platform (tests/data/screens/*.json, some with QT_SCALE_FACTOR): 1024 x 600, 1093 x 614,
// 1366 x 768 at 125 %, 1920 x 1080 and 2560 x 1440 at 200 %. On every screen, in every language and
// in both modes, the window stays inside the work area and every control of the window's layout
// table is visible, reachable and of some size. Where the screen has room for them, the layout's own
// sizes hold; the logo and the flags are drawn from pixels of the screen's scale.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/object_remover_app.h"
#include "imaging/image_io.h"
#include "imaging/photo.h"
#include "shell/command_line.h"
#include "shell/ui/ui_scheduler.h"
#include "shell/window_placement.h"
#include "support/app_fixture.h"
#include "support/test_support.h"
#include "workspace/ui/preview_canvas.h"
#include "workspace/ui/progress_display.h"
#include "workspace/ui/segmented_selector.h"
#include "workspace/ui/sidebar.h"

namespace lumivane::testing {
namespace {

constexpr int SETTLE_TIMEOUT_MS = 10000;

struct Mode {
    std::string language;
    bool integrated;
};

std::string mode_name(const ::testing::TestParamInfo<Mode>& info) {
    return info.param.language + (info.param.integrated ? "_integrated" : "_normal");
}

std::vector<Mode> every_mode() {
    std::vector<Mode> modes;
    for (const bool integrated : {false, true}) {
        for (const char* language : {"DE", "EN", "ES", "FR", "IT"}) {
            modes.push_back({language, integrated});
        }
    }
    return modes;
}

// The work area as the program sees it off Windows: the screen of the window.
QRect work_area() {
    return QApplication::primaryScreen()->availableGeometry();
}

// A noisy photo wider than the screen, so that the fitted view fills the canvas.
Photo sample_photo() {
    constexpr int width = 1600;
    constexpr int height = 1000;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    }
    return Photo(width, height, std::move(rgb));
}

struct Control {
    std::string name;
    QWidget* widget;
};

class ScreenFit : public ::testing::TestWithParam<Mode> {
  protected:
    void SetUp() override {
        CommandLineOptions options;
        options.language = GetParam().language;
        options.integrated = GetParam().integrated;
        env_ = std::make_unique<AppEnvironment>(options);
        const auto photo_path = env_->scratch() / "photo.png";
        save_photo(sample_photo(), photo_path);
        app_ = env_->open_app();
        ASSERT_TRUE(app_);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app_->placement().vrel_zoom_done(); }, SETTLE_TIMEOUT_MS))
            << "the window was never maximized";
        app_->panel()._open_image(photo_path);
        ASSERT_FALSE(app_->panel().editor().photo().empty());
        // The photo's second draw and the zoom retry after it: a marker armed now with that retry's
        // delay runs after both, and then the draw they asked for.
        const auto marker_ran = std::make_shared<bool>(false);
        app_->ui().after(
            ZOOM_RETRY_DELAYS_MS[1], [marker_ran] { *marker_ran = true; }, "marker");
        ASSERT_TRUE(QTest::qWaitFor([&] { return *marker_ran && !app_->panel().canvas()->pending_render(); },
                                    SETTLE_TIMEOUT_MS))
            << "the preview never settled";
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }

    void TearDown() override {
        app_.reset();
        env_.reset();
    }

    // The controls of the layout table that this mode shows.
    std::vector<Control> controls() const {
        auto& app = *app_;
        std::vector<Control> list = {
            {"logo_label", app.panel().logo_label()},
            {"app_name_label", app.panel().app_name_label()},
            {"help_button", app.panel().help_button()},
            {"sidebar_title", app.findChild<QWidget*>("sidebar_title")},
            {"sidebar_description", app.findChild<QWidget*>("sidebar_description")},
            {"tool_selector", app.panel().sidebar().tool_selector()},
            {"view_selector", app.panel().sidebar().view_selector()},
            {"view_hint_label", app.panel().sidebar().view_hint_label()},
            {"strength_title", app.findChild<QWidget*>("denoise_strength_title")},
            {"strength_value", app.findChild<QWidget*>("denoise_strength_value")},
            {"strength_slider", app.findChild<QWidget*>("denoise_strength_slider")},
            {"remove_button", app.panel().sidebar().remove_button()},
            {"cancel_button", app.panel().sidebar().cancel_button()},
            {"save_button", app.panel().sidebar().save_button()},
            {"status_label", app.panel().sidebar().status_label()},
            {"sidebar_separator", app.findChild<QWidget*>("sidebar_separator")},
            {"workspace_title_label", app.panel().workspace_title_label()},
            {"progress_text_label", app.panel().progress().text_label()},
            {"progress_percent_label", app.panel().progress().percent_label()},
            {"progress_bar", app.panel().progress().bar()},
            {"canvas", app.panel().canvas()},
        };
        if (GetParam().integrated) {
            list.push_back({"ai_app_label", app.panel().sidebar().ai_app_label()});
            list.push_back({"back_button", app.panel().sidebar().back_button()});
        } else {
            list.push_back({"open_button", app.panel().sidebar().open_button()});
            list.push_back({"main_language_bar", app.panel().main_language_bar()});
            for (const char* code : {"DE", "EN", "ES", "FR", "IT"}) {
                list.push_back({std::string("language_flag_") + code,
                                app.findChild<QWidget*>(QString("language_flag_") + code)});
            }
        }
        return list;
    }

    QRect in_window(const QWidget* widget) const {
        return QRect(widget->mapTo(app_.get(), QPoint(0, 0)), widget->size());
    }

    bool inside_sidebar_scroll(const QWidget* widget) const {
        const auto* rows = app_->findChild<QWidget*>("sidebar_rows");
        return rows != nullptr && rows->isAncestorOf(widget);
    }

    void window_stays_inside_the_work_area();
    void every_control_is_visible_reachable_and_has_a_size();
    void header_title_stops_short_of_the_flags_and_help();
    void progress_display_and_canvas_share_the_work_area();
    // The layout's own sizes wherever the screen has room for them: 1280 x 720 logical pixels and more.
    void with_room_part_31_sizes_hold();
    // From 150 % on, the logo and the flags are drawn from pixels of the screen's scale.
    void logo_and_flags_are_drawn_at_the_screens_scale();

    std::unique_ptr<AppEnvironment> env_;
    std::unique_ptr<ObjectRemoverApp> app_;
};

void ScreenFit::window_stays_inside_the_work_area() {
    const QRect area = work_area();
    EXPECT_TRUE(area.contains(app_->frameGeometry()))
        << "window " << app_->frameGeometry().width() << " x " << app_->frameGeometry().height() << " at "
        << app_->frameGeometry().x() << ", " << app_->frameGeometry().y() << " on a work area of "
        << area.width() << " x " << area.height();
    // Nothing in the window asks for more than the work area.
    const QSize least = app_->minimumSizeHint().expandedTo(app_->minimumSize());
    EXPECT_LE(least.width(), area.width());
    EXPECT_LE(least.height(), area.height());
}

void ScreenFit::every_control_is_visible_reachable_and_has_a_size() {
    const QRect window = app_->rect();
    auto* scroll = app_->findChild<QScrollArea*>("sidebar_scroll");
    ASSERT_NE(scroll, nullptr);
    for (const auto& [name, widget] : controls()) {
        SCOPED_TRACE(name);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->isVisibleTo(app_.get()));
        EXPECT_GT(widget->width(), 0);
        EXPECT_GT(widget->height(), 0);
        if (inside_sidebar_scroll(widget)) {
            // Reachable: scrolled to, the whole control lies in the sidebar's viewport.
            scroll->ensureWidgetVisible(widget, 0, 0);
            QApplication::processEvents();
            const QRect viewport(scroll->viewport()->mapTo(app_.get(), QPoint(0, 0)),
                                 scroll->viewport()->size());
            EXPECT_TRUE(viewport.contains(in_window(widget)))
                << "at " << in_window(widget).x() << ", " << in_window(widget).y() << " size "
                << widget->width() << " x " << widget->height() << "; viewport " << viewport.width() << " x "
                << viewport.height();
        }
        EXPECT_TRUE(window.contains(in_window(widget)))
            << "at " << in_window(widget).x() << ", " << in_window(widget).y() << " size " << widget->width()
            << " x " << widget->height() << "; window " << window.width() << " x " << window.height();
    }
}

void ScreenFit::header_title_stops_short_of_the_flags_and_help() {
    auto* actions = app_->findChild<QWidget*>("header_actions");
    ASSERT_NE(actions, nullptr);
    ASSERT_NE(app_->panel().app_name_label(), nullptr);
    EXPECT_LE(in_window(app_->panel().app_name_label()).right(), in_window(actions).left());
    if (app_->panel().logo_label()) {
        EXPECT_LE(in_window(app_->panel().logo_label()).right(),
                  in_window(app_->panel().app_name_label()).left());
    }
}

void ScreenFit::progress_display_and_canvas_share_the_work_area() {
    auto* work = app_->findChild<QWidget*>("work_area");
    ASSERT_NE(work, nullptr);
    const QRect area = in_window(work);
    EXPECT_TRUE(area.contains(in_window(app_->panel().progress().percent_label())));
    EXPECT_TRUE(area.contains(in_window(app_->panel().progress().bar())));
    EXPECT_TRUE(area.contains(in_window(app_->panel().canvas())));
    EXPECT_LE(in_window(app_->panel().progress().text_label()).right(),
              in_window(app_->panel().progress().percent_label()).left());
    // The fitted photo is drawn inside the canvas.
    const QImage shown = app_->panel().canvas()->shown_image();
    ASSERT_FALSE(shown.isNull());
    const QRect photo(app_->panel().canvas()->shown_image_origin(), shown.size());
    EXPECT_TRUE(QRect(QPoint(0, 0), app_->panel().canvas()->pixel_size()).contains(photo));
}

void ScreenFit::with_room_part_31_sizes_hold() {
    if (work_area().width() < 1280 || work_area().height() < 720) {
        return;  // a small screen gives way
    }
    auto& app = *app_;
    EXPECT_EQ(app.findChild<QWidget*>("main_header")->height(), 62);
    EXPECT_EQ(app.findChild<QWidget*>("sidebar_host")->width(), 330);
    EXPECT_GE(app.findChild<QWidget*>("status_area")->width(), 650);
    EXPECT_EQ(app.panel().help_button()->size(), QSize(72, 30));
    ASSERT_NE(app.panel().logo_label(), nullptr);
    EXPECT_EQ(app.panel().logo_label()->size(), QSize(195, 57));
    EXPECT_EQ(app.panel().progress().bar()->height(), 18);
    EXPECT_EQ(app.panel().sidebar().remove_button()->height(), 42);
    EXPECT_EQ(app.panel().sidebar().cancel_button()->height(), 36);
    EXPECT_EQ(app.panel().sidebar().save_button()->height(), 40);
    // The title keeps its font: its text fits in full.
    const QFontMetrics metrics(app.panel().app_name_label()->font());
    EXPECT_EQ(app.panel().app_name_label()->font().pixelSize(), 22);
    EXPECT_LE(metrics.horizontalAdvance(app.panel().app_name_label()->text()),
              app.panel().app_name_label()->contentsRect().width());
}

// True when most 2 x 2 blocks of the picture are one colour, as a picture enlarged from fewer
// pixels is; a picture drawn at the screen's own scale has detail inside the blocks along its edges.
bool looks_enlarged(const QImage& device_image) {
    const QImage image = device_image.convertToFormat(QImage::Format_ARGB32);
    int edge_blocks = 0;
    int flat_edge_blocks = 0;
    for (int y = 0; y + 1 < image.height(); y += 2) {
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb a = image.pixel(x, y);
            const QRgb b = image.pixel(x + 1, y);
            const QRgb c = image.pixel(x, y + 1);
            const QRgb d = image.pixel(x + 1, y + 1);
            const bool flat = a == b && a == c && a == d;
            // A block on an edge differs from its right or lower neighbour block.
            const bool on_edge = x + 2 < image.width() && y + 2 < image.height() &&
                                 (a != image.pixel(x + 2, y) || a != image.pixel(x, y + 2));
            if (on_edge) {
                ++edge_blocks;
                flat_edge_blocks += flat ? 1 : 0;
            }
        }
    }
    return edge_blocks > 0 && flat_edge_blocks * 10 > edge_blocks * 9;
}

QImage rendered(QWidget* widget) {
    const QPixmap pixmap = widget->grab();
    return pixmap.toImage();
}

void ScreenFit::logo_and_flags_are_drawn_at_the_screens_scale() {
    const double ratio = app_->devicePixelRatioF();
    if (ratio < 1.5) {
        return;  // about one device pixel per logical pixel
    }
    ASSERT_NE(app_->panel().logo_label(), nullptr);
    const QImage logo = rendered(app_->panel().logo_label());
    EXPECT_EQ(logo.size(), (QSizeF(195, 57) * ratio).toSize());
    EXPECT_FALSE(looks_enlarged(logo)) << "the logo is an enlarged 195 x 57 picture";
    if (!GetParam().integrated) {
        auto* flag = app_->findChild<QPushButton*>("language_flag_IT");
        ASSERT_NE(flag, nullptr);
        const QPixmap icon = flag->icon().pixmap(flag->iconSize(), ratio);
        EXPECT_EQ(icon.size(), (QSizeF(flag->iconSize()) * ratio).toSize());
        EXPECT_FALSE(looks_enlarged(icon.toImage()));
    }
}

// The shipped icon holds a picture of its own for the small and the large native icon at 100 %,
// 125 %, 150 % and 200 %, so that Windows never enlarges a smaller one.
TEST(ProgramIcon, HoldsAPictureForEveryCommonScale) {
    QImageReader reader(QString::fromStdString((bin_directory() / "_VREL_icon.ico").string()));
    std::vector<int> sides;
    for (int index = 0; index < reader.imageCount(); ++index) {
        ASSERT_TRUE(reader.jumpToImage(index));
        const QImage picture = reader.read();
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.width(), picture.height());
        sides.push_back(picture.width());
    }
    for (const int side : {16, 20, 24, 32, 40, 48, 64, 256}) {
        EXPECT_NE(std::find(sides.begin(), sides.end(), side), sides.end()) << side << " x " << side;
    }
}

// One window per language and mode, opened once: opening it is the slow part.
TEST_P(ScreenFit, EveryControlInViewAndTheLayoutsOwnSizesWhereThereIsRoom) {
    {
        SCOPED_TRACE("the window stays inside the work area");
        window_stays_inside_the_work_area();
    }
    {
        SCOPED_TRACE("every control is visible, reachable and has a size");
        every_control_is_visible_reachable_and_has_a_size();
    }
    {
        SCOPED_TRACE("the header title stops short of the flags and help");
        header_title_stops_short_of_the_flags_and_help();
    }
    {
        SCOPED_TRACE("the progress display and the canvas share the work area");
        progress_display_and_canvas_share_the_work_area();
    }
    {
        SCOPED_TRACE("with room, the layout's own sizes hold");
        with_room_part_31_sizes_hold();
    }
    {
        SCOPED_TRACE("logo and flags are drawn at the screen's scale");
        logo_and_flags_are_drawn_at_the_screens_scale();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguageAndMode, ScreenFit, ::testing::ValuesIn(every_mode()), mode_name);

}  // namespace
}  // namespace lumivane::testing
