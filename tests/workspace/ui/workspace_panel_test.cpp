// The workspace panel on a plain main window with scripted application services: its controls,
// enabled states, re-labelling, slider, preview canvas and help page.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QUrl>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "i18n/catalogs.h"
#include "i18n/interface_language.h"
#include "platform/native_windows.h"
#include "shell/command_line.h"
#include "shell/paths.h"
#include "shell/ui/qt_toolkit_window.h"
#include "shell/ui/ui_scheduler.h"
#include "shell/window_placement.h"
#include "support/fake_dialogs.h"
#include "support/test_support.h"
#include "workspace/preview_layers.h"
#include "workspace/ui/object_remover_panel.h"
#include "workspace/ui/preview_canvas.h"
#include "workspace/ui/progress_display.h"
#include "workspace/ui/segmented_selector.h"
#include "workspace/ui/sidebar.h"

namespace lumivane {
namespace {

using lumivane::testing::DialogKind;
using lumivane::testing::ScopedFakeDialogs;
using lumivane::testing::TemporaryDirectory;

using Catalog = std::map<std::string, std::string>;

// Two small catalogs whose texts differ in nearly every key, so a control that kept its old
// language shows up in a comparison. Even the 100 % view and the percentage format differ, which
// catches labels that were built once and not formatted again. There is no Italian entry; the help
// test that switches to IT needs the language code alone.
const std::map<std::string, Catalog> CATALOGS = {
    {"EN",
     {{"app_name", "Lumivane"},
      {"app_title", "Denoiser"},
      {"preview_original", "Original"},
      {"preview_result", "Result"},
      {"preview_split", "Split"},
      {"view_fit", "Fit"},
      {"view_100", "100 %"},
      {"sidebar_title", "Denoise"},
      {"sidebar_description", "Remove noise from one photo."},
      {"open_photo", "Open photo"},
      {"view_hint", "Drag the photo at 100 %."},
      {"denoise_strength", "Strength"},
      {"percent_value", "{value} %"},
      {"denoise_button", "Denoise"},
      {"cancel_button", "Cancel"},
      {"save_result", "Save result"},
      {"apply_result", "Apply"},
      {"no_image_open", "No photo open."},
      {"help", "Help"},
      {"workspace_title", "Preview"},
      {"progress", "Progress"},
      {"progress_zero", "0 %"},
      {"open_image_to_begin", "Open a photo to begin."},
      {"preview_display_failed", "The preview cannot be shown."},
      {"display_error_message", "Display failed: {error}"},
      {"help_open_failed_title", "Help"},
      {"help_open_failed_message", "Help failed: {error}"},
      {"help_target_open_failed_message", "No browser for {target}"},
      {"ai_app_label", "Lumivane AI"},
      {"back_to_menu", "Back"}}},
    {"DE",
     {{"app_name", "Lumivane"},
      {"app_title", "Entrauscher"},
      {"preview_original", "Vorher"},
      {"preview_result", "Nachher"},
      {"preview_split", "Geteilt"},
      {"view_fit", "Einpassen"},
      {"view_100", "100 % Ansicht"},
      {"sidebar_title", "Entrauschen"},
      {"sidebar_description", "Rauschen aus einem Foto entfernen."},
      {"open_photo", "Foto öffnen"},
      {"view_hint", "Foto bei 100 % ziehen."},
      {"denoise_strength", "Stärke"},
      {"percent_value", "{value} Prozent"},
      {"denoise_button", "Entrauschen"},
      {"cancel_button", "Abbrechen"},
      {"save_result", "Ergebnis speichern"},
      {"apply_result", "Übernehmen"},
      {"no_image_open", "Kein Foto geöffnet."},
      {"help", "Hilfe"},
      {"workspace_title", "Vorschau"},
      {"progress", "Fortschritt"},
      {"progress_zero", "0 %"},
      {"open_image_to_begin", "Öffnen Sie ein Foto."},
      {"preview_display_failed", "Vorschau fehlgeschlagen."},
      {"display_error_message", "Anzeige fehlgeschlagen: {error}"},
      {"help_open_failed_title", "Hilfe"},
      {"help_open_failed_message", "Hilfe nicht geöffnet: {error}"},
      {"help_target_open_failed_message", "Kein Browser für {target}"},
      {"ai_app_label", "Lumivane KI"},
      {"back_to_menu", "Zurück"}}},
};

// What the panel is given by the main window, here around a plain main window: the scheduler, the
// window placement, and the interface language over the catalogs above (installed as the process's
// catalogs for the test's life). A base of TestPanel, so it exists before the panel is made.
class PanelSurroundings {
  protected:
    // The global catalogs were already swapped for an empty object by the initializer of
    // saved_catalogs_, so after this loop they hold the test's texts and nothing else. Indexing
    // with a new code creates the inner object on the way.
    PanelSurroundings() {
        for (const auto& [code, catalog] : CATALOGS) {
            for (const auto& [key, text] : catalog) {
                LANGUAGE_CATALOGS[code][key] = text;
            }
        }
    }
    // Runs after the panel part of TestPanel is gone, because bases are destroyed in reverse
    // order, so the panel has the test's texts for its whole life.
    ~PanelSurroundings() { LANGUAGE_CATALOGS = saved_catalogs_; }

    // Called while the ObjectRemoverPanel base is being constructed. That works because
    // PanelSurroundings is the first base, so the members named here already exist. The closing
    // callback captures this and must not be used after the surroundings are gone.
    WorkspaceServices services() {
        return {
            .main_window = plain_window_,
            .ui = test_scheduler_,
            .placement = test_placement_,
            .language = test_language_,
            .build_language_flag_bar =
                [](QWidget* parent) {
                    // The parent given by the panel owns the bar, so nothing here deletes it. The
                    // fixed size gives the header layout something definite to place.
                    auto* bar = new QWidget(parent);
                    bar->setObjectName("language_flag_bar");
                    bar->setFixedSize(150, 30);
                    return bar;
                },
            .close_application = [this] { ++test_close_requests_; },
        };
    }

