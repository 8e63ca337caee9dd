// The language flag bar and the language switch on the real main window.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/object_remover_app.h"
#include "errors/error_texts.h"
#include "i18n/catalogs.h"
#include "i18n/ui/language_button_group.h"
#include "i18n/ui/language_flag_bar.h"
#include "shell/paths.h"
#include "support/app_fixture.h"
#include "workspace/ui/segmented_selector.h"
#include "workspace/ui/sidebar.h"

namespace lumivane::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Finds the button by object name anywhere below the window; null if there is none.
QPushButton* flag_button(ObjectRemoverApp& app, const std::string& code) {
    return app.findChild<QPushButton*>(QString::fromStdString("language_flag_" + code));
}

// The text colour the button is drawn with.
QString text_colour(QPushButton* button) {
    // The style sheet's colours reach the palette only when the widget is polished, which may not
    // have happened before it is shown.
    button->ensurePolished();
    return button->palette().color(QPalette::ButtonText).name();
}

// A failed ASSERT leaves only this helper; the calling test goes on with its next line.
void click_flag(ObjectRemoverApp& app, const std::string& code) {
    auto* button = flag_button(app, code);
    ASSERT_NE(button, nullptr) << code;
    button->click();
}

// Built at each call, so it follows the runtime directory in force at that moment.
fs::path catalog_file() {
    return RUNTIME_BASE_DIRECTORY / VREL_LANGUAGES_FILE;
}

// ordered_json keeps the keys in the file's order, so a later write changes nothing but the edited
// entries and possibly the layout.
ordered_json shipped_catalogs() {
    return ordered_json::parse(read_file(catalog_file()));
}

// Replaces the file only. A running window keeps its loaded texts until a flag click reads the
// file again.
void write_catalogs(const ordered_json& catalogs) {
    write_file(catalog_file(), catalogs.dump(2));
}

std::string shown(const QString& text) {
    return text.toStdString();
}

// Both selectors are set before the first click, so that every round can check that their choice
// survives. The window starts in EN, and with EN last in the list each click is a real change of
// language.
TEST(LanguageSwitchingTest, EachFlagSwitchesEveryTextAtOnceKeepsTheSelectorsAndRemembersTheChoice) {
    AppEnvironment env;
    auto app = env.open_app();
    app->panel().editor().preview_source().set(PreviewSource::photo);
    app->panel().editor().view().set(PreviewView::actual_size);

    for (const std::string code : {"IT", "DE", "FR", "ES", "EN"}) {
        SCOPED_TRACE(code);
        click_flag(*app, code);

        EXPECT_EQ(app->current_language(), code);
        EXPECT_EQ(read_file(_language_file_path()), code);  // exactly two bytes
        EXPECT_EQ(shown(app->windowTitle()), compose_app_title(code));
        EXPECT_EQ(shown(app->panel().sidebar().open_button()->text()), translate_text(code, "open_photo"));
        EXPECT_EQ(shown(app->panel().help_button()->text()), translate_text(code, "help"));
        EXPECT_EQ(shown(app->panel().sidebar().status_label()->text()),
                  translate_text(code, "no_image_open"));
        // selected() returns the label, which changes with the language; comparing it with the new
        // translation shows that the relabelled selector still points at the same choice. For the
        // view, the underlying value is checked as well.
        EXPECT_EQ(app->panel().sidebar().tool_selector()->selected(),
                  translate_text(code, "preview_original"));
        EXPECT_EQ(app->panel().sidebar().view_selector()->selected(), translate_text(code, "view_100"));
        EXPECT_EQ(app->panel().editor().view().get(), PreviewView::actual_size);
        // Goes through all flags, not just the clicked one, so a former language that kept its
        // highlight would be noticed.
        for (const std::string_view other : SUPPORTED_LANGUAGES) {
            EXPECT_EQ(text_colour(flag_button(*app, std::string(other))),
                      other == code ? FLAG_CURRENT_TEXT_COLOUR : FLAG_OTHER_TEXT_COLOUR)
                << other;
        }
    }
    EXPECT_TRUE(env.dialogs().shown().empty());
}

