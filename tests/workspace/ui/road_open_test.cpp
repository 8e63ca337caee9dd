// Opening photos in the real main window, by path and through the scripted open dialog.

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <QColor>
#include <QImage>
#include <QPushButton>

#include "errors/error_texts.h"
#include "road_test_helpers.h"
#include "shell/paths.h"
#include "support/app_fixture.h"
#include "support/tagged_photos.h"

namespace lumivane::testing {
namespace {

namespace fs = std::filesystem;

class RoadOpen : public ::testing::Test {
  protected:
    AppEnvironment env;
    std::unique_ptr<ObjectRemoverApp> app = env.open_app();
};

TEST_F(RoadOpen, ByPathShowsThePhotoAndResetsTheEditor) {
    const auto photo = pattern_photo(40, 30);
    const auto path = write_photo(env.scratch() / "first.png", photo);
    app->panel().editor().set_denoised(pattern_photo(8, 8));  // a result of an earlier photo
    app->panel().editor().set_pan_centre({3.0, 4.0});

    app->panel()._open_image(path);

    EXPECT_EQ(app->panel().editor().photo(), photo);
    EXPECT_EQ(app->panel().editor().result(), photo);
    EXPECT_TRUE(app->panel().editor().denoised().empty());
    EXPECT_FALSE(app->panel().editor().pan_centre());
    EXPECT_EQ(app->panel().editor().source_path(), path);
    EXPECT_EQ(app->panel().editor().preview_source().get(), PreviewSource::result);
    EXPECT_EQ(app->panel().sidebar().tool_selector()->selected(), app->_tr("preview_result"));
    EXPECT_EQ(status_of(*app), app->_tr("photo_ready"));
    EXPECT_EQ(app->panel().denoise_job().progress().value(), 0.0);
    if (app->panel().sidebar().remove_button() && app->panel().sidebar().save_button()) {
        EXPECT_TRUE(app->panel().sidebar().remove_button()->isEnabled());
        EXPECT_TRUE(app->panel().sidebar().save_button()->isEnabled());
    }
    // A path given directly is never remembered.
    EXPECT_FALSE(fs::exists(_folderpx1_path()));
    EXPECT_EQ(env.dialogs().shown().size(), 0u);
}

// A damaged colour profile is left out of the opened photo, and the window says so once the photo is
// open: one warning in the interface language that names what was left out. A whole profile, and
// the photo of every day without one, open without a word.
TEST_F(RoadOpen, MetadataLeftOutIsReportedOnceThePhotoIsOpen) {
    const auto photo = pattern_photo(40, 30);
    PhotoMetadata damaged;
    damaged.icc_profile = display_p3_profile();
    damaged.icc_profile[3] = static_cast<std::uint8_t>(damaged.icc_profile[3] + 16);  // a size that lies
    // A JPEG: its profile's segments are joined and checked by the program itself.
    const auto lying = write_photo(env.scratch() / "lying.jpg", photo.with_metadata(damaged));
    for (const char* language : {"DE", "EN", "ES", "FR", "IT"}) {
        app->_select_language(language);
        env.dialogs().clear();
        app->panel()._open_image(lying);
        EXPECT_EQ(app->panel().editor().source_path(), lying) << language;
        EXPECT_EQ(status_of(*app), app->_tr("photo_ready")) << language;
        ASSERT_EQ(env.dialogs().shown().size(), 1u) << language;
        const RecordedDialog& warning = env.dialogs().last();
        EXPECT_EQ(warning.kind, DialogKind::ShowWarning) << language;
        EXPECT_EQ(warning.parent, app.get()) << language;
        EXPECT_EQ(warning.title, app->_tr("metadata_warning_title")) << language;
        EXPECT_NE(warning.title, "metadata_warning_title") << language;
        const std::string introduction = app->_tr("metadata_open_warning_message", {{"warnings", ""}});
        EXPECT_TRUE(warning.message.starts_with(introduction)) << language << ": " << warning.message;
        EXPECT_NE(warning.message.find("• its colour profile was left out"), std::string::npos)
            << language << ": " << warning.message;
    }
    env.dialogs().clear();
    app->panel()._open_image(write_tagged_photo(env.scratch() / "whole.png", photo));
    app->panel()._open_image(write_photo(env.scratch() / "plain.png", photo));
    EXPECT_EQ(env.dialogs().shown().size(), 0u);
}

TEST_F(RoadOpen, ThroughTheDialogOffersTheFileTypesAndRemembersTheFolder) {
    const auto photo = smooth_photo(24, 16);
    const auto folder = env.scratch() / "holiday";
    const auto path = write_photo(folder / "beach.jpg", photo);
    env.dialogs().choose_next(path);
    const auto start_folder = _load_last_image_directory();

    app->panel()._open_image();

    const auto& dialog = env.dialogs().last();
    ASSERT_EQ(dialog.kind, DialogKind::OpenFile);
    EXPECT_EQ(dialog.parent, app.get());
    EXPECT_EQ(dialog.title, app->_tr("open_image"));
    const std::vector<std::pair<std::string, std::string>> expected_types = {
        {app->_tr("filetype_images"), "*.png *.jpg *.jpeg *.webp *.bmp"},
        {"PNG", "*.png"},
        {"JPEG", "*.jpg *.jpeg"},
        {"WebP", "*.webp"},
        {app->_tr("filetype_all"), "*.*"},
    };
    ASSERT_EQ(dialog.request.file_types.size(), expected_types.size());
    for (std::size_t i = 0; i < expected_types.size(); ++i) {
        EXPECT_EQ(dialog.request.file_types[i].label, expected_types[i].first);
        EXPECT_EQ(dialog.request.file_types[i].patterns, expected_types[i].second);
    }
    EXPECT_EQ(dialog.request.initial_directory, start_folder);

    EXPECT_EQ(app->panel().editor().source_path(), path);
    EXPECT_LE(max_channel_difference(app->panel().editor().photo(), photo), 4);  // JPEG
    EXPECT_FALSE(app->panel().file_dialog_open());
    EXPECT_EQ(_load_last_image_directory(), folder);

    // The next dialog starts there.
    env.dialogs().cancel_next();
    app->panel()._open_image();
    EXPECT_EQ(env.dialogs().last().request.initial_directory, folder);
}

TEST_F(RoadOpen, CancelledDialogLeavesEverythingAsItWas) {
    const auto photo = pattern_photo(20, 10);
    const auto path = write_photo(env.scratch() / "kept.png", photo);
    app->panel()._open_image(path);
    app->panel().sidebar().set_status("before");

    env.dialogs().cancel_next();
    app->panel()._open_image();

    EXPECT_EQ(app->panel().editor().photo(), photo);
    EXPECT_EQ(app->panel().editor().source_path(), path);
    EXPECT_EQ(status_of(*app), "before");
    EXPECT_FALSE(app->panel().file_dialog_open());
    if (app->panel().sidebar().open_button()) {
        EXPECT_TRUE(app->panel().sidebar().open_button()->isEnabled());
    }
}

TEST_F(RoadOpen, FailuresShowTheirDialogAndKeepThePreviousPhoto) {
    const auto photo = pattern_photo(20, 10);
    const auto kept = write_photo(env.scratch() / "kept.png", photo);
    app->panel()._open_image(kept);
    const auto not_an_image = env.scratch() / "notes.png";
    write_file(not_an_image, "this is text, not a picture\n");

    app->panel()._open_image(not_an_image);
    ASSERT_EQ(env.dialogs().count(DialogKind::ShowError), 1u);
    EXPECT_EQ(env.dialogs().last().title, app->_tr("image_open_failed_title"));
    app->panel()._open_image(env.scratch() / "missing.png");
    ASSERT_EQ(env.dialogs().count(DialogKind::ShowError), 2u);

    env.dialogs().fail_next(std::make_exception_ptr(std::runtime_error("no dialog today")));
    app->panel()._open_image();
    EXPECT_EQ(env.dialogs().last().title, app->_tr("file_dialog_open_failed_title"));
    EXPECT_FALSE(app->panel().file_dialog_open());

    EXPECT_EQ(app->panel().editor().photo(), photo);
    EXPECT_EQ(app->panel().editor().source_path(), kept);
}

// A damaged photo gets the open-failure dialog, however little of it is missing, and the workspace
// keeps what it showed.
TEST_F(RoadOpen, DamagedPhotosShowTheOpenFailureDialog) {
    const auto photo = pattern_photo(20, 10);
    const auto kept = write_photo(env.scratch() / "kept.png", photo);
    app->panel()._open_image(kept);
    const std::vector<std::uint8_t> jpeg = encode_photo(smooth_photo(300, 200), SaveFormat::Jpeg);
    const auto cut = env.scratch() / "cut.jpg";
    write_file(cut,
               std::string(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 3 / 4)) +
                   "\xFF\xD9");
    const std::vector<std::uint8_t> png = encode_photo(smooth_photo(300, 200), SaveFormat::Png);
    const auto short_png = env.scratch() / "short.png";
    write_file(short_png,
               std::string(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() - 100)));