    // Declared first, so the global catalogs are saved and emptied before the members below are
    // constructed.
    nlohmann::ordered_json saved_catalogs_ =
        std::exchange(LANGUAGE_CATALOGS, nlohmann::ordered_json::object());
    // The order of these members matters: the scheduler takes the window, the toolkit takes both,
    // and the placement takes the toolkit. Destruction runs the other way, so none of them loses
    // what it was built on.
    QMainWindow plain_window_;
    UiScheduler test_scheduler_{&plain_window_};
    QtToolkitWindow test_toolkit_{plain_window_, test_scheduler_};
    WindowPlacement test_placement_{native_windows(), test_toolkit_, 0, [] {},
                                    [] { return std::filesystem::path(); }};
    InterfaceLanguage test_language_{"EN"};
    // Counts requests to close the application, which lets a test click the back button without
    // ending the process.
    int test_close_requests_ = 0;
};

// The panel as the main window's start-up stages build it, filling the plain main window.
class TestPanel : private PanelSurroundings, public ObjectRemoverPanel {
  public:
    // The base order in the class head decides what is built first, not this list: the
    // surroundings come first, then the panel that receives their services.
    explicit TestPanel(bool integrated)
        : ObjectRemoverPanel(services(), WorkspaceLaunch{.integrated_mode = integrated, .output_path = {}}) {}
    // Drops pending callbacks while the panel is still whole, so none can run into a
    // half-destroyed one. Afterwards the panel part is destroyed before the window that holds it
    // as central widget; a dying Qt child leaves its parent, so the window does not delete it a
    // second time.
    ~TestPanel() override { test_scheduler_.cancel_all(); }

    // Builds the workspace as the main window's start-up stages do, and shows it.
    void build() {
        // The editor state has to be ready first, because the controls built two steps later are
        // bound to it. Translating follows building, since it writes into controls that must exist
        // by then.
        _init_object_remover_state();
        plain_window_.setCentralWidget(this);
        _build_object_remover_workspace();
        _translate_object_remover_controls();
        plain_window_.resize(1280, 790);
        plain_window_.show();
        // Lets Qt deliver the show, resize and layout events; sizes and positions measured before
        // this would not be final.
        QApplication::processEvents();
    }

    // The canvas at a fixed size in screen pixels.
    void set_canvas_size(int width, int height) {
        // A fixed size stops the layout from stretching the canvas, so the expected columns and
        // rows in the tests can be worked out by hand. Processing events applies the size before
        // the test draws.
        canvas()->setFixedSize(width, height);
        QApplication::processEvents();
    }

    // Changes the language code and nothing more on the panel's behalf: tests that expect new
    // labels call _translate_object_remover_controls afterwards.
    void set_language(const std::string& code) { test_language_.set_code(code); }
    int close_requests() const { return test_close_requests_; }
    UiScheduler& scheduler() { return test_scheduler_; }
};

// A photo whose every pixel tells where it is, so a drawn region can be checked by its first pixel.
Photo position_photo(int width, int height) {
    std::vector<std::uint8_t> rgb;
    // The cast comes first so that the product is computed in size_t and not in int.
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red and green hold the position modulo 256, and blue holds the two multiples of 256
            // that this loses. Pixel (480, 330) becomes 224, 74 and 1 * 16 + 1 = 17. The colours
            // are unique up to 4096 by 4096 pixels, where blue reaches 255.
            rgb.push_back(static_cast<std::uint8_t>(x % 256));
            rgb.push_back(static_cast<std::uint8_t>(y % 256));
            rgb.push_back(static_cast<std::uint8_t>((x / 256) * 16 + y / 256));
        }
    }
    return Photo(width, height, std::move(rgb));
}

// The colour position_photo gives to a pixel, for use as an expected value. Both formulas must be
// changed together. The casts are missing here, so the position has to stay below 4096 in both
// directions for blue to remain a valid channel value.
QColor photo_colour(int x, int y) {
    return QColor(x % 256, y % 256, (x / 256) * 16 + y / 256);
}

// Reads the text of a label or a button through one call, so tables can mix both kinds. A widget
// that is not a label must be a button, because the second cast is used without a check.
std::string text_of(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text().toStdString();
    }
    return qobject_cast<const QAbstractButton*>(widget)->text().toStdString();
}

// Gives each test an empty runtime folder, recorded dialogs and a panel built on demand. The
// folder being empty is part of the setup: there is no logo and no help page unless the test
// writes one. The globals changed here are put back afterwards, so tests do not affect each other.
class WorkspacePanel : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_options_ = COMMAND_LINE_OPTIONS;
        saved_base_ = RUNTIME_BASE_DIRECTORY;
        RUNTIME_BASE_DIRECTORY = runtime_.path();
    }
    void TearDown() override {
        // The panel goes first, while the options and the base directory it was built with are
        // still in force. Its destruction also puts back the global catalogs.
        panel_.reset();
        COMMAND_LINE_OPTIONS = saved_options_;
        RUNTIME_BASE_DIRECTORY = saved_base_;
    }
    // Call it once per test, after writing files that the panel reads while being built, such as
    // the logo. A second call would construct the new panel before destroying the old one, and the
    // old one's destructor would then replace the catalogs under the new panel.
    TestPanel& build(bool integrated = false) {
        // Integrated mode is given in two places, the global options and the launch data, and they
        // have to agree.
        COMMAND_LINE_OPTIONS.integrated = integrated;
        panel_ = std::make_unique<TestPanel>(integrated);
        panel_->build();
        return *panel_;
    }
    void open_photo(TestPanel& panel, const Photo& photo) { panel.editor().open_photo(photo, {}); }
    // The panel is asked by object name, so this works only after build and depends on the name
    // staying the same.
    QSlider* strength_slider() {
        return panel_->main_window()->findChild<QSlider*>("denoise_strength_slider");
    }

    TemporaryDirectory runtime_;
    ScopedFakeDialogs dialogs_;
    std::unique_ptr<TestPanel> panel_;

  private:
    CommandLineOptions saved_options_;
    std::filesystem::path saved_base_;
};

