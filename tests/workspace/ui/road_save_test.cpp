// Saving the result in the real main window: the dialog loop, the formats and integrated mode.

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <memory>
#include <optional>

#include "base/utf8_text.h"
#include "road_test_helpers.h"
#include "shell/paths.h"
#include "shell/ui/ui_scheduler.h"
#include "support/app_fixture.h"
#include "support/tagged_photos.h"
#include "workspace/save_naming.h"
#include "workspace/ui/rounded_progress_bar.h"

namespace lumivane::testing {
namespace {

namespace fs = std::filesystem;

// Every pixel of a PNG file has alpha 255.
bool png_alpha_is_opaque(const fs::path& file) {
    const QImage image(QString::fromStdString(file.string()));
    if (image.isNull() || !image.hasAlphaChannel()) {
        return false;
    }
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        const auto* row = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            if (row[x * 4 + 3] != 255) {
                return false;
            }
        }
    }
    return true;
}

class RoadSave : public ::testing::Test {
  protected:
    void SetUp() override {
        source = write_photo(env.scratch() / "photos" / "beach.png", photo);
        app->panel()._open_image(source);
        ASSERT_EQ(app->panel().editor().photo(), photo);
    }

    AppEnvironment env;
    std::unique_ptr<ObjectRemoverApp> app = env.open_app();
    Photo photo = pattern_photo(32, 24);
    fs::path source;
};

TEST_F(RoadSave, DialogProposesTheDefaultNameAndWritesThePhoto) {
    const auto target = env.scratch() / "out" / "new folder" / "result.png";
    env.dialogs().choose_next(target);

    save_and_wait(*app);

    const auto& dialog = env.dialogs().last();
    ASSERT_EQ(dialog.kind, DialogKind::SaveAs);
    EXPECT_EQ(dialog.title, app->_tr("save_result"));
    EXPECT_EQ(
        dialog.request.initial_file,
        "beach" + app->panel().save_flow()._filename_suffix("filename_suffix_result", "_denoised") + ".png");
    EXPECT_EQ(dialog.request.default_extension, ".png");
    EXPECT_FALSE(dialog.request.initial_directory.has_value());
    ASSERT_EQ(dialog.request.file_types.size(), 3u);
    EXPECT_EQ(dialog.request.file_types[1].label, "JPEG");
    EXPECT_EQ(dialog.request.file_types[1].patterns, "*.jpg *.jpeg");

    EXPECT_EQ(decode_photo(target), photo);  // the missing folders were created
    EXPECT_TRUE(png_alpha_is_opaque(target));
    EXPECT_EQ(png_colour_type(read_file(target)), 6);
    EXPECT_EQ(status_of(*app), app->_tr("result_saved"));
    EXPECT_TRUE(fs::exists(source));
}

TEST_F(RoadSave, FormatFollowsTheExtension) {
    photo = smooth_photo(32, 24);
    app->panel()._open_image(write_photo(env.scratch() / "smooth.png", photo));
    struct Case {
        const char* name;
        bool (*format)(const std::string&);
        int tolerance;
    };
    const Case cases[] = {
        {"a.jpg", is_jpeg, 4}, {"b.JPEG", is_jpeg, 4}, {"c.WEBP", is_webp, 8},
        {"d.bmp", is_png, 0},  {"e", is_png, 0},       {"f.tif", is_png, 0},
    };
    for (const auto& c : cases) {
        const auto target = env.scratch() / "formats" / c.name;
        env.dialogs().choose_next(target);
        save_and_wait(*app);
        const auto bytes = read_file(target);
        EXPECT_TRUE(c.format(bytes)) << c.name;
        EXPECT_LE(max_channel_difference(decode_photo(target), photo), c.tolerance) << c.name;
        if (is_jpeg(bytes)) {
            EXPECT_EQ(jpeg_sampling_factors(bytes), (std::vector<int>{0x11, 0x11, 0x11})) << c.name;
        }
        if (is_webp(bytes) && webp_has_alpha(bytes)) {
            EXPECT_EQ(read_image_size(target).width, photo.width());
        }
    }
}