    for (const auto& path : {cut, short_png}) {
        env.dialogs().clear();
        app->panel()._open_image(path);
        ASSERT_EQ(env.dialogs().count(DialogKind::ShowError), 1u) << path;
        EXPECT_EQ(env.dialogs().last().title, app->_tr("image_open_failed_title"));
        EXPECT_NE(env.dialogs().last().message.find("damaged"), std::string::npos)
            << env.dialogs().last().message;
        EXPECT_EQ(app->panel().editor().source_path(), kept);
        EXPECT_EQ(status_of(*app), app->_tr("photo_ready"));
    }
}

// A photo whose decoding would need more memory than the system has left is refused before it is
// decoded, with the memory message, and the program goes on with the photo it had.
TEST_F(RoadOpen, APhotoThatCannotFitGetsTheMemoryMessage) {
    const auto photo = pattern_photo(20, 10);
    const auto kept = write_photo(env.scratch() / "kept.png", photo);
    app->panel()._open_image(kept);
    const auto large = write_photo(env.scratch() / "large.png", pattern_photo(600, 400));
    app->panel().set_memory_probe([] { return std::uint64_t{1} << 20; });

    app->panel()._open_image(large);

    ASSERT_EQ(env.dialogs().count(DialogKind::ShowError), 1u);
    EXPECT_EQ(env.dialogs().last().title, app->_tr("image_open_failed_title"));
    EXPECT_TRUE(env.dialogs().last().message.starts_with(_vrel_error_texts_for_language("EN").memory))
        << env.dialogs().last().message;
    EXPECT_EQ(app->panel().editor().source_path(), kept);

    // When the system does not say, nothing is refused.
    app->panel().set_memory_probe([] { return std::nullopt; });
    app->panel()._open_image(large);
    EXPECT_EQ(app->panel().editor().source_path(), large);
}