TEST_F(WorkspacePanel, BuildsEveryControlWithItsTextAndInitialState) {
    auto& panel = build();
    // The status of the save, cancel and denoise buttons differs from the rest: with no photo open
    // and nothing running, these three start disabled.
    const struct {
        const char* name;
        QWidget* control;
        std::string text;
        bool enabled;
    } controls[] = {
        {"help", panel.help_button(), "Help", true},
        {"open", panel.sidebar().open_button(), "Open photo", true},
        {"denoise", panel.sidebar().remove_button(), "Denoise", false},
        {"cancel", panel.sidebar().cancel_button(), "Cancel", false},
        {"save", panel.sidebar().save_button(), "Save result", false},
        {"status", panel.sidebar().status_label(), "No photo open.", true},
        {"hint", panel.sidebar().view_hint_label(), "Drag the photo at 100 %.", true},
        {"workspace title", panel.workspace_title_label(), "Preview", true},
        {"progress text", panel.progress().text_label(), "Progress", true},
        {"progress percent", panel.progress().percent_label(), "0 %", true},
        {"header title", panel.app_name_label(), "Lumivane Denoiser", true},
        {"strength value", panel.sidebar().slider_rows().at(0).label, "100 %", true},
    };
    // The null check is an assertion because the next two lines dereference the control.
    for (const auto& c : controls) {
        ASSERT_NE(c.control, nullptr) << c.name;
        EXPECT_EQ(text_of(c.control), c.text) << c.name;
        EXPECT_EQ(c.control->isEnabled(), c.enabled) << c.name;
    }
    EXPECT_EQ(panel.sidebar().title_text().get(), "Denoise");
    EXPECT_EQ(panel.sidebar().description_text().get(), "Remove noise from one photo.");
    EXPECT_EQ(panel.sidebar().tool_selector()->values(),
              (std::vector<std::string>{"Original", "Result", "Split"}));
    // The result is the initial choice although there is none yet, so a finished run is visible
    // without a further click.
    EXPECT_EQ(panel.sidebar().tool_selector()->selected(), "Result");
    EXPECT_EQ(panel.sidebar().view_selector()->values(), (std::vector<std::string>{"Fit", "100 %"}));
    EXPECT_EQ(panel.sidebar().view_selector()->selected(), "Fit");
    EXPECT_TRUE(panel.sidebar().tool_selector()->isEnabled());
    EXPECT_TRUE(strength_slider()->isEnabled());
    // The slider position, the editor's value and the label in the table above must all say 100
    // from the start; they are three separate places.
    EXPECT_EQ(strength_slider()->value(), 100);
    EXPECT_EQ(panel.editor().strength().get(), 100.0);
    EXPECT_EQ(panel.progress().bar()->value(), 0);
    // These are null rather than hidden: without a logo file or integrated mode the widgets are
    // not created, so callers have to check before using them.
    EXPECT_EQ(panel.logo_label(), nullptr);
    EXPECT_EQ(panel.sidebar().back_button(), nullptr);
    EXPECT_EQ(panel.sidebar().ai_app_label(), nullptr);
    EXPECT_NE(panel.main_language_bar(), nullptr);
    EXPECT_EQ(panel.canvas()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(WorkspacePanel, SidebarKeepsItsWidthAndTheStatusColumnIts650WhereThereIsRoom) {
    auto& panel = build();
    auto* sidebar = panel.main_window()->findChild<QWidget*>("sidebar_host");
    auto* status_area = panel.main_window()->findChild<QWidget*>("status_area");
    // The same panel is resized from wide to narrower, so the widths have to hold through a live
    // layout change and not just at start.
    for (const int window_width : {1900, 1280}) {
        panel.main_window()->resize(window_width, 790);
        QApplication::processEvents();
        EXPECT_EQ(sidebar->width(), 330) << window_width;
        EXPECT_EQ(status_area->width(), 650) << window_width;
    }
    EXPECT_EQ(panel.main_window()->findChild<QWidget*>("main_header")->height(), 62);
}

// On a narrow window the status column gives way, down to what its texts need, and the
// percentage stays in the window; the window is never held wider than a small screen.
TEST_F(WorkspacePanel, OnANarrowWindowTheStatusColumnGivesWay) {
    auto& panel = build();
    auto* window = panel.main_window();
    auto* sidebar = window->findChild<QWidget*>("sidebar_host");
    auto* status_area = window->findChild<QWidget*>("status_area");
    // A minimum above this would let the layout force the window wider than the size asked for
    // below.
    EXPECT_LE(window->minimumSizeHint().width(), 1024);
    for (const int window_width : {1100, 1024, 900}) {
        window->resize(window_width, 600);
        QApplication::processEvents();
        // Qt enlarges a window to its layout's minimum, so an equal width proves that the contents
        // really fit into it.
        EXPECT_EQ(window->width(), window_width);
        EXPECT_EQ(sidebar->width(), 330) << window_width;
        // The sidebar keeps its 330 pixels, so the missing width has to come out of the status
        // column.
        EXPECT_LT(status_area->width(), 650) << window_width;
        // The label's rectangle in window coordinates, so that a label pushed past the right edge
        // is noticed even though its own size is unchanged.
        const QRect percent(panel.progress().percent_label()->mapTo(window, QPoint(0, 0)),
                            panel.progress().percent_label()->size());
        EXPECT_TRUE(window->rect().contains(percent)) << window_width;
        // The bar may shrink, but it must not be squeezed away altogether.
        EXPECT_GT(panel.progress().bar()->width(), 0) << window_width;
    }
}

TEST_F(WorkspacePanel, WithoutLogoTheTitleIsTheApplicationTitle) {
    auto& panel = build();
    // Without a logo the name has to appear in the text, so the title joins app_name and
    // app_title.
    EXPECT_EQ(panel._header_title_text(), "Lumivane Denoiser");
    EXPECT_EQ(panel.app_name_label()->mapTo(panel.main_window(), QPoint(0, 0)).x(), 22);
}

TEST_F(WorkspacePanel, WithLogoTheTitleIsTheCatalogTextOrTheApplicationTitleWhenThatIsBlank) {
    // The file must exist before build, since the logo is loaded while the header is made. Its
    // size is the one the label must show, so no scaling is involved.
    QImage logo(195, 57, QImage::Format_RGBA8888);
    logo.fill(Qt::white);
    ASSERT_TRUE(logo.save(QString::fromStdString((runtime_.path() / "l.png").string())));
    auto& panel = build();
    ASSERT_NE(panel.logo_label(), nullptr);
    EXPECT_EQ(panel.logo_label()->pixmap().size(), QSize(195, 57));
    // The logo already shows the name, so the text beside it is app_title alone.
    EXPECT_EQ(text_of(panel.app_name_label()), "Denoiser");
    // The title has to start to the right of the logo's last column, 195 pixels after the logo's
    // left edge.
    EXPECT_GT(panel.app_name_label()->mapTo(panel.main_window(), QPoint(0, 0)).x(),
              panel.logo_label()->mapTo(panel.main_window(), QPoint(0, 0)).x() + 195);
    // Spaces count as blank, and app_name takes over. Changing the catalog after build is enough,
    // because _header_title_text reads it again on each call. The whole catalog is put back when
    // the panel is destroyed.
    LANGUAGE_CATALOGS["EN"]["app_title"] = "   ";
    EXPECT_EQ(panel._header_title_text(), "Lumivane");
}

TEST_F(WorkspacePanel, AnUnreadableLogoGivesNoLogo) {
    // The file exists but does not decode as an image; the panel must then behave as if it were
    // absent and not leave an empty label in the header.
    lumivane::testing::write_file(runtime_.path() / "l.png", "not a picture");
    auto& panel = build();
    EXPECT_EQ(panel.logo_label(), nullptr);
}

TEST_F(WorkspacePanel, IntegratedModeShowsTheAppLabelTheApplyButtonAndTheBackButton) {
    auto& panel = build(true);
    ASSERT_NE(panel.sidebar().ai_app_label(), nullptr);
    EXPECT_TRUE(panel.sidebar().ai_app_label()->isVisible());
    EXPECT_EQ(text_of(panel.sidebar().ai_app_label()), "Lumivane AI");
    // Unlike the back button, the open button exists in both modes and is hidden here, so code
    // that enables or relabels it needs no special case.
    ASSERT_NE(panel.sidebar().open_button(), nullptr);
    EXPECT_FALSE(panel.sidebar().open_button()->isVisible());
    EXPECT_EQ(text_of(panel.sidebar().save_button()), "Apply");
    ASSERT_NE(panel.sidebar().back_button(), nullptr);
    EXPECT_EQ(text_of(panel.sidebar().back_button()), "Back");
    // The back button stays below the scrolled rows.
    auto* scroll = panel.main_window()->findChild<QWidget*>("sidebar_scroll");
    // Compares the button's top edge with the scroll area's bottom edge in window coordinates, so
    // it stays reachable however long the rows get.
    EXPECT_GE(panel.sidebar().back_button()->mapTo(panel.main_window(), QPoint(0, 0)).y(),
              scroll->mapTo(panel.main_window(), QPoint(0, scroll->height())).y());
    // The click goes through the real signal and ends in the close_application service, which here
    // just counts.
    QTest::mouseClick(panel.sidebar().back_button(), Qt::LeftButton);
    EXPECT_EQ(panel.close_requests(), 1);
}

TEST_F(WorkspacePanel, EditorEnablingFollowsTheStateTable) {
    // Two inputs decide the outcome: whether editing is allowed and whether there is a result.
    // Saving needs both. The other editor controls follow the first input alone, so in the first
    // row denoise is enabled even without a result.
    auto& panel = build();
    const struct {
        bool enabled;
        bool photo_open;
        bool editor;  // open, selectors, slider, denoise
        bool save;
    } cases[] = {{true, false, true, false},
                 {true, true, true, true},
                 {false, true, false, false},
                 {false, false, false, false}};
    for (const auto& c : cases) {
        // An empty Photo counts as no result, which is how has_result becomes false for the rows
        // without a photo.
        panel.editor().set_result(c.photo_open ? position_photo(4, 4) : Photo());
        for (const bool cancel_state : {true, false}) {
            // Cancel is put into a known state first and must come out unchanged, in both states,
            // because it depends on a running job and not on the editor.
            panel.sidebar().cancel_button()->setEnabled(cancel_state);
            panel.sidebar().set_editor_enabled(c.enabled, panel.editor().has_result());
            // The list type is spelled out because the pointers have different classes and could
            // not be deduced to a common one.
            for (QWidget* control : std::initializer_list<QWidget*>{
                     panel.sidebar().open_button(), panel.sidebar().tool_selector(),
                     panel.sidebar().view_selector(), strength_slider(), panel.sidebar().remove_button()}) {
                EXPECT_EQ(control->isEnabled(), c.editor) << control->objectName().toStdString();
            }
            EXPECT_EQ(panel.sidebar().save_button()->isEnabled(), c.save);
            EXPECT_EQ(panel.sidebar().cancel_button()->isEnabled(), cancel_state);
            EXPECT_TRUE(panel.help_button()->isEnabled());
        }
    }
}

TEST_F(WorkspacePanel, RelabellingKeepsTheSelectedPreviewAndView) {
    auto& panel = build();
    // The choices are made with English labels. If the panel remembered the label instead of the
    // enum value, nothing would match after the switch to German.
    panel.sidebar().tool_selector()->select_by_user("Original");
    panel.sidebar().view_selector()->select_by_user("100 %");
    panel.set_language("DE");
    panel._translate_object_remover_controls();

    EXPECT_EQ(panel.editor().preview_source().get(), PreviewSource::photo);
    EXPECT_EQ(panel.editor().view().get(), PreviewView::actual_size);
    EXPECT_EQ(panel.sidebar().tool_selector()->values(),
              (std::vector<std::string>{"Vorher", "Nachher", "Geteilt"}));
    EXPECT_EQ(panel.sidebar().tool_selector()->selected(), "Vorher");
    EXPECT_EQ(panel.sidebar().view_selector()->values(),
              (std::vector<std::string>{"Einpassen", "100 % Ansicht"}));
    EXPECT_EQ(panel.sidebar().view_selector()->selected(), "100 % Ansicht");
    // The selector's text and the button's checked state are kept separately, so the relabelled
    // button has to be checked as well.
    EXPECT_TRUE(panel.sidebar().view_selector()->segment_button("100 % Ansicht")->isChecked());

    // With no photo open the status is a catalog text and is translated. The slider's value is
    // formatted again, giving 100 Prozent, and the header title is joined again from its two
    // parts.
    const std::pair<QWidget*, std::string> relabelled[] = {
        {panel.help_button(), "Hilfe"},
        {panel.sidebar().open_button(), "Foto öffnen"},
        {panel.sidebar().remove_button(), "Entrauschen"},
        {panel.sidebar().cancel_button(), "Abbrechen"},
        {panel.sidebar().save_button(), "Ergebnis speichern"},
        {panel.sidebar().view_hint_label(), "Foto bei 100 % ziehen."},
        {panel.workspace_title_label(), "Vorschau"},
        {panel.progress().text_label(), "Fortschritt"},
        {panel.sidebar().status_label(), "Kein Foto geöffnet."},
        {panel.sidebar().slider_rows().at(0).label, "100 Prozent"},
        {panel.app_name_label(), "Lumivane Entrauscher"},
    };
    for (const auto& [control, text] : relabelled) {
        EXPECT_EQ(text_of(control), text) << control->objectName().toStdString();
    }
    // The slider's title, the sidebar title and the window title are looked up outside the table
    // because the panel offers no accessor for them here.
    EXPECT_EQ(panel.main_window()->findChild<QLabel*>("denoise_strength_title")->text().toStdString(),
              "Stärke");
    EXPECT_EQ(panel.sidebar().title_text().get(), "Entrauschen");
    EXPECT_EQ(panel.main_window()->findChild<QLabel*>("sidebar_title")->text().toStdString(), "Entrauschen");
    EXPECT_EQ(panel.main_window()->windowTitle().toStdString(), "Lumivane Entrauscher");
    // The hint on the empty canvas is redrawn in the new language, without a call to
    // _render_canvas.
    EXPECT_EQ(panel.canvas()->shown_text().toStdString(), "Öffnen Sie ein Foto.");
}

TEST_F(WorkspacePanel, RelabellingLeavesTheStatusOfAnOpenPhoto) {
    auto& panel = build();
    open_photo(panel, position_photo(60, 40));
    // Once a photo is open the status tells about that photo and is no catalog text, so
    // relabelling must not overwrite it with the translated no-photo text.
    panel.sidebar().set_status("Photo ready.");
    panel.set_language("DE");
    panel._translate_object_remover_controls();
    EXPECT_EQ(text_of(panel.sidebar().status_label()), "Photo ready.");
}

// The main window's start-up stage resets the editor; the controls bound to it must follow it, then
// and afterwards.
TEST_F(WorkspacePanel, AResetEditorKeepsTheSelectorsAndTheSliderInStep) {
    auto& panel = build();
    panel.sidebar().tool_selector()->select_by_user("Original");
    panel.sidebar().view_selector()->select_by_user("100 %");
    // All three values are moved away from their defaults first; otherwise the checks after the
    // reset could pass without anything having followed.
    strength_slider()->setValue(37);

    // Called a second time on a panel that is already built, so the bound controls exist when the
    // editor is reset.
    panel._init_object_remover_state();

    EXPECT_EQ(panel.sidebar().tool_selector()->selected(), "Result");
    EXPECT_EQ(panel.sidebar().view_selector()->selected(), "Fit");
    EXPECT_EQ(strength_slider()->value(), 100);
    // Setting values after the reset proves that the bindings survived it. Had the reset cut them,
    // the controls would show the defaults correctly once and then stop following.
    panel.editor().view().set(PreviewView::actual_size);
    panel.editor().preview_source().set(PreviewSource::split);
    panel.editor().strength().set(12.0);
    EXPECT_EQ(panel.sidebar().view_selector()->selected(), "100 %");
    EXPECT_EQ(panel.sidebar().tool_selector()->selected(), "Split");
    EXPECT_EQ(strength_slider()->value(), 12);
}

TEST_F(WorkspacePanel, SliderMovesInWholeStepsAndFormatsItsValue) {
    auto& panel = build();
    // This direction goes from the handle to the editor and the label; the last step of the test
    // goes the other way.
    strength_slider()->setValue(37);
    EXPECT_EQ(panel.editor().strength().get(), 37.0);
    EXPECT_EQ(text_of(panel.sidebar().slider_rows().at(0).label), "37 %");
    // The variable leads the handle, too.
    panel.editor().strength().set(64.0);
    EXPECT_EQ(strength_slider()->value(), 64);
}

TEST_F(WorkspacePanel, SliderSnapAndValueTextRoundHalvesToEven) {
    auto& panel = build();
    // The main window owns the host, so it needs no deletion here. A fresh host with its own grid
    // keeps this row apart from the real strength row.
    auto* host = new QWidget(panel.main_window());
    new QGridLayout(host);
    Observable<double> variable{0.0};
    std::vector<double> commands;
    // The row is placed at grid row 4 and the call returns 6, the next free row, so one slider
    // takes up two grid rows. The range 0 to 100 in 40 steps makes a handle step worth 2.5, finer
    // than the snap of 5, which is what produces exact halves.
    EXPECT_EQ(
        panel.sidebar().add_slider_row(host, 4, "denoise_strength", variable, 0, 100, 40, "percent_value", 5,
                                       [&](double value) { commands.push_back(value); }),
        6);
    // The host contains just this one slider, so the last one found is the new one.
    auto* slider = host->findChildren<QSlider*>().back();
    const struct {
        int position;  // steps of 2.5
        // Position 15 is 37.5, or 7.5 snaps, which rounds to the even 8 and gives 40. Position 17
        // is 42.5, or 8.5 snaps, and also gives 40. Position 13 is 32.5, or 6.5 snaps, and gives
        // 30. Position 1 is half a snap and gives 0. Rounding halves up would give 45, 35 and 5
        // for the last three.
        double value;  // snapped to multiples of 5
    } moves[] = {{15, 40.0}, {17, 40.0}, {13, 30.0}, {40, 100.0}, {1, 0.0}};
    for (const auto& move : moves) {
        slider->setValue(move.position);
        EXPECT_EQ(variable.get(), move.value) << move.position;
    }
    // The command runs for each move, even when the snapped value stays at 40, and it receives the
    // snapped value and not the raw one.
    EXPECT_EQ(commands, (std::vector<double>{40.0, 40.0, 30.0, 100.0, 0.0}));

    const SliderRow& row = panel.sidebar().slider_rows().back();
    const struct {
        double value;
        std::string text;
    } shown[] = {{62.5, "62 %"}, {63.5, "64 %"}, {0.49, "0 %"}};
    // The label rounds to whole percent in the same way: 62.5 goes down to 62 and 63.5 up to 64,
    // both even. The variable itself may hold fractions when it is set from code.
    for (const auto& s : shown) {
        variable.set(s.value);
        panel.sidebar().refresh_slider_value(row);
        EXPECT_EQ(text_of(row.label), s.text);
    }
}

// ---- the preview canvas ----

TEST_F(WorkspacePanel, EmptyCanvasShowsTheCentredHintInEveryView) {
    auto& panel = build();
    panel.set_canvas_size(120, 70);
    // The hint does not depend on the view, since there is no photo to fit or to cut.
    for (const auto* view : {"Fit", "100 %"}) {
        panel.sidebar().view_selector()->select_by_user(view);
        panel._render_canvas();
        EXPECT_EQ(panel.canvas()->shown_text().toStdString(), "Open a photo to begin.");
        EXPECT_EQ(panel.canvas()->shown_text_colour(), QColor("#8f99aa"));
        // The middle of the 120 by 70 canvas.
        EXPECT_EQ(panel.canvas()->shown_text_centre(), QPoint(60, 35));
        EXPECT_TRUE(panel.canvas()->shown_image().isNull());
    }
}

TEST_F(WorkspacePanel, FittedViewScalesAndCentresThePhoto) {
    auto& panel = build();
    panel.set_canvas_size(120, 70);
    // The scale is the smaller of the two ratios. For 600 x 400 these are 120 / 600 = 0.2 and 70 /
    // 400 = 0.175, so the photo is drawn 105 x 70, and half of the spare 15 columns, cut to 7, is
    // the left margin. A 40 x 30 photo is enlarged to 93 x 70. The very narrow one comes to 1.17
    // columns and is drawn 1 wide.
    const struct {
        int width, height;
        QSize shown;
        QPoint origin;
    } cases[] = {{600, 400, {105, 70}, {7, 0}},
                 {960, 640, {105, 70}, {7, 0}},
                 {40, 30, {93, 70}, {13, 0}},
                 {5, 300, {1, 70}, {59, 0}}};
    for (const auto& c : cases) {
        open_photo(panel, position_photo(c.width, c.height));
        panel._render_canvas();
        EXPECT_EQ(panel.canvas()->shown_image().size(), c.shown) << c.width << "x" << c.height;
        EXPECT_EQ(panel.canvas()->shown_image_origin(), c.origin);
        // The photo kept for drawing is already scaled, so its width is the drawn width and not
        // that of the opened photo.
        EXPECT_EQ(panel.canvas()->shown_photo().width(), c.shown.width());
    }
}

TEST_F(WorkspacePanel, PreviewShowsTheChosenImage) {
    auto& panel = build();
    panel.set_canvas_size(120, 70);
    // At 100 % no scaling mixes neighbouring pixels, so exact colours can be compared.
    panel.sidebar().view_selector()->select_by_user("100 %");
    panel.editor().open_photo(position_photo(80, 50), {});
    panel.editor().set_result(Photo(80, 50, std::vector<std::uint8_t>(80 * 50 * 3, 200)));
    panel._render_canvas();
    // The result preview is selected by default, so the flat grey appears without a click on the
    // selector.
    EXPECT_EQ(panel.canvas()->shown_image().pixelColor(0, 0), QColor(200, 200, 200));
    panel.sidebar().tool_selector()->select_by_user("Original");
    panel._render_canvas();
    EXPECT_EQ(panel.canvas()->shown_image().pixelColor(0, 0), photo_colour(0, 0));
}

TEST_F(WorkspacePanel, ActualSizeViewCutsTheCentreAndPansWithinThePhoto) {
    auto& panel = build();
    panel.set_canvas_size(120, 70);
    open_photo(panel, position_photo(600, 400));
    panel.sidebar().view_selector()->select_by_user("100 %");
    // The cursor changes with the choice of the view and does not wait for a draw.
    EXPECT_EQ(panel.canvas()->cursor().shape(), Qt::SizeAllCursor);

    // A press before the first draw of the view starts no drag.
    panel.canvas()->press_at(50, 50);
    EXPECT_FALSE(panel.canvas()->dragging());

    panel._render_canvas();
    EXPECT_EQ(panel.canvas()->shown_image().size(), QSize(120, 70));
    EXPECT_EQ(panel.canvas()->shown_image_origin(), QPoint(0, 0));
    // The visible region is centred on the photo: column 300 - 60 = 240 and row 200 - 35 = 165.
    // The result preview is still selected, and with no denoise run it shows the photo's pixels.
    EXPECT_EQ(panel.canvas()->shown_image().pixelColor(0, 0), photo_colour(240, 165));
    EXPECT_EQ(panel.editor().pan_centre(), (PanCentre{300.0, 200.0}));

    QTest::mousePress(panel.canvas(), Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(panel.canvas()->dragging());
    QMouseEvent motion(QEvent::MouseMove, QPointF(40, 45), panel.canvas()->mapToGlobal(QPointF(40, 45)),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // The event is delivered at once, and the next check reads the redrawn picture without a call
    // to _render_canvas.
    QApplication::sendEvent(panel.canvas(), &motion);
    // The pointer went 10 left and 5 up, so the photo moves with it and the region starts at 240 +
    // 10 and 165 + 5.
    EXPECT_EQ(panel.canvas()->shown_image().pixelColor(0, 0), photo_colour(250, 170));  // follows the pointer
    panel.canvas()->drag_to(-1000, -1000);  // far past the bottom-right corner
    // The region stops at the photo's edge: 600 - 120 = 480 and 400 - 70 = 330. The stored centre
    // is limited as well, to 540 and 365, so dragging back responds at once instead of first using
    // up the excess.
    EXPECT_EQ(panel.canvas()->shown_image().pixelColor(0, 0), photo_colour(480, 330));
    EXPECT_EQ(panel.editor().pan_centre(), (PanCentre{540.0, 365.0}));
    QTest::mouseRelease(panel.canvas(), Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_FALSE(panel.canvas()->dragging());

    // The other preview shows the same region; fit and back recentres.
    panel.sidebar().tool_selector()->select_by_user("Original");
    panel._render_canvas();
    EXPECT_EQ(panel.canvas()->shown_image().pixelColor(0, 0), photo_colour(480, 330));
    panel.sidebar().view_selector()->select_by_user("Fit");
    EXPECT_EQ(panel.canvas()->cursor().shape(), Qt::ArrowCursor);
    panel.sidebar().view_selector()->select_by_user("100 %");
    panel._render_canvas();
    // Back at the region of the first draw, so choosing Fit has discarded the earlier pan.
    EXPECT_EQ(panel.canvas()->shown_image().pixelColor(0, 0), photo_colour(240, 165));
}

// ---- the split view ----

Photo flat_photo(int width, int height, int grey) {
    // One grey value for all channels makes it easy to tell from a single pixel which picture was
    // drawn there.
    return Photo(width, height,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3,
                                           static_cast<std::uint8_t>(grey)));
}

// Reads the painted widget instead of shown_image, so both sides of the split and the divider on
// top are included. Each call paints the widget afresh.
QColor canvas_colour(PreviewCanvas* canvas, int x, int y) {
    return canvas->grab().toImage().pixelColor(x, y);
}

// The pointer over the widget without a button held (the canvas tracks it for its cursor).
void hover(QWidget* widget, QPoint at) {
    QMouseEvent motion(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &motion);
}

// The same event as in hover except for the held left button. It has to follow a mouse press on
// the widget, since the press is what starts the drag.
void move_with_left_button(QWidget* widget, QPoint to) {
    QMouseEvent motion(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &motion);
}

// A photo of grey 40 and a result of grey 200 in a 120 x 70 canvas: fitted, the 600 x 400 photo is
// drawn 105 wide from column 7, and the divider starts in its middle, at column 7 + 52. Colours are
// read above the divider's handle, which sits at mid-height.
TEST_F(WorkspacePanel, SplitShowsThePhotoLeftAndTheResultRightOfADividerThatMovesByMouseAndKeys) {
    auto& panel = build();
    panel.set_canvas_size(120, 70);
    panel.editor().open_photo(flat_photo(600, 400, 40), {});
    panel.editor().set_result(flat_photo(600, 400, 200));
    panel.sidebar().tool_selector()->select_by_user("Split");
    ASSERT_EQ(panel.editor().preview_source().get(), PreviewSource::split);
    panel._render_canvas();
    auto* canvas = panel.canvas();
    // The split is drawn as three items. The last one is the divider, and its column is checked
    // throughout this test.
    ASSERT_EQ(canvas->items().size(), 3u);
    EXPECT_EQ(canvas->items()[2].column, 59);
    EXPECT_EQ(canvas_colour(canvas, 50, 10), QColor(40, 40, 40));
    EXPECT_EQ(canvas_colour(canvas, 70, 10), QColor(200, 200, 200));

    // Over the divider the pointer says "drag sideways"; a drag takes the divider along.
    hover(canvas, QPoint(60, 35));
    EXPECT_EQ(canvas->cursor().shape(), Qt::SplitHCursor);
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(60, 35));
    move_with_left_button(canvas, QPoint(28, 35));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(28, 35));
    // Column 28 is 21 columns into a picture 105 wide, which is 0.2. The divider jumps to the
    // pointer's column: had it kept the one-column offset of the press, it would be at 27.
    EXPECT_DOUBLE_EQ(panel.editor().divider_place(), 0.2);
    EXPECT_EQ(canvas->items()[2].column, 28);
    EXPECT_EQ(canvas_colour(canvas, 20, 10), QColor(40, 40, 40));
    EXPECT_EQ(canvas_colour(canvas, 40, 10), QColor(200, 200, 200));
    // Well away from the divider, where the fitted view offers nothing to drag.
    hover(canvas, QPoint(90, 35));
    EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);

    // With the focus on the canvas the arrow keys move it: a hundredth, with Shift a tenth.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(panel.editor().divider_place(), 0.21);
    QTest::keyClick(canvas, Qt::Key_Left, Qt::ShiftModifier);
    // Compared with a tolerance because 0.21 - 0.1 need not give exactly 0.11 in floating point.
    EXPECT_NEAR(panel.editor().divider_place(), 0.11, 1e-12);

    // The right side follows the strength: the result is the blend it is given.
    panel.editor().set_result(flat_photo(600, 400, 120));
    panel._render_canvas();
    EXPECT_EQ(canvas_colour(canvas, 90, 10), QColor(120, 120, 120));
    EXPECT_NEAR(panel.editor().divider_place(), 0.11, 1e-12) << "the divider stays where it was left";
}

// At 100 % the divider stands in the canvas; a press on it moves it, a press beside it pans.
TEST_F(WorkspacePanel, SplitAtActualSizePansAwayFromTheDivider) {
    auto& panel = build();
    panel.set_canvas_size(120, 70);
    panel.editor().open_photo(position_photo(600, 400), {});
    panel.editor().set_result(flat_photo(600, 400, 200));
    panel.sidebar().tool_selector()->select_by_user("Split");
    panel.sidebar().view_selector()->select_by_user("100 %");
    panel._render_canvas();
    auto* canvas = panel.canvas();
    EXPECT_EQ(canvas->shown_image().pixelColor(0, 0), photo_colour(240, 165));

    // The divider is at half the canvas width, column 60, so a press at 30 is clear of it and
    // starts a pan.
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(30, 35));
    move_with_left_button(canvas, QPoint(20, 35));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(20, 35));
    // Moving 10 columns left shifts the centre from 300 to 310, while the divider keeps exactly
    // its initial 0.5.
    EXPECT_EQ(panel.editor().pan_centre(), (PanCentre{310.0, 200.0}));
    EXPECT_EQ(panel.editor().divider_place(), 0.5);
    // The region now starts at column 310 - 60 = 250 and row 165, so canvas pixel (10, 10) shows
    // photo pixel (260, 175).
    EXPECT_EQ(canvas_colour(canvas, 10, 10), photo_colour(260, 175));

    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(61, 35));
    move_with_left_button(canvas, QPoint(90, 35));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(90, 35));
    // Here the place is a fraction of the canvas: 90 / 120 = 0.75. The photo underneath must not
    // have moved.
    EXPECT_DOUBLE_EQ(panel.editor().divider_place(), 0.75);
    EXPECT_EQ(panel.editor().pan_centre(), (PanCentre{310.0, 200.0}));
    // Five columns left of the divider the photo is still visible, at 250 + 85 = 335; five columns
    // right of it the result begins.
    EXPECT_EQ(canvas_colour(canvas, 85, 10), photo_colour(335, 175));
    EXPECT_EQ(canvas_colour(canvas, 95, 10), QColor(200, 200, 200));
}