TEST_F(RoadSave, TheWindowShowsThatItIsSavingUntilTheWriteEnds) {
    env.dialogs().choose_next(env.scratch() / "busy.webp");
    const std::string percent_before = app->panel().progress().percent_label()
                                           ? app->panel().progress().percent_label()->text().toStdString()
                                           : std::string();

    app->panel().save_flow()._save_result();

    // The write runs on its own thread; its end is handled once the event loop runs again.
    EXPECT_TRUE(app->panel().save_flow().saving());
    EXPECT_EQ(status_of(*app), app->_tr("save_result") + "…");
    if (app->panel().progress().bar()) {
        EXPECT_EQ(app->panel().progress().bar()->maximum(), 0) << "the bar sweeps while saving";
    }
    if (app->panel().progress().percent_label()) {
        EXPECT_EQ(app->panel().progress().percent_label()->text().toStdString(), "")
            << "no percentage while saving";
    }
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    if (app->panel().sidebar().save_button() && app->panel().sidebar().open_button()) {
        EXPECT_FALSE(app->panel().sidebar().save_button()->isEnabled());
        EXPECT_FALSE(app->panel().sidebar().open_button()->isEnabled());
    }
    app->panel()._open_image(write_photo(env.scratch() / "other.png", pattern_photo(8, 8)));
    EXPECT_EQ(app->panel().editor().photo(), photo);  // no photo is replaced while its result is written

    ASSERT_TRUE(wait_for([&] { return !app->panel().save_flow().saving(); }));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(status_of(*app), app->_tr("result_saved"));
    if (app->panel().progress().bar()) {
        EXPECT_EQ(app->panel().progress().bar()->maximum(), PROGRESS_BAR_MAXIMUM);
    }
    if (app->panel().progress().percent_label()) {
        EXPECT_FALSE(percent_before.empty());
        EXPECT_EQ(app->panel().progress().percent_label()->text().toStdString(), percent_before)
            << "the percentage is back";
    }
    if (app->panel().sidebar().save_button()) {
        EXPECT_TRUE(app->panel().sidebar().save_button()->isEnabled());
    }
    EXPECT_TRUE(is_webp(read_file(env.scratch() / "busy.webp")));
}

TEST_F(RoadSave, ThePhotosOwnFileIsRefusedAndTheDialogAsksAgain) {
    const auto other_spelling = source.parent_path() / "." / "beach.png";
    const auto good = env.scratch() / "good.png";
    env.dialogs().choose_next(other_spelling);
    env.dialogs().choose_next(good);
    const auto before = read_file(source);

    save_and_wait(*app);

    ASSERT_EQ(env.dialogs().shown().size(), 3u);
    EXPECT_EQ(env.dialogs().shown()[1].kind, DialogKind::ShowWarning);
    EXPECT_EQ(env.dialogs().shown()[1].title, app->_tr("original_protected_title"));
    EXPECT_EQ(env.dialogs().shown()[2].request.initial_file, env.dialogs().shown()[0].request.initial_file);
    EXPECT_EQ(read_file(source), before);
    EXPECT_TRUE(fs::exists(good));
}

TEST_F(RoadSave, CancelWritesNothingAndAFailedWriteKeepsTheWorkspace) {
    env.dialogs().cancel_next();
    save_and_wait(*app);
    EXPECT_EQ(env.dialogs().shown().size(), 1u);
    app->panel().sidebar().set_status("untouched");

    // A folder that cannot be made: its parent is a file.
    write_file(env.scratch() / "blocker", "x");
    env.dialogs().choose_next(env.scratch() / "blocker" / "sub" / "out.png");
    save_and_wait(*app);

    EXPECT_EQ(env.dialogs().last().kind, DialogKind::ShowError);
    EXPECT_EQ(env.dialogs().last().title, app->_tr("save_failed_title"));
    EXPECT_EQ(status_of(*app), "untouched");
    EXPECT_EQ(app->panel().editor().result(), photo);
    EXPECT_FALSE(QApplication::overrideCursor());
}

