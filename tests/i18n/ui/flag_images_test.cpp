// The flag pictures: loading, the display sizes and sharp icons on high-DPI screens.

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QPixmap>
#include <algorithm>
#include <cstdlib>

#include "i18n/ui/language_flag_bar.h"
#include "shell/paths.h"
#include "support/test_support.h"

namespace lumivane::testing {
namespace {

namespace fs = std::filesystem;

TEST(FlagImagesTest, TheShippedFlagsLoadAsRgbaWithRoomForHighDpiScreens) {
    // Walks the program's own table of flag files, so a language added there is tested without a
    // change here.
    for (const auto& [code, file] : VREL_FLAG_FILES) {
        SCOPED_TRACE(std::string(file));
        const QImage image = load_flag_image(source_directory() / "resources" / file);
        // The checks below need a loaded picture; a null image would only add misleading size
        // failures.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
        // The display size is separate from the pixel count: a freshly loaded flag reports
        // FLAG_IMAGE_SIZE, while width() and height() below count stored pixels.
        EXPECT_EQ(flag_display_size(image), FLAG_IMAGE_SIZE);
        // At least three device pixels per display pixel of the bar.
        EXPECT_GE(image.width(), 3 * FLAG_DISPLAY_SIZE.width());
        EXPECT_GE(image.height(), 3 * FLAG_DISPLAY_SIZE.height());
    }
}

// Both failures, text under a .png name and a missing file, are reported by a null image and not
// by an exception, so callers have to test isNull().
TEST(FlagImagesTest, AnAbsentOrBrokenFileGivesNoImage) {
    TemporaryDirectory folder;
    write_file(folder / "flag_de.png", "not a picture");
    EXPECT_TRUE(load_flag_image(folder / "flag_de.png").isNull());
    EXPECT_TRUE(load_flag_image(folder / "flag_xx.png").isNull());
}

TEST(FlagImagesTest, TheDisplaySizeChangesWithoutTouchingThePixels) {
    QImage image = load_flag_image(source_directory() / "resources" / "flag_it.png");
    const QSize pixels = image.size();
    set_flag_display_size(image, FLAG_DISPLAY_SIZE);
    EXPECT_EQ(flag_display_size(image), FLAG_DISPLAY_SIZE);
    EXPECT_EQ(image.size(), pixels);
}

TEST(FlagImagesTest, TheIconHasSharpPixmapsForEveryScreenScale) {
    const QImage image = load_flag_image(source_directory() / "resources" / "flag_en.png");
    const QIcon icon = flag_icon(image, FLAG_DISPLAY_SIZE);
    for (const double scale : {1.0, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        const QPixmap pixmap = icon.pixmap(FLAG_DISPLAY_SIZE, scale);
        // The pixmap's size is in device pixels: at scale 1.5 it must be one and a half times the
        // display size, with a ratio of 1.5, so it still covers the same area on screen. QIcon
        // does not enlarge pixmaps, so a source that is too small would fail here.
        EXPECT_EQ(pixmap.size(), FLAG_DISPLAY_SIZE * scale);
        EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), scale);
    }
}

// The largest difference of one colour channel between two pictures of the same size.
int largest_channel_difference(const QImage& a, const QImage& b) {
    // The loops take their bounds from the first picture and read the second at the same
    // positions, so the caller must make sure that the sizes match.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // pixelColor() converts from any pixel format, so the two pictures may be stored
            // differently and still compare by colour.
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            for (const int d :
                 {p.red() - q.red(), p.green() - q.green(), p.blue() - q.blue(), p.alpha() - q.alpha()}) {
                largest = std::max(largest, std::abs(d));
            }
        }
    }
    return largest;
}

TEST(FlagImagesTest, TheShippedFlagsAreWhatTheGeneratorDraws) {
    // The generator needs Pillow, which Debian's own Python has (python3-pil).
    const fs::path python = "/usr/bin/python3";
    if (!fs::exists(python)) {
        GTEST_SKIP() << "no " << python;
    }
    TemporaryDirectory folder;
    // The generator writes into the temporary folder, so the shipped pictures stay untouched.
    const auto run = run_program(
        python, {(source_directory() / "tools" / "make_flags.py").string(), "--out", folder.path().string()});
    // Only a missing Pillow skips the test; any other failure of the script reaches the assertion
    // below and shows its error output.
    if (run.exit_status != 0 && run.standard_error.find("No module named 'PIL'") != std::string::npos) {
        GTEST_SKIP() << "Pillow is not installed";
    }
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    for (const auto& [code, file] : VREL_FLAG_FILES) {
        SCOPED_TRACE(std::string(file));
        const QImage drawn(QString::fromStdString((folder / file).string()));
        const QImage shipped(QString::fromStdString((source_directory() / "resources" / file).string()));
        ASSERT_FALSE(drawn.isNull());
        // Guards the pixel comparison, which needs equal sizes. It also catches a shipped file
        // that does not load, because a null image has size 0 x 0.
        ASSERT_EQ(drawn.size(), shipped.size());
        // Another Pillow may round the filtered edges differently.
        EXPECT_LE(largest_channel_difference(drawn, shipped), 2);
    }
}

TEST(FlagImagesTest, TheCurrentLanguageIsMarkedByItsTextColour) {
    // Equal codes give the bright colour and different codes the muted one. The values are C
    // strings, so STREQ compares their characters and not their addresses.
    EXPECT_STREQ(flag_text_colour("DE", "DE"), "#ffffff");
    EXPECT_STREQ(flag_text_colour("EN", "DE"), "#d7deea");
    const QString style = flag_button_style("#ffffff");
    // Looks for fragments only, so other parts of the style can change without breaking this test.
    EXPECT_TRUE(style.contains("color: #ffffff"));
    EXPECT_TRUE(style.contains("QPushButton:hover { background: #20252f; }"));
}

}  // namespace
}  // namespace lumivane::testing