TEST_F(WorkspacePanel, AFinishedDenoiseSwitchesToTheResultUnlessTheSplitIsChosen) {
    auto& panel = build();
    panel.set_canvas_size(120, 70);
    // Someone looking at the original would not notice the finished run, so the preview switches.
    // The split already shows the result on its right half and is kept. The selector's label has
    // to agree with the editor in both cases.
    const struct {
        const char* chosen;
        PreviewSource shown;
        const char* selected;
    } cases[] = {{"Original", PreviewSource::result, "Result"}, {"Split", PreviewSource::split, "Split"}};
    for (const auto& c : cases) {
        panel.editor().open_photo(flat_photo(60, 40, 40), {});
        panel.sidebar().tool_selector()->select_by_user(c.chosen);
        panel._finish_denoise(flat_photo(60, 40, 200), nullptr);
        EXPECT_EQ(panel.editor().preview_source().get(), c.shown) << c.chosen;
        EXPECT_EQ(panel.sidebar().tool_selector()->selected(), c.selected) << c.chosen;
    }
}

TEST_F(WorkspacePanel, SmallPhotoAtActualSizeIsCentredAndDoesNotMove) {
    auto& panel = build();
    panel.set_canvas_size(120, 70);
    open_photo(panel, position_photo(80, 50));
    panel.sidebar().view_selector()->select_by_user("100 %");
    panel._render_canvas();
    // Both calls go straight to the canvas handlers. The photo fits completely, so the drag has
    // nowhere to go.
    panel.canvas()->press_at(10, 10);
    panel.canvas()->drag_to(70, 40);
    EXPECT_EQ(panel.canvas()->shown_image().size(), QSize(80, 50));
    // The spare space is halved: (120 - 80) / 2 = 20 and (70 - 50) / 2 = 10.
    EXPECT_EQ(panel.canvas()->shown_image_origin(), QPoint(20, 10));
    // The centre is half the canvas, not the photo's middle at (40, 25). For a photo smaller than
    // the canvas the limits leave this single value, which makes the region start at the photo's
    // first pixel.
    EXPECT_EQ(panel.editor().pan_centre(), (PanCentre{60.0, 35.0}));
}

