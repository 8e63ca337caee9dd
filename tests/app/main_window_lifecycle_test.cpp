// The main window's life: a failing start-up stage, failures in callbacks, and the close sequence.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/object_remover_app.h"
#include "app/startup.h"
#include "errors/error_texts.h"
#include "i18n/catalogs.h"
#include "i18n/translation.h"
#include "shell/paths.h"
#include "shell/ui/callback_guard.h"
#include "shell/window_placement.h"
#include "support/app_fixture.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using testing::AppEnvironment;
using testing::DialogKind;

// Gives an empty string when there is no failure screen, so that a test fails on its comparison
// and not on a null pointer.
std::string failure_detail(ObjectRemoverApp& app) {
    auto* text = app.findChild<QPlainTextEdit*>("startup_failure_detail");
    return text ? text->toPlainText().toStdString() : std::string();
}

// The settings folder cannot be made below a regular file.
void make_settings_folder_impossible(const AppEnvironment& environment, const fs::path& below) {
    // A path that runs through a regular file cannot become a folder, whatever rights the user
    // has. Call this after the environment exists, whose scratch folder it uses, and before the
    // window is constructed.
    testing::write_file(environment.scratch() / "a-file", "x");
    VREL_REG_PATH = environment.scratch() / "a-file" / below;
}