#ifndef _WIN32
// A pipe chosen as the target stays a pipe: the save fails with its dialog and writes nothing.
TEST_F(RoadSave, APipeAsTheTargetIsLeftAsItIs) {
    const auto pipe = env.scratch() / "pipe.png";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    env.dialogs().choose_next(pipe);

    save_and_wait(*app);

    EXPECT_EQ(env.dialogs().last().kind, DialogKind::ShowError);
    EXPECT_EQ(env.dialogs().last().title, app->_tr("save_failed_title"));
    EXPECT_NE(env.dialogs().last().message.find("not a regular file"), std::string::npos)
        << env.dialogs().last().message;
    EXPECT_TRUE(fs::is_fifo(pipe));
}
#endif

TEST_F(RoadSave, PhotoNamesOutsideAsciiAreProposedAndWrittenIntact) {
    // German umlauts and a Japanese name: both must reach the dialog as UTF-8 and be written there.
    for (const std::string stem : {"M\xc3\xbcller", "\xe5\x86\x99\xe7\x9c\x9f"}) {
        SCOPED_TRACE(stem);
        const fs::path folder = env.scratch() / path_from_utf8("F\xc3\xb6to " + stem);
        app->panel()._open_image(write_photo(folder / path_from_utf8(stem + ".png"), photo));
        ASSERT_EQ(path_to_utf8(app->panel().editor().source_path().filename()), stem + ".png");
        const auto target = folder / path_from_utf8(stem + "_result.png");
        env.dialogs().choose_next(target);

        save_and_wait(*app);

        const auto& dialog = env.dialogs().last();
        ASSERT_EQ(dialog.kind, DialogKind::SaveAs);
        EXPECT_EQ(
            dialog.request.initial_file,
            stem + app->panel().save_flow()._filename_suffix("filename_suffix_result", "_denoised") + ".png");
        EXPECT_EQ(decode_photo(target), photo);
        EXPECT_EQ(status_of(*app), app->_tr("result_saved"));
    }
}

TEST_F(RoadSave, ACloseRequestDuringTheSaveWaitsForTheFile) {
    const auto target = env.scratch() / "waited.png";
    env.dialogs().choose_next(target);

    app->panel().save_flow()._save_result();
    ASSERT_TRUE(app->panel().save_flow().saving());
    app->close();  // the window's close request, through closeEvent

    // The process goes on: the close waits for the file (in this test it is then withdrawn, since
    // the real close would end the test program; the child test below lets it end).
    EXPECT_TRUE(app->isVisible());
    EXPECT_FALSE(app->closing());
    EXPECT_TRUE(app->panel().save_flow().close_waits_for_save());
    app->_close_application();  // a second request changes nothing
    EXPECT_TRUE(app->panel().save_flow().close_waits_for_save());
    app->panel().save_flow().withdraw_close_request();
    ASSERT_TRUE(wait_for([&] { return !app->panel().save_flow().saving(); }));
    EXPECT_EQ(decode_photo(target), photo);
}

TEST_F(RoadSave, TheWindowCanGoWhileSavingAndTheFileIsStillComplete) {
    // A window destroyed during a save (not the program's way out, which waits) joins the save's
    // thread: nothing is left half-written and no thread outlives the window.
    const Photo large = pattern_photo(1600, 1200);
    app->panel()._open_image(write_photo(env.scratch() / "large.png", large));
    const auto target = env.scratch() / "out" / "joined.png";
    env.dialogs().choose_next(target);
    app->panel().save_flow()._save_result();
    ASSERT_TRUE(app->panel().save_flow().saving());

    app.reset();

    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(decode_photo(target), large);
    std::vector<fs::path> beside;
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
        beside.push_back(entry.path().filename());
    }
    EXPECT_EQ(beside, std::vector<fs::path>{"joined.png"});
}

class RoadSaveIntegrated : public ::testing::Test {
  protected:
    AppEnvironment env{integrated_options()};
};

