// The dialog layer: texts translated by the owner's application, friendly messages on error dialogs
// only, file dialogs with only their titles translated, and one translation step however often the
// layer is installed.

#include <QColor>
#include <stdexcept>

#include "base/utf8_text.h"
#include "errors/error_texts.h"
#include "errors/text_fill.h"
#include "errors/ui/friendly_dialogs.h"
#include "i18n/ui/dialog_service.h"
#include "translation_fixture.h"

namespace lumivane::testing {
namespace {

namespace fs = std::filesystem;

// The literal has the shape of a report: a traceback header, a source line and a final error line,
// each ended by a plain \n. It holds no memory wording and no failure title, so a test that pairs
// it with "save_failed_title" shows that this shape alone brings the friendly message.
constexpr const char* REPORT_MESSAGE =
    "Traceback (most recent call last):\n  File \"open_image\", line 1\nValueError: broken header\n";

FileDialogRequest titled(const char* title) {
    FileDialogRequest request;
    request.title = title;
    return request;
}

// Builds the expected text from the same language tables and the same fill function as the
// program, so the tests check which text is chosen and not its wording. The result is the memory
// or generic sentence, a blank line, then the details with the path filled in. The path follows
// LOGS_DIRECTORY at the time of the call, so call this only after SetUp has pointed it at the
// temporary folder.
std::string friendly_text(std::string_view language, bool memory) {
    const auto& texts = _vrel_error_texts_for_language(language);
    return std::string(memory ? texts.memory : texts.generic) + "\n\n" +
           fill_error_text(texts.details, {{"path", path_to_utf8(TranslationLayerTest::last_error_file())}});
}

TEST_F(TranslationLayerTest, MessageKeysAsTitleAndMessageShowDisplayTextsOfTheOwnersLanguage) {
    show_error(&app, "save_failed_title", "no_image_open");

    // Stops the test on a wrong count, because the checks below read the last recorded dialog.
    ASSERT_EQ(fake->shown().size(), 1U);
    EXPECT_EQ(fake->last().kind, DialogKind::ShowError);
    EXPECT_EQ(fake->last().parent, &app);
    EXPECT_EQ(fake->last().title, "Saving failed");
    EXPECT_EQ(fake->last().message, "No image open");
    // An ordinary error with neither a report, a memory text nor a failure title must leave no
    // last-error file behind.
    EXPECT_FALSE(fs::exists(last_error_file()));
}

TEST_F(TranslationLayerTest, ADialogOwnedByAChildOfTheApplicationUsesTheApplicationsLanguage) {
    app.language = "FR";
    QWidget child(&app);

    // The child has no language of its own; the search climbs from it to app and finds "FR". The
    // title is a catalog key and changes, while the message matches no key and comes through as it
    // is.
    show_warning(&child, "save_failed_title", "A text that is no key");

    EXPECT_EQ(fake->last().title, "Échec de l'enregistrement");
    EXPECT_EQ(fake->last().message, "A text that is no key");
}

TEST_F(TranslationLayerTest, WithoutAnApplicationTextsPassUnchanged) {
    // An empty language makes has_current_language() return false, so the search passes over this
    // object as if it were an ordinary widget.
    FakeApplication not_started{""};
    QWidget orphan;

    // The casts give all three elements the type QWidget*; a braced list of mixed pointer types
    // would not compile in a range-for.
    for (QWidget* parent : {static_cast<QWidget*>(nullptr), &orphan, static_cast<QWidget*>(&not_started)}) {
        // Without clearing, last() could still return the dialog of the previous round and hide a
        // missing one.
        fake->clear();
        show_warning(parent, "save_failed_title", "no_image_open");
        EXPECT_EQ(fake->last().title, "save_failed_title");
        EXPECT_EQ(fake->last().message, "no_image_open");
    }
}

TEST_F(TranslationLayerTest, ErrorReportBecomesTheFriendlyMessageInTheMainWindowsLanguage) {
    app.language = "IT";

    show_error(&app, "save_failed_title", REPORT_MESSAGE);

    EXPECT_EQ(fake->last().title, "Salvataggio non riuscito");
    EXPECT_EQ(fake->last().message, friendly_text("IT", false));
    // The technical text goes to the last-error file, with the title as the caller passed it.
    const auto body = read_file(last_error_file());
    // The search string also fixes the layout: the title on a line of its own, a blank line, then
    // the report, whose \n line ends are expected as \r\n.
    EXPECT_NE(body.find("\r\nsave_failed_title\r\n\r\nTraceback (most recent call last):\r\n"),
              std::string::npos);
}

TEST_F(TranslationLayerTest, WithoutALogsFolderTheFriendlyMessageHasNoDetailsLine) {
    // A file where the logs folder should be: the last-error file cannot be written.
    write_file(folder / "blocked", "in the way");
    // Folder creation must fail here because a parent in the path is a regular file. TearDown
    // restores the global, so the change ends with this test.
    LOGS_DIRECTORY = folder / "blocked" / "logs";

    show_error(&app, "program_error_title", REPORT_MESSAGE);

    // The generic sentence stands alone: with no file written there is no path to name, so the
    // blank line and details that friendly_text() would append must be absent.
    EXPECT_EQ(fake->last().message, _vrel_error_texts_for_language("EN").generic);
}

// One row of the table below. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores. The memory flag is read only when friendly is true.
struct FriendlyCase {
    const char* name;
    const char* language;  // of the owner; empty: no owner, the preference file holds IT
    const char* title;
    const char* message;
    bool friendly;
    bool memory;
};

class FriendlyErrorDialogTest : public TranslationLayerTest,
                                public ::testing::WithParamInterface<FriendlyCase> {};

TEST_P(FriendlyErrorDialogTest, ErrorDialogShowsTheFriendlyMessageOnlyWhenItApplies) {
    const auto& c = GetParam();
    QWidget* parent = &app;
    if (*c.language != '\0') {
        app.language = c.language;
    } else {
        // Without an owner no application can be found, so the language must come from the
        // preference file. app stays on "EN", so Italian text cannot have come from it by
        // accident.
        parent = nullptr;
        write_file(VREL_REG_PATH / "lumivane.bin", "IT");
    }
    const std::string owner_language = *c.language != '\0' ? c.language : "IT";

    show_error(parent, c.title, c.message);

    // With an owner, a key turns into its display text and other text stays as it is; without one
    // nothing is translated. For "plain_save_failure" the expected message is therefore "No image
    // open", not the key.
    const auto translated_message = parent != nullptr ? translate_text(owner_language, c.message) : c.message;
    EXPECT_EQ(fake->last().message,
              c.friendly ? friendly_text(owner_language, c.memory) : translated_message);
    // The file and the friendly message go together: a row that expects one expects the other, and
    // a plain dialog expects neither.
    EXPECT_EQ(fs::exists(last_error_file()), c.friendly);
}

// The rows separate the triggers. A program error or failed processing counts as key or display
// text, even a German title in an English window. Memory wording is found in any letter case and
// beats the title, so "std::bad_alloc" under "processing_failed_title" gives the memory text.
// "low_memory_message" has no such wording as a key, but its German text ends in "out of memory",
// which shows that the message is judged after translation.
INSTANTIATE_TEST_SUITE_P(
    Cases, FriendlyErrorDialogTest,
    ::testing::Values(
        FriendlyCase{"plain_save_failure", "EN", "save_failed_title", "no_image_open", false, false},
        FriendlyCase{"program_error_key", "EN", "program_error_title", "no_image_open", true, false},
        FriendlyCase{"program_error_display_text", "DE", "Programmfehler", "disk full", true, false},
        FriendlyCase{"german_failure_title_in_english", "EN", "Verarbeitung fehlgeschlagen", "disk full",
                     true, false},
        FriendlyCase{"memory_in_any_case", "ES", "save_failed_title", "Write failed: Not Enough Memory", true,
                     true},
        FriendlyCase{"memory_wins_over_failure_title", "FR", "processing_failed_title", "std::bad_alloc",
                     true, true},
        FriendlyCase{"message_key_judged_after_translation", "DE", "save_failed_title", "low_memory_message",
                     true, true},
        FriendlyCase{"report", "EN", "save_failed_title", REPORT_MESSAGE, true, false},
        FriendlyCase{"no_owner_uses_preference_file", "", "program_error_title", "disk full", true, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TranslationLayerTest, WarningsAndQuestionsNeverGetAFriendlyMessage) {
    struct Dialog {
        MessageDialog kind;
        DialogKind shown;
    };
    // Pairs each kind requested from the service with the kind the fake should record, so a mix-up
    // between the two enums also fails.
    const Dialog kinds[] = {
        {MessageDialog::ShowWarning, DialogKind::ShowWarning},
        {MessageDialog::ShowInformation, DialogKind::ShowInformation},
        {MessageDialog::AskYesNo, DialogKind::AskYesNo},
        {MessageDialog::AskOkCancel, DialogKind::AskOkCancel},
        {MessageDialog::AskRetryCancel, DialogKind::AskRetryCancel},
        {MessageDialog::AskQuestion, DialogKind::AskQuestion},
    };
    for (const auto& dialog : kinds) {
        // Title, memory wording and report would each make an error dialog friendly. Using all
        // three at once shows that the dialog's kind alone rules it out.
        const std::string message = std::string("out of memory\n") + REPORT_MESSAGE;
        dialogs().message(dialog.kind, &app, "program_error_title", message);
        EXPECT_EQ(fake->last().kind, dialog.shown);
        EXPECT_EQ(fake->last().title, "Program error");
        EXPECT_EQ(fake->last().message, message);
    }
    EXPECT_FALSE(fs::exists(last_error_file()));
}

TEST_F(TranslationLayerTest, AnswersComeBackUnchanged) {
    // Answers are queued and used in order, so the first question gets true and the second false.
    fake->answer_next(true);
    fake->answer_next(false);
    EXPECT_TRUE(ask_yes_no(&app, "save_failed_title", "no_image_open"));
    EXPECT_FALSE(ask_yes_no(&app, "save_failed_title", "no_image_open"));
    EXPECT_EQ(fake->count(DialogKind::AskYesNo), 2U);
}

TEST_F(TranslationLayerTest, ALanguageSwitchTakesEffectWithTheNextDialog) {
    show_warning(&app, "help", "no_image_open");
    // Only the application's field changes, with nothing reinstalled; the second dialog is right
    // only if the language is looked up at each call.
    app.language = "DE";
    show_warning(&app, "help", "no_image_open");

    ASSERT_EQ(fake->shown().size(), 2U);
    EXPECT_EQ(fake->shown()[0].title, "Help");
    EXPECT_EQ(fake->shown()[1].title, "Hilfe");
    EXPECT_EQ(fake->shown()[1].message, "Kein Bild geöffnet");
}

TEST_F(TranslationLayerTest, FileDialogsTranslateOnlyTheirTitle) {
    // File-type labels that equal message keys show that they are not translated.
    const FileDialogRequest request{
        .title = "open_image",
        .file_types = {{"help", "*.png *.jpg"}, {"no_image_open", "*"}},
        .initial_directory = fs::path("/photos/help"),
        .initial_file = "help",
        .default_extension = ".png",
    };
    app.language = "DE";
    // The scripted results are used up in order, so these four lines must match the order of the
    // four calls below, including the list for open_files.
    fake->choose_next(fs::path("/photos/a.png"));
    fake->choose_next(std::vector<fs::path>{"/photos/a.png", "/photos/b.png"});
    fake->choose_next(fs::path("/photos/out.png"));
    fake->choose_next(fs::path("/photos"));

    EXPECT_EQ(dialogs().open_file(&app, request), fs::path("/photos/a.png"));
    EXPECT_EQ(dialogs().open_files(&app, request), (std::vector<fs::path>{"/photos/a.png", "/photos/b.png"}));
    EXPECT_EQ(dialogs().save_as(&app, request), fs::path("/photos/out.png"));
    EXPECT_EQ(dialogs().choose_folder(&app, request), fs::path("/photos"));

    ASSERT_EQ(fake->shown().size(), 4U);
    // All four kinds must hand over the translated title, both in the record and in the request,
    // with the other fields untouched. The folder "/photos/help" and the file name "help" would
    // show a translation that went too far.
    for (const auto& shown : fake->shown()) {
        EXPECT_EQ(shown.title, "Bild öffnen");
        EXPECT_EQ(shown.request.title, "Bild öffnen");
        ASSERT_EQ(shown.request.file_types.size(), 2U);
        EXPECT_EQ(shown.request.file_types[0].label, "help");
        EXPECT_EQ(shown.request.file_types[0].patterns, "*.png *.jpg");
        EXPECT_EQ(shown.request.file_types[1].label, "no_image_open");
        EXPECT_EQ(shown.request.initial_directory, fs::path("/photos/help"));
        EXPECT_EQ(shown.request.initial_file, "help");
        EXPECT_EQ(shown.request.default_extension, ".png");
    }
}

TEST_F(TranslationLayerTest, ColourDialogTranslatesItsTitle) {
    fake->choose_colour_next(QColor("#20252f"));

    const auto colour = dialogs().choose_colour(&app, "help", QColor("#ffffff"));

    EXPECT_EQ(colour, QColor("#20252f"));
    EXPECT_EQ(fake->last().kind, DialogKind::ChooseColour);
    EXPECT_EQ(fake->last().title, "Help");
    EXPECT_EQ(fake->last().initial_colour, QColor("#ffffff"));
}

TEST_F(TranslationLayerTest, FailuresOfTheDialogReachTheCaller) {
    fake->fail_next(std::make_exception_ptr(std::runtime_error("no display")));
    EXPECT_THROW(dialogs().open_file(&app, titled("open_image")), std::runtime_error);
    // Each scripted failure serves one dialog, so it is set again. This title takes the friendly
    // path, which must let the exception through too.
    fake->fail_next(std::make_exception_ptr(std::runtime_error("no display")));
    EXPECT_THROW(show_error(&app, "program_error_title", "boom"), std::runtime_error);
}

TEST_F(TranslationLayerTest, InstallingTheLayerAgainLeavesOneTranslationStep) {
    _install_dialog_translation_hooks(friendly_message_filter());
    _install_dialog_translation_hooks(friendly_message_filter());

    show_warning(&app, "chain_a", "chain_a");
    dialogs().open_file(&app, titled("chain_a"));

    // One step turns "chain_a" into "chain_b"; a second step stacked by the repeated installs
    // would go on to "chain_c".
    EXPECT_EQ(fake->shown()[0].title, "chain_b");
    EXPECT_EQ(fake->shown()[0].message, "chain_b");
    EXPECT_EQ(fake->shown()[1].title, "chain_b");
}

TEST_F(TranslationLayerTest, TranslateDialogValueUsesTheParentsApplication) {
    QWidget child(&app);
    EXPECT_EQ(_translate_dialog_value(&child, "help"), "Help");
    // Only a whole text that equals a key is translated, so "Help me" stays although it contains a
    // catalog word.
    EXPECT_EQ(_translate_dialog_value(&child, "Help me"), "Help me");
    EXPECT_EQ(_translate_dialog_value(&child, ""), "");
    EXPECT_EQ(_translate_dialog_value(nullptr, "help"), "help");
}

}  // namespace
}  // namespace lumivane::testing
