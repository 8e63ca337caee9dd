// The workspace inside the real main window, with the shipped catalogs and resources.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/object_remover_app.h"
#include "shell/paths.h"
#include "support/app_fixture.h"
#include "workspace/ui/preview_canvas.h"
#include "workspace/ui/segmented_selector.h"
#include "workspace/ui/sidebar.h"

namespace lumivane::testing {
namespace {

// The editor holds the choices as enum values and the selectors show a label for each, so a
// language switch has to change the labels and leave the values alone. The test checks both sides
// after the switch.
TEST(WorkspaceInMainWindow, SwitchingLanguageAtResultAnd100KeepsBothSelected) {
    AppEnvironment env;
    const auto app = env.open_app();
    // select_by_user takes the label as shown, so the text must come from the language that is
    // current at this moment.
    app->panel().sidebar().view_selector()->select_by_user(app->_tr("view_100"));
    ASSERT_EQ(app->panel().editor().preview_source().get(), PreviewSource::result);

    app->_select_language("DE");

    // The test stops here if the switch failed: _tr reads the current language, so in an
    // unswitched window the label checks below would pass without proving anything.
    ASSERT_EQ(app->current_language(), "DE");
    EXPECT_EQ(app->panel().editor().preview_source().get(), PreviewSource::result);
    EXPECT_EQ(app->panel().editor().view().get(), PreviewView::actual_size);
    EXPECT_EQ(app->panel().sidebar().view_selector()->selected(), app->_tr("view_100"));
    EXPECT_EQ(app->panel().sidebar().tool_selector()->selected(), app->_tr("preview_result"));
    EXPECT_EQ(app->panel().sidebar().view_selector()->values(),
              (std::vector<std::string>{app->_tr("view_fit"), app->_tr("view_100")}));
    EXPECT_EQ(app->panel().sidebar().status_label()->text().toStdString(), app->_tr("no_image_open"));
    EXPECT_EQ(app->panel().canvas()->shown_text().toStdString(), app->_tr("open_image_to_begin"));
    EXPECT_EQ(app->panel().sidebar().remove_button()->text().toStdString(), app->_tr("denoise_button"));
}

// The split view in the real window, offscreen: the photo left, the denoised result right, and a
// divider that the mouse drags.
TEST(WorkspaceInMainWindow, TheSplitDividerFollowsADragAcrossThePreview) {
    AppEnvironment env;
    const auto app = env.open_app();
    auto& panel = app->panel();
    const auto grey = [](int value) {
        return Photo(300, 200, std::vector<std::uint8_t>(300 * 200 * 3, static_cast<std::uint8_t>(value)));
    };
    panel.editor().open_photo(grey(30), {});
    panel._finish_denoise(grey(220), nullptr);
    panel.sidebar().tool_selector()->select_by_user(app->_tr("preview_split"));
    // Draws at once instead of waiting for a scheduled draw, so that drawn_placement is filled
    // when the mouse positions are worked out from it.
    panel._render_canvas();

    auto* canvas = panel.canvas();
    ASSERT_TRUE(canvas->drawn_placement().has_value());
    const PhotoPlacement drawn = *canvas->drawn_placement();
    const double ratio = canvas->devicePixelRatioF();
    // The placement counts device pixels while mouse events count logical ones: at a ratio of 2,
    // device column 300 is logical column 150. The cast drops the fraction.
    const auto logical = [ratio](double pixels) { return static_cast<int>(pixels / ratio); };
    const int middle_row = logical(drawn.y + drawn.shown_height / 2.0);
    const int from = logical(divider_column(drawn, panel.editor().divider_place()));
    const int to = logical(drawn.x + drawn.shown_width * 0.25);

    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(from, middle_row));
    // For a move event the first button argument is empty and the held button stands in the
    // second; without LeftButton there this would be a hover, not a drag.
    QMouseEvent motion(QEvent::MouseMove, QPointF(to, middle_row),
                       canvas->mapToGlobal(QPointF(to, middle_row)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(canvas, &motion);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(to, middle_row));

    // The place is a fraction of the drawn width. Cutting the positions to whole pixels shifts it
    // slightly, so two drawn columns are allowed, which is 0.002 for a width of 1000.
    EXPECT_NEAR(panel.editor().divider_place(), 0.25, 2.0 / drawn.shown_width);
    const QImage shown = canvas->grab().toImage();
    // Read near the top, away from the divider's handle at mid-height.
    const int top_row = logical(drawn.y) + 3;
    // Two columns inside the left edge is still the photo, and four columns past the release point
    // is already the result, clear of the divider line itself.
    EXPECT_EQ(shown.pixelColor(logical(drawn.x) + 2, top_row), QColor(30, 30, 30));
    EXPECT_EQ(shown.pixelColor(to + 4, top_row), QColor(220, 220, 220));
    EXPECT_EQ(panel.sidebar().tool_selector()->selected(), app->_tr("preview_split"));
}

TEST(WorkspaceInMainWindow, IntegratedModeShowsOnlyTheHelpButtonInTheHeader) {
    CommandLineOptions options;
    options.integrated = true;
    options.language = "IT";
    AppEnvironment env(options);
    const auto app = env.open_app();

    // The language bar is still built in integrated mode and merely hidden, so code that uses it
    // finds a widget.
    ASSERT_NE(app->panel().main_language_bar(), nullptr);
    EXPECT_FALSE(app->panel().main_language_bar()->isVisible());
    auto* header = app->findChild<QWidget*>("main_header");
    // The button's top right corner in header coordinates, which ties it to the header's right
    // edge whatever the window's width.
    const QPoint help_right =
        app->panel().help_button()->mapTo(header, QPoint(app->panel().help_button()->width(), 0));
    EXPECT_EQ(help_right.x(), header->width() - 28);
    EXPECT_EQ(help_right.y(), 5);
    EXPECT_TRUE(app->panel().sidebar().ai_app_label()->isVisible());
    EXPECT_FALSE(app->panel().sidebar().open_button()->isVisible());
    EXPECT_EQ(app->panel().sidebar().save_button()->text().toStdString(), app->_tr("apply_result"));
    ASSERT_NE(app->panel().sidebar().back_button(), nullptr);
    EXPECT_EQ(app->panel().sidebar().back_button()->text().toStdString(), app->_tr("back_to_menu"));
}

TEST(WorkspaceInMainWindow, HelpWithoutItsFileShowsTheGermanNotFoundTextInAnyLanguage) {
    CommandLineOptions options;
    options.language = "IT";
    AppEnvironment env(options);
    const auto app = env.open_app();
    // Removed after the window is open, because the page is looked up when the button is clicked.
    std::filesystem::remove(RUNTIME_BASE_DIRECTORY / "it.html");
    // Keeps a real browser from starting, and reports success so that a launch failure cannot be
    // the cause of the dialog.
    app->panel().set_browser_launcher([](const std::string&) { return true; });

    app->panel().help_button()->click();

    ASSERT_EQ(env.dialogs().count(DialogKind::ShowError), 1u);
    // weakly_canonical accepts a path whose last part does not exist, where canonical would throw.
    const auto path = std::filesystem::weakly_canonical(RUNTIME_BASE_DIRECTORY / "it.html");
    EXPECT_EQ(env.dialogs().last().title, app->_tr("help_open_failed_title"));
    // Searched for rather than compared whole, since the German sentence is embedded in a message
    // from the catalog; the title comes from the catalog too.
    EXPECT_NE(
        env.dialogs().last().message.find("Die lokale Hilfedatei wurde nicht gefunden:\n" + path.string()),
        std::string::npos);
}

TEST(WorkspaceInMainWindow, ShippedLogoStandsBesideTheCatalogTitle) {
    AppEnvironment env;
    const auto app = env.open_app();
    ASSERT_NE(app->panel().logo_label(), nullptr);
    EXPECT_EQ(app->panel().logo_label()->size(), QSize(195, 57));
    // With a logo present the label must show just what _header_title_text chooses for that case.
    EXPECT_EQ(app->panel().app_name_label()->text().toStdString(), app->panel()._header_title_text());
}

}  // namespace
}  // namespace lumivane::testing