TEST(LanguageSwitchingTest, TheBarShowsFiveFlagButtonsAndTheCodeWhereAFlagIsMissing) {
    AppEnvironment env;
    // The image is removed before the window opens, because the flags are loaded then.
    fs::remove(RUNTIME_BASE_DIRECTORY / "flag_fr.png");
    auto app = env.open_app();

    // The missing flag keeps its map entry with a null image, so the count stays complete and
    // at("FR") does not throw.
    ASSERT_EQ(app->language_flag_images().size(), SUPPORTED_LANGUAGES.size());
    EXPECT_TRUE(app->language_flag_images().at("FR").isNull());
    for (const std::string_view code_view : SUPPORTED_LANGUAGES) {
        const std::string code(code_view);
        SCOPED_TRACE(code);
        auto* button = flag_button(*app, code);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->size(), FLAG_BUTTON_SIZE);
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(button->isFlat());
        EXPECT_TRUE(button->font().bold());
        EXPECT_TRUE(button->styleSheet().contains(FLAG_HOVER_COLOUR));
        if (code == "FR") {
            EXPECT_EQ(shown(button->text()), "FR");
            EXPECT_TRUE(button->icon().isNull());
        } else {
            EXPECT_EQ(shown(button->text()), "");
            EXPECT_FALSE(button->icon().isNull());
            EXPECT_EQ(button->iconSize(), FLAG_DISPLAY_SIZE);
            // The shared image is drawn at the bar's size now.
            EXPECT_EQ(flag_display_size(app->language_flag_images().at(code)), FLAG_DISPLAY_SIZE);
        }
    }
    // EN is current at this point, so FR must change from the one colour to the other with the
    // click.
    EXPECT_EQ(text_colour(flag_button(*app, "FR")), FLAG_OTHER_TEXT_COLOUR);
    click_flag(*app, "FR");
    EXPECT_EQ(text_colour(flag_button(*app, "FR")), FLAG_CURRENT_TEXT_COLOUR);
    EXPECT_EQ(shown(flag_button(*app, "FR")->text()), "FR");  // colours change, the text stays
}

TEST(LanguageSwitchingTest, ARefreshDropsTheGroupsOfDestroyedBars) {
    AppEnvironment env;
    auto app = env.open_app();
    ASSERT_EQ(app->language_button_groups().size(), 1U);

    // A second bar registers a second group. Deleting the bar and then refreshing must leave one
    // group.
    auto* second = app->_build_language_flag_bar(app->centralWidget());
    EXPECT_EQ(app->language_button_groups().size(), 2U);
    delete second;
    app->_refresh_language_buttons();

    ASSERT_EQ(app->language_button_groups().size(), 1U);
    // The survivor has to be the main bar's group: its DE button is the very one found in the
    // window.
    EXPECT_EQ(app->language_button_groups()[0]->button("DE"), flag_button(*app, "DE"));
}

// The click must fail before anything is taken over, so the test first makes saving impossible and
// then places an edited catalog on disk, which would show if it had been loaded.
TEST(LanguageSwitchingTest, AFailingSaveShowsTheErrorInTheOldLanguageAndChangesNothing) {
    AppEnvironment env;
    auto app = env.open_app();
    // A file where the settings folder should be: neither folder nor preference file can be made,
    // whoever runs the test.
    fs::remove_all(VREL_REG_PATH);
    write_file(VREL_REG_PATH, "in the way");
    auto edited = shipped_catalogs();
    edited["languages"]["FR"]["open_photo"] = "Ouvrir (modifié)";
    write_catalogs(edited);
    // A copy of the loaded catalogs, to be compared after the click.
    const auto catalogs_before = LANGUAGE_CATALOGS;
    const auto title_before = app->windowTitle();
    std::string error_text;
    try {
        // Calling the save directly yields the system's own wording of the error, which the dialog
        // must contain. Had nothing been thrown, the check below would stop the test.
        app->_save_language_preference("FR");
    } catch (const std::system_error& failure) {
        error_text = failure.what();
    }
    ASSERT_FALSE(error_text.empty());

    click_flag(*app, "FR");

    ASSERT_EQ(env.dialogs().shown().size(), 1U);
    const auto& dialog = env.dialogs().last();
    EXPECT_EQ(dialog.kind, DialogKind::ShowError);
    EXPECT_EQ(dialog.parent, app.get());
    // Title and message are expected in EN, because the switch to FR never took place.
    EXPECT_EQ(dialog.title, translate_text("EN", "language_save_failed_title"));
    EXPECT_EQ(dialog.message, translate_text("EN", "language_save_failed_message", {{"error", error_text}}));
    EXPECT_EQ(app->current_language(), "EN");
    EXPECT_EQ(LANGUAGE_CATALOGS, catalogs_before);
    EXPECT_EQ(app->windowTitle(), title_before);
    EXPECT_EQ(shown(app->panel().sidebar().open_button()->text()), translate_text("EN", "open_photo"));
    EXPECT_EQ(text_colour(flag_button(*app, "EN")), FLAG_CURRENT_TEXT_COLOUR);
}

