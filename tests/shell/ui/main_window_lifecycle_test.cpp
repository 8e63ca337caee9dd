// The main window's life: a failing start-up stage, failures in callbacks, and the close sequence.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <string>

#include "i18n/catalogs.h"
#include "shell/paths.h"
#include "shell/ui/callback_guard.h"
#include "shell/ui/object_remover_app.h"
#include "support/app_fixture.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using testing::AppEnvironment;
using testing::DialogKind;

// Gives an empty string if the failure screen is missing, so that the caller's comparison fails
// instead of following a null pointer.
std::string failure_detail(ObjectRemoverApp& app) {
    auto* text = app.findChild<QPlainTextEdit*>("startup_failure_detail");
    return text ? text->toPlainText().toStdString() : std::string();
}

// The settings folder cannot be made below a regular file.
void make_settings_folder_impossible(const AppEnvironment& environment, const fs::path& below) {
    // The regular file makes creating the folder fail whatever rights the user has. Call this
    // before constructing ObjectRemoverApp, whose constructor already runs the start-up stages.
    testing::write_file(environment.scratch() / "a-file", "x");
    VREL_REG_PATH = environment.scratch() / "a-file" / below;
}

TEST(StartupFailureScreen, NamesTheFailingStageAndTheLog) {
    AppEnvironment environment;
    make_settings_folder_impossible(environment, "tovasett");
    // The constructor does not let the failure out as an exception; the object remains usable and
    // shows the failure screen instead.
    ObjectRemoverApp app;

    const auto detail = failure_detail(app);
    EXPECT_EQ(app._startup_stage, "Anwendungsordner");
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(detail.rfind("Startabschnitt: Anwendungsordner\n\nTraceback (most recent call last):\n", 0), 0u)
        << detail;
    const auto log = RUNTIME_BASE_DIRECTORY / "startup_error.log";
    EXPECT_NE(detail.find("\n\nFehlerprotokoll:\n" + log.string()), std::string::npos) << detail;
    // The log is read back and must appear unshortened in the detail, which holds only for a trace
    // within the limit that the next test exceeds.
    const auto trace = testing::read_file(log);
    EXPECT_EQ(trace.rfind("Traceback (most recent call last):\n", 0), 0u);
    EXPECT_NE(detail.find(trace), std::string::npos) << "the screen shows the whole short trace";
    EXPECT_TRUE(app.isVisible());

    auto* close_button = app.findChild<QPushButton*>("startup_failure_close");
    ASSERT_NE(close_button, nullptr);
    EXPECT_EQ(close_button->text().toStdString(), translate_text("EN", "close_program"));
    EXPECT_EQ(app.findChild<QLabel*>("startup_failure_title")->text().toStdString(),
              translate_text("EN", "startup_failed_title"));
}

TEST(StartupFailureScreen, ShowsOnlyTheLastCharactersOfALongTrace) {
    AppEnvironment environment;
    // A failure whose message holds a path of about 5000 characters.
    fs::path deep;
    // Twenty components of 250 characters give 5000, plus separators, enough to exceed the 4500
    // that are shown. Each component stays below the usual 255-character limit for a single name.
    for (int i = 0; i < 20; ++i) {
        deep /= std::string(250, static_cast<char>('a' + i));
    }
    make_settings_folder_impossible(environment, deep);
    ObjectRemoverApp app;

    const auto trace = testing::read_file(RUNTIME_BASE_DIRECTORY / "startup_error.log");
    // Has to stop the test: with a shorter trace, the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GT(trace.size(), 4500u);
    const auto detail = failure_detail(app);
    const std::string head = "Startabschnitt: Anwendungsordner\n\n";
    const auto tail = trace.substr(trace.size() - 4500);
    // The detail consists of the heading and then exactly the last 4500 characters of the trace;
    // the log lines follow after that.
    EXPECT_EQ(detail.substr(head.size(), 4500), tail);
    // The word stands at the very start of the trace, so its absence shows that the beginning was
    // cut off.
    EXPECT_EQ(detail.find("Traceback"), std::string::npos);
}

TEST(StartupFailureScreen, WithoutAWritableRuntimeFolderHasNoLogLines) {
    AppEnvironment environment;
    make_settings_folder_impossible(environment, "tovasett");
    // The folder is named but not created, so the log cannot be written, and the screen must not
    // point to a file that does not exist.
    RUNTIME_BASE_DIRECTORY = environment.scratch() / "missing-runtime-folder";
    ObjectRemoverApp app;

    const auto detail = failure_detail(app);
    EXPECT_EQ(detail.rfind("Startabschnitt: Anwendungsordner", 0), 0u);
    EXPECT_EQ(detail.find("Fehlerprotokoll:"), std::string::npos);
}

TEST(CallbackErrorHandler, LogsTheTraceAndShowsTheProgramErrorDialog) {
    AppEnvironment environment;
    auto app = environment.open_app();
    const auto log = RUNTIME_BASE_DIRECTORY / "startup_error.log";
    // With older content in place, a trace found at position 0 proves that the log is replaced and
    // not appended to.
    testing::write_file(log, "an older failure\n");

    // run_guarded keeps the exception from reaching the test. The name passed here must turn up in
    // the trace, together with the exception's type and message.
    run_guarded("broken_button", [] { throw std::runtime_error("the button broke"); });

    const auto trace = testing::read_file(log);
    EXPECT_EQ(trace.rfind("Traceback (most recent call last):\n", 0), 0u);
    EXPECT_NE(trace.find("broken_button"), std::string::npos);
    EXPECT_NE(trace.find("std::runtime_error: the button broke\n"), std::string::npos) << trace;
    // Exactly one dialog, and the title below is only read once it is certain that there is one.
    ASSERT_EQ(environment.dialogs().count(DialogKind::ShowError), 1u);
    EXPECT_EQ(environment.dialogs().last().title, translate_text("EN", "program_error_title"));
    EXPECT_TRUE(app->isVisible()) << "the program goes on";
}

TEST(CloseSequence, ARepeatedCallReturnsAndTheFirstEndsWithStatusZero) {
    // In this style GoogleTest starts the test program afresh for the death test and runs this
    // test again from its beginning, instead of only forking a process that may already have
    // threads. The lines above EXPECT_EXIT therefore run in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AppEnvironment environment;
    auto app = environment.open_app();

    // Set by hand to stand in for a close already under way, since a real one would end the
    // process.
    app->_closing = true;
    app->_close_application();  // a second request while closing returns at once
    EXPECT_TRUE(app->isVisible());

    // Must be cleared, or the next call would return at once and the child would not exit through
    // it.
    app->_closing = false;
    // The call ends the process, so it runs in the death test's child, whose exit status is
    // checked; the window in this process stays open.
    EXPECT_EXIT(app->_close_application(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lumivane