TEST_F(RoadSaveIntegrated, OutputEqualToTheInputIsRefused) {
    const auto input = write_photo(env.scratch() / "input.png", pattern_photo(16, 16));
    const auto before = read_file(input);
    // After the ".png" rule, input.JPG names the photo itself.
    COMMAND_LINE_OPTIONS.output_path = (env.scratch() / "input.JPG").string();
    auto app = env.open_app();
    app->panel()._open_image(input);

    save_and_wait(*app);

    ASSERT_EQ(env.dialogs().shown().size(), 1u);
    EXPECT_EQ(env.dialogs().last().kind, DialogKind::ShowWarning);
    EXPECT_EQ(env.dialogs().last().title, app->_tr("original_protected_title"));
    EXPECT_EQ(read_file(input), before);
    EXPECT_FALSE(fs::exists(env.scratch() / "input.JPG"));
    EXPECT_FALSE(app->closing());
}

#ifndef _WIN32
// An output that is a pipe is refused: the program stays, so the host never reads a result.
TEST_F(RoadSaveIntegrated, AnOutputThatIsAPipeIsRefusedAndTheProgramStays) {
    const auto pipe = env.scratch() / "output.png";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    COMMAND_LINE_OPTIONS.output_path = pipe.string();
    auto app = env.open_app();
    app->panel()._open_image(write_photo(env.scratch() / "input.png", pattern_photo(16, 16)));

    save_and_wait(*app);

    ASSERT_EQ(env.dialogs().count(DialogKind::ShowError), 1u);
    EXPECT_EQ(env.dialogs().last().title, app->_tr("save_failed_title"));
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_FALSE(app->closing());
}
#endif

TEST_F(RoadSaveIntegrated, TheBackButtonIsDisabledWhileSaving) {
    auto app = env.open_app();
    app->panel()._open_image(write_photo(env.scratch() / "input.png", pattern_photo(16, 16)));
    ASSERT_NE(app->panel().sidebar().back_button(), nullptr);
    EXPECT_TRUE(app->panel().sidebar().back_button()->isEnabled());
    env.dialogs().choose_next(env.scratch() / "chosen.png");

    app->panel().save_flow()._save_result();

    ASSERT_TRUE(app->panel().save_flow().saving());
    EXPECT_FALSE(app->panel().sidebar().back_button()->isEnabled());
    app->panel().sidebar().back_button()->click();  // disabled: nothing happens
    EXPECT_FALSE(app->panel().save_flow().close_waits_for_save());
    ASSERT_TRUE(wait_for([&] { return !app->panel().save_flow().saving(); }));
    EXPECT_TRUE(app->panel().sidebar().back_button()->isEnabled());
    EXPECT_FALSE(app->closing());
}

TEST_F(RoadSaveIntegrated, WithoutOutputPathTheDialogIsUsedAndTheProgramStays) {
    auto app = env.open_app();
    app->panel()._open_image(write_photo(env.scratch() / "input.png", pattern_photo(16, 16)));
    const auto target = env.scratch() / "chosen.png";
    env.dialogs().choose_next(target);

    save_and_wait(*app);

    EXPECT_EQ(env.dialogs().last().title, app->_tr("save_result"));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(app->closing());
}

// The child halves of the integrated road tests below: a host's run of integrated mode in a process
// of its own, with the photo and the output path that the parent test hands over in ROAD_INPUT and
// ROAD_OUTPUT, open once the photo is.
class RoadIntegratedChild : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* input = std::getenv("ROAD_INPUT");
        const char* output = std::getenv("ROAD_OUTPUT");
        ASSERT_TRUE(input && output);
        env.emplace(integrated_options(input, output));
        app = env->open_app();
        ASSERT_TRUE(wait_for([&] { return !app->panel().editor().photo().empty(); }));
    }

    std::optional<AppEnvironment> env;
    std::unique_ptr<ObjectRemoverApp> app;
};

// The child of the test below: pressing apply once the photo is open. _close_application ends this
// process with status 0; returning from here means it did not.
TEST_F(RoadIntegratedChild, DISABLED_AppliesAndEnds) {
    if (app->panel().sidebar().save_button()) {
        app->panel().sidebar().save_button()->click();
    } else {
        app->panel().save_flow()._save_result();
    }
    wait_for([] { return false; });
    FAIL() << "the program did not end after the integrated output";
}