// A click rereads the file as it stands: missing entries are not filled in, and each text falls
// back when it is shown.
TEST(LanguageSwitchingTest, TheCatalogFileIsReadAgainWithoutCheckAndFill) {
    AppEnvironment env;
    auto app = env.open_app();
    auto edited = shipped_catalogs();
    edited["languages"]["EN"]["open_photo"] = "Open a photo (edited)";
    edited["languages"]["DE"].erase("app_name");
    edited["languages"]["DE"].erase("app_title");
    edited["languages"]["DE"].erase("help");
    write_catalogs(edited);

    // The current language again: only the edit shows.
    click_flag(*app, "EN");
    EXPECT_EQ(shown(app->panel().sidebar().open_button()->text()), "Open a photo (edited)");
    EXPECT_EQ(read_file(_language_file_path()), "EN");

    click_flag(*app, "DE");
    // With neither app_name nor app_title in the catalog, the title falls back to this fixed word;
    // a missing help text shows its own key.
    EXPECT_EQ(shown(app->windowTitle()), "PROGRAMM");
    EXPECT_EQ(shown(app->panel().help_button()->text()), "help");
    // The loaded catalog lacks the key too, so the fallback was made on display and not stored.
    EXPECT_FALSE(LANGUAGE_CATALOGS["DE"].contains("help"));
    EXPECT_TRUE(env.dialogs().shown().empty());
}

// The edited text names a placeholder that the program does not supply, so filling it throws while
// the window's texts are being replaced. By then the language, catalogs and preference have
// already changed.
TEST(LanguageSwitchingTest, AnUnsuppliedPlaceholderReachesTheCallbackHandlerAndTheSwitchStays) {
    AppEnvironment env;
    auto app = env.open_app();
    auto edited = shipped_catalogs();
    edited["languages"]["IT"]["percent_value"] = "{valore} %";
    write_catalogs(edited);

    click_flag(*app, "IT");

    ASSERT_EQ(env.dialogs().shown().size(), 1U);
    const auto& dialog = env.dialogs().last();
    EXPECT_EQ(dialog.kind, DialogKind::ShowError);
    EXPECT_EQ(dialog.title, translate_text("IT", "program_error_title"));
    const std::string generic(_vrel_error_texts_for_language("IT").generic);
    // Only the start of the message is compared; the details after the generic sentence are left
    // open.
    EXPECT_EQ(dialog.message.substr(0, generic.size()), generic);
    // Not rolled back: the language, the catalogs, the preference and the texts set before the failure.
    EXPECT_EQ(app->current_language(), "IT");
    EXPECT_EQ(LANGUAGE_CATALOGS["IT"]["percent_value"], "{valore} %");
    EXPECT_EQ(read_file(_language_file_path()), "IT");
    EXPECT_EQ(shown(app->windowTitle()), compose_app_title("IT"));
    EXPECT_EQ(shown(app->panel().sidebar().open_button()->text()), translate_text("IT", "open_photo"));
}

// The bar is still built in this mode, but hidden. The language comes from the options, and
// starting with it must not create a preference file.
TEST(LanguageSwitchingTest, IntegratedModeHidesTheBarAndNeverWritesThePreference) {
    CommandLineOptions options;
    options.integrated = true;
    options.language = "FR";
    AppEnvironment env(options);
    auto app = env.open_app();

    const QWidget* bar = app->panel().main_language_bar();  // the guarded pointer read once, then checked
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(app->current_language(), "FR");
    EXPECT_FALSE(fs::exists(_language_file_path()));
}

}  // namespace
}  // namespace lumivane::testing
