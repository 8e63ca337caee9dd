// Dropping a photo file on the real main window: it opens as from the open button, with the same
// checks and the same large-photo question; nothing happens while a job runs or in integrated mode.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWindow>
#include <memory>

#include "road_test_helpers.h"
#include "shell/ui/ui_scheduler.h"
#include "support/app_fixture.h"

namespace lumivane::testing {
namespace {

namespace fs = std::filesystem;

struct DropOutcome {
    bool entered = false;  // the window took the drag
    bool dropped = false;  // and the drop
};

// Drags the URLs over the middle of the window and drops them there, through the window's native
// side as the system's drag and drop does (it finds the widget that takes drops); then lets the
// window act on the drop.
DropOutcome drop_urls(ObjectRemoverApp& app, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QWindow* window = app.windowHandle();
    EXPECT_NE(window, nullptr);
    if (window == nullptr) {
        return {};
    }
    const QPoint at = app.rect().center();
    DropOutcome outcome;
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    outcome.entered = enter.isAccepted();
    // Sent even after a refused entry, so that the drop's own check is seen too.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    outcome.dropped = drop.isAccepted();
    // The photo opens once the drop has ended, on a UI timer that the drop armed; a marker armed
    // after it runs after it.
    const auto marker_ran = std::make_shared<bool>(false);
    app.ui().after(
        0, [marker_ran] { *marker_ran = true; }, "marker");
    EXPECT_TRUE(wait_for([&] { return *marker_ran; }));
    return outcome;
}

DropOutcome drop_file(ObjectRemoverApp& app, const fs::path& path) {
    return drop_urls(app, {QUrl::fromLocalFile(QString::fromStdString(path.string()))});
}

class RoadDrop : public ::testing::Test {
  protected:
    AppEnvironment env;
    std::unique_ptr<ObjectRemoverApp> app = env.open_app();
};

TEST_F(RoadDrop, ADroppedPhotoOpensAsFromTheOpenButton) {
    const auto photo = pattern_photo(30, 20);
    const auto path = write_photo(env.scratch() / "dropped.png", photo);

    const DropOutcome outcome = drop_file(*app, path);

    EXPECT_TRUE(outcome.entered);
    EXPECT_TRUE(outcome.dropped);
    ASSERT_TRUE(wait_for([&] { return !app->panel().editor().photo().empty(); }));
    EXPECT_EQ(app->panel().editor().photo(), photo);
    EXPECT_EQ(app->panel().editor().source_path(), path);
    EXPECT_EQ(status_of(*app), app->_tr("photo_ready"));
    EXPECT_EQ(env.dialogs().shown().size(), 0u);
}

TEST_F(RoadDrop, TheSameChecksAndTheSameLargePhotoQuestion) {
    const auto photo = pattern_photo(20, 10);
    const auto kept = write_photo(env.scratch() / "kept.png", photo);
    app->panel()._open_image(kept);

    // A file that is not a photo: the open button's error dialog, and the photo stays.
    const auto text = env.scratch() / "notes.png";
    write_file(text, "not a picture\n");
    drop_file(*app, text);
    ASSERT_TRUE(wait_for([&] { return env.dialogs().count(DialogKind::ShowError) == 1u; }));
    EXPECT_EQ(env.dialogs().last().title, app->_tr("image_open_failed_title"));

    // A photo of more than 50,000,000 pixels asks first; declining keeps the photo.
    env.dialogs().answer_next(false);
    drop_file(*app, write_bmp_header_only(env.scratch() / "huge.bmp", 10000, 5001));
    ASSERT_TRUE(wait_for([&] { return env.dialogs().last().kind == DialogKind::AskYesNo; }));
    EXPECT_EQ(app->panel().editor().source_path(), kept);
    EXPECT_EQ(app->panel().editor().photo(), photo);
}

TEST_F(RoadDrop, OnlyOneLocalFileIsTaken) {
    const auto first = write_photo(env.scratch() / "first.png", pattern_photo(8, 8));
    const auto second = write_photo(env.scratch() / "second.png", pattern_photo(8, 8, 5));
    const QList<QList<QUrl>> refused = {
        {QUrl::fromLocalFile(QString::fromStdString(first.string())),
         QUrl::fromLocalFile(QString::fromStdString(second.string()))},
        {QUrl("https://example.com/photo.png")},
        {},
    };
    for (const auto& urls : refused) {
        const DropOutcome outcome = drop_urls(*app, urls);
        EXPECT_FALSE(outcome.entered);
        EXPECT_FALSE(outcome.dropped);
    }
    EXPECT_TRUE(app->panel().editor().photo().empty());
    EXPECT_EQ(env.dialogs().shown().size(), 0u);
}

TEST_F(RoadDrop, NothingHappensWhileAJobRuns) {
    env.install_model(test_models_directory() / "identity_open.onnx");
    const auto photo = pattern_photo(16, 16);
    app->panel()._open_image(write_photo(env.scratch() / "first.png", photo));
    app->panel()._start_denoise();
    ASSERT_TRUE(app->panel().denoise_job().running());

    const DropOutcome outcome =
        drop_file(*app, write_photo(env.scratch() / "second.png", pattern_photo(9, 9)));

    EXPECT_FALSE(outcome.entered);
    EXPECT_FALSE(outcome.dropped);
    ASSERT_TRUE(wait_for([&] { return !app->panel().denoise_job().running(); }));
    EXPECT_EQ(app->panel().editor().photo(), photo);
}

TEST(RoadDropIntegrated, TheHostsPhotoIsNotReplacedByADrop) {
    AppEnvironment env{integrated_options()};
    auto app = env.open_app();
    const auto photo = pattern_photo(12, 12);
    app->panel()._open_image(write_photo(env.scratch() / "host.png", photo));

    const DropOutcome outcome =
        drop_file(*app, write_photo(env.scratch() / "other.png", pattern_photo(9, 9)));

    EXPECT_FALSE(outcome.entered);
    EXPECT_FALSE(outcome.dropped);
    EXPECT_EQ(app->panel().editor().photo(), photo);
}

}  // namespace
}  // namespace lumivane::testing