TEST_F(WorkspacePanel, AFailedDrawShowsTheFailureTextAndReportsItUntilADrawSucceeds) {
    auto& panel = build();
    panel.set_canvas_size(120, 70);
    open_photo(panel, position_photo(60, 40));
    // The scaler is replaced by one that throws, which makes a draw fail on demand. The exception
    // must be caught inside _render_canvas, or it would end this test.
    panel.canvas()->set_layer_scaler([](const Photo&, const PhotoPlacement&) -> Photo {
        throw std::runtime_error("scaling ran out of memory");
    });
    panel._render_canvas();
    EXPECT_EQ(panel.canvas()->shown_text().toStdString(), "The preview cannot be shown.");
    EXPECT_EQ(panel.canvas()->shown_text_colour(), QColor("#ff6b6b"));
    EXPECT_EQ(panel.canvas()->shown_text_centre(), QPoint(60, 35));
    // No picture may remain beside the failure text, since it could be taken for the current one.
    EXPECT_TRUE(panel.canvas()->shown_image().isNull());
    // rfind from position 0 tests for the prefix alone. The cause is searched for separately, so
    // the message may carry further details around it.
    EXPECT_EQ(text_of(panel.sidebar().status_label()).rfind("Display failed: ", 0), 0u)
        << text_of(panel.sidebar().status_label());
    EXPECT_NE(text_of(panel.sidebar().status_label()).find("scaling ran out of memory"), std::string::npos)
        << text_of(panel.sidebar().status_label());

    // Once the normal scaler is back, the next draw has to remove the failure text and show the
    // picture without any other reset.
    panel.canvas()->set_layer_scaler(crop_and_scale);
    panel._render_canvas();
    EXPECT_TRUE(panel.canvas()->shown_text().isEmpty());
    EXPECT_FALSE(panel.canvas()->shown_image().isNull());
}