#ifndef _WIN32
// A pipe with no writer would block the decoder (and the window with it) for good: it is refused
// before anything reads it, like every input that is not a regular file.
TEST_F(RoadOpen, APipeIsRefusedWithoutWaitingForIt) {
    const auto photo = pattern_photo(20, 10);
    const auto kept = write_photo(env.scratch() / "kept.png", photo);
    app->panel()._open_image(kept);
    const auto pipe = env.scratch() / "pipe.png";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    app->panel()._open_image(pipe);

    ASSERT_EQ(env.dialogs().count(DialogKind::ShowError), 1u);
    EXPECT_EQ(env.dialogs().last().title, app->_tr("image_open_failed_title"));
    EXPECT_NE(env.dialogs().last().message.find("not a regular file"), std::string::npos)
        << env.dialogs().last().message;
    EXPECT_EQ(app->panel().editor().source_path(), kept);
}
#endif

TEST_F(RoadOpen, AsksAboutLargePhotosBeforeDecoding) {
    const auto photo = pattern_photo(20, 10);
    const auto kept = write_photo(env.scratch() / "kept.png", photo);
    app->panel()._open_image(kept);

    // One pixel above the limit asks; declining changes nothing and shows nothing else.
    env.dialogs().answer_next(false);
    app->panel()._open_image(write_bmp_header_only(env.scratch() / "huge.bmp", 10000, 5001));
    ASSERT_EQ(env.dialogs().shown().size(), 1u);
    EXPECT_EQ(env.dialogs().last().kind, DialogKind::AskYesNo);
    EXPECT_EQ(app->panel().editor().source_path(), kept);

    // Exactly at the limit there is no question; this header-only file then fails to decode.
    env.dialogs().clear();
    app->panel()._open_image(write_bmp_header_only(env.scratch() / "limit.bmp", 10000, 5000));
    ASSERT_EQ(env.dialogs().shown().size(), 1u);
    EXPECT_EQ(env.dialogs().last().kind, DialogKind::ShowError);
    EXPECT_EQ(app->panel().editor().photo(), photo);
}

TEST_F(RoadOpen, TransparencyIsDroppedNotBlended) {
    // A 2 x 1 RGBA PNG: an opaque red pixel and a fully transparent green one.
    QImage rgba(2, 1, QImage::Format_RGBA8888);
    rgba.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    rgba.setPixelColor(1, 0, QColor(0, 200, 0, 0));
    const auto path = env.scratch() / "transparent.png";
    ASSERT_TRUE(rgba.save(QString::fromStdString(path.string()), "PNG"));

    app->panel()._open_image(path);

    EXPECT_EQ(app->panel().editor().photo(), Photo(2, 1, {255, 0, 0, 0, 200, 0}));
}

class RoadOpenIntegrated : public ::testing::Test {
  protected:
    AppEnvironment env{integrated_options()};
    std::unique_ptr<ObjectRemoverApp> app = env.open_app();
};

TEST_F(RoadOpenIntegrated, DialogHasNoStartFolderAndNothingIsRemembered) {
    const auto path = write_photo(env.scratch() / "host" / "input.png", pattern_photo(12, 12));
    env.dialogs().choose_next(path);

    app->panel()._open_image();

    EXPECT_FALSE(env.dialogs().last().request.initial_directory.has_value());
    EXPECT_EQ(app->panel().editor().source_path(), path);
    EXPECT_FALSE(fs::exists(_folderpx1_path()));
}

}  // namespace
}  // namespace lumivane::testing