// The constructor does not throw for this failure: it stops at the stage and turns the window into
// the failure screen, so the object can be examined afterwards.
TEST(StartupFailureScreen, NamesTheFailingStageAndTheLog) {
    AppEnvironment environment;
    make_settings_folder_impossible(environment, "tovasett");
    ObjectRemoverApp app(COMMAND_LINE_OPTIONS);

    const auto detail = failure_detail(app);
    EXPECT_EQ(app.startup_stage(), "Anwendungsordner");
    // rfind(text, 0) looks at position 0 only, so a result of 0 means "starts with". The same
    // idiom is used throughout these tests.
    EXPECT_EQ(detail.rfind("Startabschnitt: Anwendungsordner\n\nTraceback (most recent call last):\n", 0), 0u)
        << detail;
    const auto log = RUNTIME_BASE_DIRECTORY / "startup_error.log";
    // The detail text is made of the stage, the trace and then the log's path, separated by blank
    // lines.
    EXPECT_NE(detail.find("\n\nFehlerprotokoll:\n" + log.string()), std::string::npos) << detail;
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

// The screen holds at most the last 4500 characters of the trace, while the log file keeps it
// whole.
TEST(StartupFailureScreen, ShowsOnlyTheLastCharactersOfALongTrace) {
    AppEnvironment environment;
    // A failure whose message holds a path of about 5000 characters.
    fs::path deep;
    // Twenty names of 250 characters with 19 separators make 5019 characters, enough to exceed the
    // limit of 4500 through the message alone. Each single name stays below the usual limit of 255
    // bytes.
    for (int i = 0; i < 20; ++i) {
        deep /= std::string(250, static_cast<char>('a' + i));
    }
    make_settings_folder_impossible(environment, deep);
    ObjectRemoverApp app(COMMAND_LINE_OPTIONS);

    const auto trace = testing::read_file(RUNTIME_BASE_DIRECTORY / "startup_error.log");
    // Without a trace longer than the limit, nothing would be cut and the rest would prove
    // nothing; substr below also needs at least this length.
    ASSERT_GT(trace.size(), 4500u);
    const auto detail = failure_detail(app);
    const std::string head = "Startabschnitt: Anwendungsordner\n\n";
    const auto tail = trace.substr(trace.size() - 4500);
    // The tail follows the stage heading directly. The trace's first word is "Traceback", so its
    // absence shows that the beginning was dropped.
    EXPECT_EQ(detail.substr(head.size(), 4500), tail);
    EXPECT_EQ(detail.find("Traceback"), std::string::npos);
}

// Both folders are unusable here: the settings folder makes the stage fail, and the missing
// runtime folder keeps the log from being written. The screen must still appear, without naming a
// log that does not exist.
TEST(StartupFailureScreen, WithoutAWritableRuntimeFolderHasNoLogLines) {
    AppEnvironment environment;
    make_settings_folder_impossible(environment, "tovasett");
    RUNTIME_BASE_DIRECTORY = environment.scratch() / "missing-runtime-folder";
    ObjectRemoverApp app(COMMAND_LINE_OPTIONS);

    const auto detail = failure_detail(app);
    EXPECT_EQ(detail.rfind("Startabschnitt: Anwendungsordner", 0), 0u);
    EXPECT_EQ(detail.find("Fehlerprotokoll:"), std::string::npos);
}

TEST(StartupFailureScreen, AFailingLaterStageIsNamedAndNoLaterStageRuns) {
    AppEnvironment environment;
    // A catalog text with a placeholder the program does not supply fails where it is first shown:
    // the strength slider's value label, made in stage "Bedienoberfläche".
    LANGUAGE_CATALOGS["EN"]["percent_value"] = "{bogus}%";
    ObjectRemoverApp app(COMMAND_LINE_OPTIONS);

    EXPECT_EQ(app.startup_stage(), "Bedienoberfläche");
    const auto detail = failure_detail(app);
    // The expected heading is built from startup_stage(), so the screen and the accessor must
    // agree on the name.
    EXPECT_EQ(detail.rfind(
                  "Startabschnitt: " + app.startup_stage() + "\n\nTraceback (most recent call last):\n", 0),
              0u)
        << detail;
    EXPECT_NE(detail.find("TextFillError"), std::string::npos) << detail;
    const auto trace = testing::read_file(RUNTIME_BASE_DIRECTORY / "startup_error.log");
    // The log names the stage too, but without the colon that the screen puts after
    // "Startabschnitt".
    EXPECT_NE(trace.find("Startabschnitt " + app.startup_stage()), std::string::npos) << trace;
    EXPECT_TRUE(app.isVisible());
    // The main window is never opened: the stage "Fensterereignisse" and what follows did not run.
    QApplication::processEvents();
    EXPECT_NE(app.findChild<QPushButton*>("startup_failure_close"), nullptr);
    EXPECT_TRUE(app.panel().editor().photo().empty());
    EXPECT_FALSE(app.panel().isVisible()) << "the workspace stays with the window, out of sight";
}

// First a normal start fails to give the reference size, then an integrated one fails in the same
// way and must look the same.
TEST(StartupFailureScreen, InIntegratedModeItIsVisibleOpaqueAndOfTheNormalSize) {
    QSize normal_size;
    {
        // The scope destroys the first window and its environment before the second pair is made.
        AppEnvironment environment;
        make_settings_folder_impossible(environment, "tovasett");
        ObjectRemoverApp app(COMMAND_LINE_OPTIONS);
        normal_size = app.size();
        ASSERT_TRUE(app.isVisible());
    }
    CommandLineOptions integrated;
    integrated.integrated = true;
    // The name points to no file. The empty photo at the end shows that the failed start did not
    // go on to the input.
    integrated.input_path = "never-opened.png";
    AppEnvironment environment(integrated);
    make_settings_folder_impossible(environment, "tovasett");
    ObjectRemoverApp app(COMMAND_LINE_OPTIONS);

    EXPECT_TRUE(app.panel().integrated_mode());
    EXPECT_TRUE(app.isVisible());
    // Full opacity is checked because a visible window can still be fully transparent.
    EXPECT_EQ(app.windowOpacity(), 1.0);
    EXPECT_EQ(app.size(), normal_size);
    // The initial size, or less where the work area is smaller (the offscreen screen is 800 wide).
    EXPECT_EQ(app.size(),
              QSize(WINDOW_WIDTH, WINDOW_HEIGHT).boundedTo(app.screen()->availableGeometry().size()));
    EXPECT_EQ(failure_detail(app).rfind("Startabschnitt: Anwendungsordner\n\n", 0), 0u);
    auto* close_button = app.findChild<QPushButton*>("startup_failure_close");
    ASSERT_NE(close_button, nullptr);
    EXPECT_TRUE(close_button->isVisible());
    EXPECT_EQ(app.findChild<QLabel*>("startup_failure_title")->text().toStdString(),
              translate_text("EN", "startup_failed_title"));
    // Lets queued work run first, so that an opening that was merely postponed would be caught.
    QApplication::processEvents();
    EXPECT_TRUE(app.panel().editor().photo().empty()) << "--input is not honoured after a failing stage";
}

// The boot frame goes in stage "Bedienoberfläche"; from then on the workspace fills the window.
TEST(MainWindowContent, TheWorkspaceReplacesTheBootFrame) {
    AppEnvironment environment;
    auto app = environment.open_app();

    // The boot text is composed again as the window would show it, and every label is compared
    // with it, so the check needs no object name.
    const auto boot_text = QString::fromStdString(
        translate_text("EN", "startup_message", {{"app_title", compose_app_title("EN")}}));
    for (const auto* label : app->findChildren<QLabel*>()) {
        EXPECT_NE(label->text(), boot_text) << "the boot frame is still there";
    }
    EXPECT_TRUE(app->panel().isVisible());
    // The panel's geometry is relative to the central widget, so equality with its rect means that
    // it fills it completely.
    EXPECT_EQ(app->panel().geometry(), app->centralWidget()->rect());
}

// The preference file is opened when the language comes from it, and not at all with --language.
class PreferenceFileWatch {
  public:
    // The file must exist before the watch is made, since inotify watches an existing path.
    // IN_NONBLOCK lets a read without events return at once instead of blocking the test.
    explicit PreferenceFileWatch(const fs::path& file) : descriptor_(inotify_init1(IN_NONBLOCK)) {
        watch_ = inotify_add_watch(descriptor_, file.c_str(), IN_OPEN | IN_ACCESS);
    }
    // Closing the descriptor also removes its watch.
    ~PreferenceFileWatch() { ::close(descriptor_); }
    bool ready() const { return descriptor_ >= 0 && watch_ >= 0; }
    // Reading takes the events out of the queue, so a second call reports only what has happened
    // since the first. With no event, read() returns -1 and the answer is false.
    bool was_opened() const {
        // The kernel writes inotify_event records into the buffer, hence the alignment.
        alignas(inotify_event) char buffer[4096];
        const auto length = ::read(descriptor_, buffer, sizeof buffer);
        return length > 0;
    }

  private:
    int descriptor_;
    int watch_ = -1;
};

// The first half is the control: it shows that the watch does notice a read, without which the
// EXPECT_FALSE of the second half would mean little.
TEST(MainWindowLanguage, TheLanguageOptionDoesNotReadThePreferenceFile) {
    {
        // Without --language the window's language comes from the file.
        CommandLineOptions options;
        AppEnvironment environment(options);
        testing::write_file(_language_file_path(), "FR");
        // Made after the file is written, or the test's own write would count as an opening.
        PreferenceFileWatch watch(_language_file_path());
        ASSERT_TRUE(watch.ready());
        ObjectRemoverApp app(options);
        EXPECT_EQ(app.current_language(), "FR");
        EXPECT_TRUE(watch.was_opened());
    }
    CommandLineOptions options;
    options.language = "IT";
    AppEnvironment environment(options);
    testing::write_file(_language_file_path(), "FR");
    PreferenceFileWatch watch(_language_file_path());
    ASSERT_TRUE(watch.ready());
    ObjectRemoverApp app(options);

    EXPECT_EQ(app.current_language(), "IT");
    EXPECT_EQ(app.windowTitle().toStdString(), compose_app_title("IT"));
    // Has to come before the read_file() below, which opens the file itself and would set off the
    // watch.
    EXPECT_FALSE(watch.was_opened()) << "the preference file was read despite --language";
    EXPECT_EQ(testing::read_file(_language_file_path()), "FR");
}

// A failure this early leaves the constructor as an exception, with no window to show it in. The
// test catches it and passes it to the reporting function, which shows a dialog, writes the log
// and returns the exit status.
TEST(StartupBeforeTheMainWindow, AFailureIsDescribedInTheChosenLanguageNotAsAFriendlyMessage) {
    CommandLineOptions options;
    options.language = "DE";
    AppEnvironment environment(options);
    // The likeliest such failure: startup_message with a placeholder the program does not supply.
    LANGUAGE_CATALOGS["DE"]["startup_message"] = "{app_titel} startet";
    std::exception_ptr failure;
    try {
        ObjectRemoverApp app(options);
    } catch (...) {
        // Kept as an exception_ptr, so that the report can be made after the handler has ended.
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure) << "the constructor's first steps should fail";

    ::testing::internal::CaptureStderr();
    const int status = _report_failure_before_main_window(failure, options);
    const std::string standard_error = ::testing::internal::GetCapturedStderr();

    // The value is the process's exit status, so a failed start is visible to whoever launched the
    // program.
    EXPECT_EQ(status, 1);
    ASSERT_EQ(environment.dialogs().count(DialogKind::ShowError), 1u);
    const auto& dialog = environment.dialogs().last();
    EXPECT_EQ(dialog.title, translate_text("DE", "startup_failed_title"));
    EXPECT_NE(dialog.message.find("TextFillError"), std::string::npos) << dialog.message;
    EXPECT_NE(dialog.message.find("app_titel"), std::string::npos) << dialog.message;
    // No friendly text may appear in any language. The first 20 characters of each are enough to
    // recognise it.
    for (const auto& [code, texts] : VREL_ERROR_TEXTS) {
        EXPECT_EQ(dialog.message.find(std::string(texts.generic.substr(0, 20))), std::string::npos) << code;
        EXPECT_EQ(dialog.message.find(std::string(texts.memory.substr(0, 20))), std::string::npos) << code;
    }
    const auto log = RUNTIME_BASE_DIRECTORY / "startup_error.log";
    EXPECT_NE(dialog.message.find("Fehlerprotokoll:\n" + log.string()), std::string::npos) << dialog.message;
    // Log, dialog and standard error are checked against one another: the whole logged trace must
    // also be found in the standard error output.
    const auto trace = testing::read_file(log);
    EXPECT_EQ(trace.rfind("Traceback (most recent call last):\n", 0), 0u) << trace;
    EXPECT_NE(trace.find("app_titel"), std::string::npos) << trace;
    EXPECT_NE(standard_error.find(trace), std::string::npos) << standard_error;
}

// Without the catalog entry for the title, the program's name stands in for it. The exception is
// made directly, so no window is needed.
TEST(StartupBeforeTheMainWindow, WithoutCatalogTextsTheTitleIsTheProgramName) {
    AppEnvironment environment;
    LANGUAGE_CATALOGS["EN"].erase("startup_failed_title");
    ::testing::internal::CaptureStderr();
    _report_failure_before_main_window(std::make_exception_ptr(std::runtime_error("no catalogs")),
                                       COMMAND_LINE_OPTIONS);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(environment.dialogs().count(DialogKind::ShowError), 1u);
    EXPECT_EQ(environment.dialogs().last().title, "Lumivane");
    // The message begins with the exception's type and its text, joined by a colon.
    EXPECT_EQ(environment.dialogs().last().message.rfind("std::runtime_error: no catalogs", 0), 0u)
        << environment.dialogs().last().message;
}

// The result is shaped like argv: the name, then a closing null pointer, two entries in all.
TEST(ToolkitCommandLine, QtIsGivenTheProgramNameAlone) {
    char name[] = "/opt/lumivane/lumivane";
    const auto arguments = toolkit_arguments(name);
    ASSERT_EQ(arguments.size(), 2u);
    // Compares pointers, not text: the caller's buffer is passed on, so it must outlive the
    // result.
    EXPECT_EQ(arguments[0], name);
    EXPECT_EQ(arguments[1], nullptr);
    // Without a name a fixed one is put in its place, so the first entry is never null.
    const auto without_name = toolkit_arguments(nullptr);
    ASSERT_EQ(without_name.size(), 2u);
    EXPECT_STREQ(without_name[0], "lumivane");
}

// Qt's own options in the program's command line are unknown arguments like any other: the program
// starts normally with them (before, -platform bogus aborted at once) and keeps running.
TEST(ToolkitCommandLine, QtOptionsOnTheCommandLineAreIgnored) {
    // A temporary APPDATA keeps the started program away from the user's own settings.
    testing::TemporaryDirectory appdata;
    const auto result = testing::run_program(
        testing::bin_directory() / "lumivane", {"-platform", "bogus", "-reverse", "--language", "EN"},
        {"QT_QPA_PLATFORM=offscreen", "APPDATA=" + appdata.path().string()}, 4000);
    // Reaching the limit of 4000 ms is the success: the program was still running. Had Qt taken up
    // the bogus platform, it would have ended by itself and timed_out would be false.
    EXPECT_TRUE(result.timed_out) << "status " << result.exit_status << "\n" << result.standard_error;
    EXPECT_EQ(result.standard_error.find("bogus"), std::string::npos) << result.standard_error;
}

// run_guarded() catches the exception, writes the log and shows the dialog, then returns normally.
// An exception that got through would fail the test.
TEST(CallbackErrorHandler, LogsTheTraceAndShowsTheProgramErrorDialog) {
    AppEnvironment environment;
    auto app = environment.open_app();
    const auto log = RUNTIME_BASE_DIRECTORY / "startup_error.log";
    // Older content is placed first: since the log must start with the new trace, the handler has
    // to replace the file and not append to it.
    testing::write_file(log, "an older failure\n");

    run_guarded("broken_button", [] { throw std::runtime_error("the button broke"); });

    const auto trace = testing::read_file(log);
    EXPECT_EQ(trace.rfind("Traceback (most recent call last):\n", 0), 0u);
    // The name given to run_guarded() appears in the trace and tells which callback failed.
    EXPECT_NE(trace.find("broken_button"), std::string::npos);
    EXPECT_NE(trace.find("std::runtime_error: the button broke\n"), std::string::npos) << trace;
    ASSERT_EQ(environment.dialogs().count(DialogKind::ShowError), 1u);
    EXPECT_EQ(environment.dialogs().last().title, translate_text("EN", "program_error_title"));
    EXPECT_TRUE(app->isVisible()) << "the program goes on";
}

TEST(CloseSequence, ARepeatedCallReturnsAndTheFirstEndsWithStatusZero) {
    // In this style the child process starts the test program anew and runs this test up to the
    // death statement, instead of going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AppEnvironment environment;
    auto app = environment.open_app();
    auto* shortcut = app->findChild<QShortcut*>();
    // The shortcut is the hook for the nested call, so the test cannot go on without it.
    ASSERT_NE(shortcut, nullptr);

    // The destroyed signal is delivered synchronously, so the nested call runs in the middle of
    // the first one. The line on stderr shows that it returned, and exit status 0 that the outer
    // call then ended the process.
    EXPECT_EXIT(
        {
            // The close sequence removes the open shortcut; a close request arriving then returns
            // at once, and the first call goes on to the end.
            QObject::connect(shortcut, &QObject::destroyed, [&app] {
                app->_close_application();
                std::fputs("the repeated call returned\n", stderr);
            });
            app->_close_application();
        },
        ::testing::ExitedWithCode(0), "the repeated call returned");
}

// The close request must end the process from within close(). Should it return, the child leaves
// with status 3 and the expected 0 is not met. The empty pattern accepts any output.
TEST(CloseSequence, TheWindowsCloseRequestEndsWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AppEnvironment environment;
    auto app = environment.open_app();

    // QWidget::close sends the close request through closeEvent, as the title bar's button does.
    EXPECT_EXIT(
        {
            app->close();
            std::fputs("the close request returned\n", stderr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// After a failed stage the later ones have not run, so the close sequence must also cope with a
// window that was only partly set up. Status 3 again marks a close() that returned.
TEST(CloseSequence, TheCloseRequestOfTheFailureScreenEndsWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AppEnvironment environment;
    make_settings_folder_impossible(environment, "tovasett");
    ObjectRemoverApp app(COMMAND_LINE_OPTIONS);
    ASSERT_TRUE(app.isVisible());

    EXPECT_EXIT(
        {
            app.close();
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lumivane