TEST(RoadIntegrated, OutputIsWrittenAsPngAndTheProgramEndsWithStatusZero) {
    TemporaryDirectory folder;
    const auto photo = pattern_photo(20, 14);
    const auto input = write_tagged_photo(folder / "input.png", photo, 6);
    const auto requested = folder / "host" / "new" / "out.jpg";

    const auto result = run_program(
        QApplication::applicationFilePath().toStdString(),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=RoadIntegratedChild.DISABLED_AppliesAndEnds"},
        {"ROAD_INPUT=" + input.string(), "ROAD_OUTPUT=" + requested.string(), "QT_QPA_PLATFORM=offscreen"});

    EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
    const auto written = folder / "host" / "new" / "out.png";
    ASSERT_TRUE(fs::exists(written)) << result.standard_output;
    EXPECT_FALSE(fs::exists(requested));
    EXPECT_TRUE(is_png(read_file(written)));
    EXPECT_EQ(decode_photo(written), photo);
    EXPECT_TRUE(png_alpha_is_opaque(written));
    // The photo's colour profile and orientation go with it; the pixels stay as stored.
    EXPECT_EQ(file_blob(written, VIPS_META_ICC_NAME), display_p3_profile());
    EXPECT_EQ(file_orientation(written), 6);
}

// The child of the test below: an output that cannot be written. The program shows the failure and
// stays, so the host never takes a missing or old file for the result; ending here means that it did
// not stay.
TEST_F(RoadIntegratedChild, DISABLED_FailsToSaveAndStays) {
    save_and_wait(*app);
    ASSERT_EQ(env->dialogs().count(DialogKind::ShowError), 1u);
    EXPECT_EQ(env->dialogs().last().title, app->_tr("save_failed_title"));
    // The integrated exit would be an idle callback posted by the save's end: one posted after it
    // runs after it.
    bool idle_passed = false;
    app->ui().after_idle([&] { idle_passed = true; }, "after the save");
    ASSERT_TRUE(wait_for([&] { return idle_passed; }));
    EXPECT_FALSE(app->closing());
    std::puts("the program stayed after the failed save");
    std::fflush(stdout);
}

TEST(RoadIntegrated, AFailedOutputLeavesTheProgramRunning) {
    TemporaryDirectory folder;
    const auto input = write_photo(folder / "input.png", pattern_photo(20, 14));
    // A folder that cannot be made: its parent is a file.
    write_file(folder / "blocker", "x");
    const auto output = folder / "blocker" / "host" / "out.png";

    const auto result = run_program(
        QApplication::applicationFilePath().toStdString(),
        {"--gtest_also_run_disabled_tests",
         "--gtest_filter=RoadIntegratedChild.DISABLED_FailsToSaveAndStays"},
        {"ROAD_INPUT=" + input.string(), "ROAD_OUTPUT=" + output.string(), "QT_QPA_PLATFORM=offscreen"});

    EXPECT_NE(result.standard_output.find("the program stayed after the failed save"), std::string::npos)
        << result.standard_output << result.standard_error;
    EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
}

// The child of the test below: a slow save, then the window's close request (and in integrated mode
// the back button, which is disabled meanwhile). The close must wait for the file and then end the
// process with status 0; returning from here means it did not.
TEST(RoadCloseWhileSavingChild, DISABLED_ClosesDuringTheSave) {
    const char* input = std::getenv("ROAD_INPUT");
    const char* output = std::getenv("ROAD_OUTPUT");
    const char* mode = std::getenv("ROAD_MODE");
    ASSERT_TRUE(input && output && mode);
    const bool integrated = std::string(mode) == "integrated";
    AppEnvironment env{integrated ? integrated_options(input, output) : CommandLineOptions{}};
    auto app = env.open_app();
    if (integrated) {
        ASSERT_TRUE(wait_for([&] { return !app->panel().editor().photo().empty(); }));
    } else {
        app->panel()._open_image(fs::path(input));
        env.dialogs().choose_next(fs::path(output));
    }
    ASSERT_FALSE(app->panel().editor().photo().empty());

    app->panel().save_flow()._save_result();
    ASSERT_TRUE(app->panel().save_flow().saving());
    if (integrated) {
        ASSERT_NE(app->panel().sidebar().back_button(), nullptr);
        ASSERT_FALSE(app->panel().sidebar().back_button()->isEnabled());
        app->panel().sidebar().back_button()->click();
    }
    app->close();
    ASSERT_TRUE(app->panel().save_flow().saving()) << "the save ended before the close request";
    std::puts("close requested during the save");
    std::fflush(stdout);
    wait_for([] { return false; });
    FAIL() << "the program did not end after the save";
}