TEST_F(WorkspacePanel, DrawRequestsAreMergedIntoOneDraw) {
    auto& panel = build();
    panel.set_canvas_size(120, 70);
    open_photo(panel, position_photo(60, 40));
    panel.canvas()->clear_items();
    QApplication::processEvents();
    // pending_count covers the whole scheduler, so leftovers from building and opening are dropped
    // first; otherwise the count of 1 below would mean nothing.
    panel.scheduler().cancel_all();
    panel._schedule_render();
    panel._schedule_render();
    panel._schedule_render();
    EXPECT_EQ(panel.scheduler().pending_count(), 1u);
    ASSERT_TRUE(panel.canvas()->pending_render().has_value());
    // QTRY_VERIFY keeps the event loop running while it waits, and that lets the scheduled draw
    // happen.
    QTRY_VERIFY(!panel.canvas()->shown_image().isNull());
    // The handle has to be cleared by the draw. If it stayed, later requests would be taken for
    // duplicates of a draw that is already done.
    EXPECT_FALSE(panel.canvas()->pending_render().has_value());
}

TEST_F(WorkspacePanel, ADrawWaitsUntilTheCanvasHasASize) {
    auto& panel = build();
    // A canvas 2 pixels wide counts as not laid out yet, even though its height would be enough.
    panel.set_canvas_size(2, 100);
    open_photo(panel, position_photo(60, 40));
    panel.canvas()->clear_items();
    panel.scheduler().cancel_all();
    panel._render_canvas();
    // Instead of drawing or failing, the call schedules another attempt and keeps its handle, and
    // the scheduler must really know that handle.
    ASSERT_TRUE(panel.canvas()->pending_render().has_value());
    EXPECT_TRUE(panel.scheduler().is_pending(*panel.canvas()->pending_render()));
    EXPECT_TRUE(panel.canvas()->shown_image().isNull());
    // Nothing asks for a draw directly from here on; the picture has to appear while the event
    // loop runs.
    panel.canvas()->setFixedSize(120, 70);
    QTRY_VERIFY(!panel.canvas()->shown_image().isNull());
}

// ---- the help page ----

TEST_F(WorkspacePanel, HelpOpensThePageOfTheLanguageInTheBrowser) {
    auto& panel = build();
    lumivane::testing::write_file(runtime_.path() / "it.html", "<html></html>");
    std::vector<std::string> opened;
    // The launcher records the address and reports success, so no browser starts and no error
    // dialog is due.
    panel.set_browser_launcher([&](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    // Set after build and without relabelling, so the page has to be chosen from the language code
    // at the time of the click.
    panel.set_language("IT");
    QTest::mouseClick(panel.help_button(), Qt::LeftButton);
    // The address is a file URL of the resolved path. canonical can be used because the file
    // exists, and it matters if the temporary folder is reached through a link.
    const auto expected = QUrl::fromLocalFile(
        QString::fromStdString(std::filesystem::canonical(runtime_.path() / "it.html").string()));
    EXPECT_EQ(opened, (std::vector<std::string>{expected.toString().toStdString()}));
    EXPECT_TRUE(dialogs_->shown().empty());
}

TEST_F(WorkspacePanel, AMissingHelpFileShowsTheGermanNotFoundText) {
    auto& panel = build();
    // The launcher would succeed, so the dialog can come only from the missing file.
    panel.set_browser_launcher([](const std::string&) { return true; });
    panel.set_language("EN");
    panel.open_help_page();
    ASSERT_EQ(dialogs_->count(DialogKind::ShowError), 1u);
    const auto path = std::filesystem::weakly_canonical(runtime_.path() / "en.html");
    EXPECT_EQ(dialogs_->last().title, "Help");
    // The message is compared whole here: the English catalog text surrounds a sentence that stays
    // German, followed by the full path on its own line.
    EXPECT_EQ(dialogs_->last().message,
              "Help failed: Die lokale Hilfedatei wurde nicht gefunden:\n" + path.string());
}

TEST_F(WorkspacePanel, ABrowserThatDoesNotStartIsReportedWithTheTarget) {
    auto& panel = build();
    // The page exists this time, so the launcher is reached and its false return is the failure
    // under test.
    lumivane::testing::write_file(runtime_.path() / "en.html", "<html></html>");
    panel.set_browser_launcher([](const std::string&) { return false; });
    panel.open_help_page();
    ASSERT_EQ(dialogs_->count(DialogKind::ShowError), 1u);
    EXPECT_EQ(dialogs_->last().message,
              "No browser for " + std::filesystem::canonical(runtime_.path() / "en.html").string());
}

}  // namespace
}  // namespace lumivane