// A phone's photo: its colour profile and orientation reach the saved result in every format.
TEST_F(RoadSave, TheResultCarriesThePhotosProfileAndOrientation) {
    app->panel()._open_image(write_tagged_photo(env.scratch() / "photos" / "phone.png", photo, 6));
    for (const char* name : {"result.png", "result.jpg", "result.webp"}) {
        const auto target = env.scratch() / "out" / name;
        env.dialogs().choose_next(target);
        save_and_wait(*app);
        EXPECT_EQ(file_blob(target, VIPS_META_ICC_NAME), display_p3_profile()) << name;
        EXPECT_EQ(file_orientation(target), 6) << name;
        EXPECT_EQ(decode_photo(target).width(), photo.width()) << name << ": the pixels stay as stored";
    }
}

// A 16-bit photo's result is 16-bit in a PNG file and rounded to 8 bits in a JPEG one.
TEST_F(RoadSave, ASixteenBitPhotoIsSavedAtSixteenBitsAsPng) {
    std::vector<std::uint16_t> samples;
    for (int i = 0; i < 40 * 30 * 3; ++i) {
        samples.push_back(static_cast<std::uint16_t>(i * 53 + 7));
    }
    const Photo deep(40, 30, std::move(samples));
    app->panel()._open_image(write_photo(env.scratch() / "photos" / "deep.png", deep));
    ASSERT_EQ(app->panel().editor().photo(), deep);
    const auto png = env.scratch() / "out" / "deep.png";
    env.dialogs().choose_next(png);
    save_and_wait(*app);
    EXPECT_EQ(decode_photo(png), deep);
    const auto jpeg = env.scratch() / "out" / "deep.jpg";
    env.dialogs().choose_next(jpeg);
    save_and_wait(*app);
    EXPECT_EQ(decode_photo(jpeg).depth(), SampleDepth::eight);
}

class RoadCloseWhileSaving : public ::testing::TestWithParam<const char*> {};

TEST_P(RoadCloseWhileSaving, GivesACompleteFileAndNothingBesideItAndStatusZero) {
    TemporaryDirectory folder;
    // Large enough that encoding takes a noticeable time after the close request.
    const auto photo = pattern_photo(3000, 2000);
    const auto input = write_photo(folder / "in" / "input.png", photo);
    const auto output = folder / "host" / "result.png";
    fs::create_directories(output.parent_path());

    const auto result = run_program(QApplication::applicationFilePath().toStdString(),
                                    {"--gtest_also_run_disabled_tests",
                                     "--gtest_filter=RoadCloseWhileSavingChild.DISABLED_ClosesDuringTheSave"},
                                    {"ROAD_INPUT=" + input.string(), "ROAD_OUTPUT=" + output.string(),
                                     std::string("ROAD_MODE=") + GetParam(), "QT_QPA_PLATFORM=offscreen"});

    EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
    EXPECT_NE(result.standard_output.find("close requested during the save"), std::string::npos)
        << result.standard_output;
    ASSERT_TRUE(fs::exists(output)) << result.standard_output;
    EXPECT_EQ(decode_photo(output), photo);
    std::vector<fs::path> beside;
    for (const auto& entry : fs::directory_iterator(output.parent_path())) {
        beside.push_back(entry.path().filename());
    }
    EXPECT_EQ(beside, std::vector<fs::path>{"result.png"});
}

INSTANTIATE_TEST_SUITE_P(Modes, RoadCloseWhileSaving, ::testing::Values("standalone", "integrated"),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
}  // namespace lumivane::testing
