// The denoise job in the real main window: success, strength, cancel, failure and the checks.

#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <thread>

#include "engine/progress_estimate.h"
#include "errors/error_texts.h"
#include "road_test_helpers.h"
#include "shell/paths.h"
#include "shell/ui/ui_scheduler.h"
#include "support/app_fixture.h"
#include "workspace/ui/preview_canvas.h"

namespace lumivane::testing {
namespace {

namespace fs = std::filesystem;

// The model lies beside the built program, not among the test models, so the test that uses it
// first checks that it exists.
fs::path demo_model() {
    return bin_directory() / "models" / "lumivane-demo-bilateral.onnx";
}

// Each test gets a fresh environment and main window. Tests drive the panel as a user would and
// then turn the event loop with wait_for until the job or the blend has ended.
class RoadDenoise : public ::testing::Test {
  protected:
    // Goes through a file and the panel's own open, so the editor holds a photo with pixels of its
    // own, equal to the one passed in. A failed assertion here leaves only this helper, not the
    // test that called it.
    void open_photo(const Photo& photo) {
        app->panel()._open_image(write_photo(env.scratch() / "photo.png", photo));
        ASSERT_EQ(app->panel().editor().photo(), photo);
    }

    // Must come before the window, which is opened from it: members are built in this order and
    // destroyed in reverse, so the window goes first.
    AppEnvironment env;
    std::unique_ptr<ObjectRemoverApp> app = env.open_app();
};

TEST_F(RoadDenoise, IdentityModelFinishesWithTheResultShown) {
    env.install_model(test_models_directory() / "identity_open.onnx");
    const auto photo = pattern_photo(48, 32);
    open_photo(photo);
    // Puts the preview on the original first, so the switch to the result checked below is the
    // work of the finished job.
    app->panel().sidebar().tool_selector()->select_by_user(app->_tr("preview_original"));

    app->panel()._start_denoise();
    // No event loop has turned yet: the start itself sets the status and the buttons, before any
    // work is done.
    EXPECT_EQ(status_of(*app), app->_tr("denoise_preparing"));
    if (app->panel().sidebar().cancel_button() && app->panel().sidebar().remove_button()) {
        EXPECT_TRUE(app->panel().sidebar().cancel_button()->isEnabled());
        EXPECT_FALSE(app->panel().sidebar().remove_button()->isEnabled());
    }
    // Neither a second start nor an open replaces the photo while the job runs.
    app->panel()._start_denoise();
    // The other photo has a different size and pattern, so a replacement could not go unnoticed.
    app->panel()._open_image(write_photo(env.scratch() / "other.png", pattern_photo(10, 10)));
    EXPECT_EQ(app->panel().editor().photo(), photo);

    ASSERT_TRUE(wait_for([&] { return !app->panel().denoise_job().running(); }));
    EXPECT_EQ(status_of(*app), app->_tr("denoise_done"));
    // One level of rounding per channel is allowed on the way through the model and back to 8
    // bits.
    EXPECT_LE(max_channel_difference(app->panel().editor().denoised(), photo), 1);
    EXPECT_TRUE(
        app->panel().editor().result().shares_pixels_with(app->panel().editor().denoised()));  // strength 100
    EXPECT_EQ(app->panel().editor().preview_source().get(), PreviewSource::result);
    EXPECT_EQ(app->panel().sidebar().tool_selector()->selected(), app->_tr("preview_result"));
    // Success leaves the progress at 100, while a cancelled or failed job puts it back to 0.
    EXPECT_EQ(app->panel().denoise_job().progress().value(), 100.0);
    if (app->panel().progress().percent_label()) {
        EXPECT_EQ(app->panel().progress().percent_label()->text().toStdString(),
                  app->_tr("progress_percent", {{"value", "100"}}));
    }
    if (app->panel().sidebar().cancel_button()) {
        EXPECT_FALSE(app->panel().sidebar().cancel_button()->isEnabled());
    }
    EXPECT_EQ(env.dialogs().shown().size(), 0u);
}

// A 16-bit photo is denoised and blended at 16 bits; the preview shows it in 8.
TEST_F(RoadDenoise, ASixteenBitPhotoStaysSixteenBitWhileThePreviewShowsEight) {
    env.install_model(test_models_directory() / "identity_open.onnx");
    std::vector<std::uint16_t> samples;
    for (int i = 0; i < 48 * 32 * 3; ++i) {
        // The values climb in steps of 41 and wrap at 65536: sample 1591 is 65531 and sample 1592
        // is 36. Their low bytes vary, so a detour through 8 bits would change them and break the
        // exact comparisons below.
        samples.push_back(static_cast<std::uint16_t>(i * 41 + 300));
    }
    const Photo photo(48, 32, std::move(samples));
    open_photo(photo);
    run_denoise_job(*app);
    // Exact equality, with no rounding allowed as in the 8-bit test.
    EXPECT_EQ(app->panel().editor().denoised(), photo);
    app->panel().editor().strength().set(50);
    app->panel()._schedule_blend();
    // Scheduling does not blend at once; the result may be read only when no blend is pending.
    ASSERT_TRUE(wait_for([&] { return !app->panel().blend_pending(); }));
    // Both sides of the blend are equal, so half of each gives the photo again: 300 * 0.5 + 300 *
    // 0.5 = 300.
    EXPECT_EQ(app->panel().editor().result(), photo);
    app->panel()._render_canvas();
    ASSERT_NE(app->panel().canvas(), nullptr);
    EXPECT_EQ(app->panel().canvas()->shown_photo().depth(), SampleDepth::eight);
    EXPECT_FALSE(app->panel().canvas()->shown_photo().empty());
    EXPECT_EQ(env.dialogs().shown().size(), 0u);
}

TEST_F(RoadDenoise, StrengthBlendsThePhotoWithTheDenoisedImage) {
    ASSERT_TRUE(fs::exists(demo_model())) << "the demo denoiser is built with lumivane_test_models";
    env.install_model(demo_model());
    const auto photo = pattern_photo(40, 40, 17);
    open_photo(photo);

    // Before any job the slider changes nothing but its label.
    app->panel().editor().strength().set(50);
    app->panel()._schedule_blend();
    ASSERT_TRUE(wait_for([&] { return !app->panel().blend_pending(); }));
    // Without a denoised image the result is the photo itself, sharing its pixels, even at
    // strength 50.
    EXPECT_TRUE(app->panel().editor().result().shares_pixels_with(app->panel().editor().photo()));

    app->panel().editor().strength().set(100);
    run_denoise_job(*app);
    const Photo denoised = app->panel().editor().denoised();
    // If the model changed nothing, every blend would equal the photo and the cases below would
    // prove nothing.
    ASSERT_GT(max_channel_difference(denoised, photo), 0) << "the demo model should change the photo";

    struct Case {
        double strength;
        const Photo* same_as;  // the very image the result must be, or none for a new blend
    };
    // The two ends must hand back an existing image without a copy; 99 and 1 make sure that values
    // right beside them still blend.
    const Case cases[] = {{100, &denoised}, {0, &photo}, {50, nullptr}, {99, nullptr}, {1, nullptr}};
    for (const auto& c : cases) {
        app->panel().editor().strength().set(c.strength);
        app->panel()._schedule_blend();
        app->panel()._schedule_blend();  // a burst blends once, after the last request
        ASSERT_TRUE(wait_for([&] { return !app->panel().blend_pending(); }));
        if (c.same_as != nullptr) {
            // The local photo only marks which image is meant. The editor read its own copy from
            // the file, so sharing has to be tested against the editor's images.
            EXPECT_TRUE(app->panel().editor().result().shares_pixels_with(
                c.same_as == &photo ? app->panel().editor().photo() : app->panel().editor().denoised()))
                << c.strength;
            continue;
        }
        // At strength 50 a photo sample of 100 and a denoised one of 110 should give 105; at
        // strength 1 they give 100.1, which is stored as 100. The tolerance of 1.0 covers that
        // rounding.
        const double amount = c.strength / 100.0;
        const auto result = app->panel().editor().result().pixels();
        const auto a = app->panel().editor().photo().pixels();
        const auto b = denoised.pixels();
        for (std::size_t i = 0; i < result.size(); ++i) {
            ASSERT_NEAR(result[i], a[i] * (1 - amount) + b[i] * amount, 1.0) << c.strength << " at " << i;
        }
    }
}

TEST_F(RoadDenoise, CancelDuringASlowTileEndsAsCancelled) {
    env.install_model(test_models_directory() / "slow_open.onnx");
    open_photo(pattern_photo(256, 192));
    // Stands for the result of an earlier job, with a seed of its own, so the test can tell
    // whether the cancelled job touched it.
    const Photo earlier = pattern_photo(256, 192, 99);
    app->panel().editor().set_denoised(earlier);

    app->panel()._start_denoise();
    // The launch comes 120 ms after the start; the progress has crept by then and the tile runs (a
    // photo large enough that it still runs when the checks are slow, as under ThreadSanitizer).
    ASSERT_TRUE(wait_for([&] { return app->panel().denoise_job().progress().value() >= 1.0; }));
    // Makes sure the cancel hits a running job; after its end there would be nothing left to
    // cancel.
    ASSERT_TRUE(app->panel().denoise_job().running());
    // This only asks for the end: the status and the button change at once, but the job counts as
    // running until its worker has stopped.
    app->panel()._cancel_denoise();
    EXPECT_EQ(status_of(*app), app->_tr("cancelling"));
    if (app->panel().sidebar().cancel_button()) {
        EXPECT_FALSE(app->panel().sidebar().cancel_button()->isEnabled());
    }

    ASSERT_TRUE(wait_for([&] { return !app->panel().denoise_job().running(); }));
    EXPECT_EQ(status_of(*app), app->_tr("cancelled"));
    // The request must be cleared with the job, or the next one would start out cancelled.
    EXPECT_FALSE(app->panel().denoise_job().cancel_requested());
    EXPECT_EQ(app->panel().denoise_job().progress().value(), 0.0);
    // The earlier result is still the very same image, not an equal copy.
    EXPECT_TRUE(app->panel().editor().denoised().shares_pixels_with(earlier));
    EXPECT_EQ(env.dialogs().shown().size(), 0u);
}

TEST_F(RoadDenoise, CancelBeforeTheLaunchStillEndsAsCancelled) {
    env.install_model(test_models_directory() / "identity_open.onnx");
    open_photo(pattern_photo(16, 16));
    app->panel()._start_denoise();
    // No event loop turns between the start and this call, so the delayed launch cannot have
    // happened yet. The job must still come to its end and report it.
    app->panel()._cancel_denoise();
    app->panel()._cancel_denoise();  // a second request changes nothing
    ASSERT_TRUE(wait_for([&] { return !app->panel().denoise_job().running(); }));
    EXPECT_EQ(status_of(*app), app->_tr("cancelled"));

    // The next job starts clean and succeeds.
    run_denoise_job(*app);
    EXPECT_EQ(status_of(*app), app->_tr("denoise_done"));
}

// A photo that does not fit into the memory left gets the memory message before the job starts; the
// editor stays as it was, and the program goes on.
TEST_F(RoadDenoise, APhotoThatCannotFitGetsTheMemoryMessageInsteadOfAJob) {
    env.install_model(test_models_directory() / "identity_open.onnx");
    const auto photo = pattern_photo(48, 32);
    open_photo(photo);
    // Replaces the answer about free memory. 1 << 20 is 1,048,576, too little for the job although
    // the photo has only 4608 samples; the 1 << 40 used further down is enough.
    app->panel().set_memory_probe([] { return std::uint64_t{1} << 20; });

    app->panel()._start_denoise();

    // The refusal comes within the start call itself, so nothing has to be waited for.
    EXPECT_FALSE(app->panel().denoise_job().running());
    ASSERT_EQ(env.dialogs().count(DialogKind::ShowError), 1u);
    EXPECT_EQ(env.dialogs().last().title, app->_tr("processing_failed_title"));
    // Only the beginning is compared, since details may follow the friendly text.
    EXPECT_TRUE(env.dialogs().last().message.starts_with(_vrel_error_texts_for_language("EN").memory))
        << env.dialogs().last().message;
    EXPECT_EQ(status_of(*app), app->_tr("photo_ready"));
    if (app->panel().sidebar().remove_button()) {
        EXPECT_TRUE(app->panel().sidebar().remove_button()->isEnabled());
    }

    // With memory enough, the same photo is denoised.
    app->panel().set_memory_probe([] { return std::uint64_t{1} << 40; });
    run_denoise_job(*app);
    EXPECT_EQ(status_of(*app), app->_tr("denoise_done"));
}

// A few NaN samples in the model's output are kept as the clipping makes them: black.
TEST_F(RoadDenoise, AModelWithAFewNotFiniteSamplesStillSucceeds) {
    env.install_model(test_models_directory() / "nan_specks_fixed_64.onnx");
    const auto photo = pattern_photo(40, 40);
    open_photo(photo);

    run_denoise_job(*app);

    EXPECT_EQ(status_of(*app), app->_tr("denoise_done"));
    EXPECT_EQ(env.dialogs().shown().size(), 0u);
    // A row holds three bytes per pixel, so 7 * 3 is the red sample of column 7, where the model
    // gives NaN. Column 8 beside it keeps the photo's value, so the bad sample does not spread.
    EXPECT_EQ(app->panel().editor().denoised().row(5)[7 * 3], 0);
    EXPECT_EQ(app->panel().editor().denoised().row(5)[8 * 3], photo.row(5)[8 * 3]);
}

// A model with an output of the wrong shape, and models whose output is NaN or infinite in more than
// a tiny share of its samples (everywhere, it would give an all-black or all-white photo): each job
// has failed.
class RoadDenoiseFailure : public RoadDenoise, public ::testing::WithParamInterface<const char*> {};

// The parameter is the file name of a model. Whatever goes wrong in it, the user sees the same
// general text, and the editor and the progress return to where they stood before the job.
TEST_P(RoadDenoiseFailure, FailingModelShowsTheFriendlyTextAndKeepsTheEarlierResult) {
    env.install_model(test_models_directory() / GetParam());
    open_photo(pattern_photo(16, 16));
    const Photo earlier = pattern_photo(16, 16, 5);
    // Gives the failing job something to lose: its pixels must still be the editor's denoised
    // image at the end.
    app->panel().editor().set_denoised(earlier);

    run_denoise_job(*app);

    ASSERT_EQ(env.dialogs().count(DialogKind::ShowError), 1u);
    const auto& dialog = env.dialogs().last();
    EXPECT_EQ(dialog.title, app->_tr("processing_failed_title"));
    EXPECT_TRUE(dialog.message.starts_with(_vrel_error_texts_for_language("EN").generic)) << dialog.message;
    EXPECT_EQ(status_of(*app), app->_tr("photo_ready"));
    EXPECT_EQ(app->panel().denoise_job().progress().value(), 0.0);
    EXPECT_TRUE(app->panel().editor().denoised().shares_pixels_with(earlier));
}

INSTANTIATE_TEST_SUITE_P(Models, RoadDenoiseFailure,
                         ::testing::Values("flat_output_open.onnx", "nan_everywhere_open.onnx",
                                           "plus_infinity_open.onnx", "minus_infinity_open.onnx",
                                           "nan_half_percent_fixed_64.onnx",
                                           "nan_forty_percent_fixed_64.onnx"),
                         [](const auto& param_info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // ending with its dot is cut off: "flat_output_open.onnx" runs as
                             // "flat_output_open".
                             const std::string name = param_info.param;
                             return name.substr(0, name.find(".onnx"));
                         });

TEST_F(RoadDenoise, StatusPostsArriveInOrderAndLateOnesAreDropped) {
    open_photo(pattern_photo(16, 16));
    // Posts from a worker thread, followed by a marker: once the marker has run, so have they.
    auto post_from_worker = [&](const std::vector<std::pair<int, int>>& tiles, int total) {
        // Lives until the wait below has seen it set, so the posted function may hold it by
        // reference.
        std::atomic<bool> marker{false};
        std::thread worker([&] {
            for (const auto& [done, target] : tiles) {
                app->panel().denoise_job().post_status(
                    "denoise_running", target,
                    {{"done", std::to_string(done)}, {"total", std::to_string(total)}});
            }
            // Posted last and from the same thread, so it lines up behind the statuses.
            app->ui().post([&] { marker = true; });
        });
        // This is the UI thread, and it runs no posts while it joins. The statuses are handled
        // only when wait_for turns the event loop, after all of them have been posted.
        worker.join();
        ASSERT_TRUE(wait_for([&] { return marker.load(); }));
    };

    // With no job running a status is dropped.
    app->panel().sidebar().set_status("idle");
    // With a target of 96 a status that slipped through would show in the target as well as in the
    // text.
    post_from_worker({{1, 96}}, 1);
    EXPECT_EQ(status_of(*app), "idle");
    EXPECT_EQ(app->panel().denoise_job().progress().target(), 0.0);

    // During a job the last status wins and the target follows the tiles.
    app->panel().denoise_job().begin({VREL_AI_DIR, VREL_AI_PATH});
    // Three of four tiles are reported. The last post leaves "3" and "4" in the text and 73 as the
    // target, which shows that the posts ran in the order they were made.
    post_from_worker({{1, 28}, {2, 51}, {3, 73}}, 4);
    EXPECT_EQ(status_of(*app), app->_tr("denoise_running", {{"done", "3"}, {"total", "4"}}));
    EXPECT_EQ(app->panel().denoise_job().progress().target(), 73.0);
}

TEST_F(RoadDenoise, PercentLabelRoundsHalvesToEven) {
    // A skip, not a failure: there is nothing to read without the label.
    if (!app->panel().progress().percent_label()) {
        GTEST_SKIP() << "the workspace has no percent label";
    }
    struct Case {
        double value;
        const char* shown;
    };
    // 2.5 and 3.5 are exact in binary and so are true ties. Rounding halves up would show 3 for
    // the first; rounding to even shows 2, and 4 for the second.
    for (const auto& c : {Case{2.5, "2"}, Case{3.5, "4"}, Case{99.6, "100"}, Case{0.0, "0"}}) {
        app->panel().progress()._set_progress_value(c.value);
        EXPECT_EQ(app->panel().progress().percent_label()->text().toStdString(),
                  app->_tr("progress_percent", {{"value", c.shown}}))
            << c.value;
    }
}

TEST_F(RoadDenoise, ProgressOnlyRisesDuringAJob) {
    env.install_model(test_models_directory() / "identity_open.onnx");
    open_photo(pattern_photo(1000, 700));  // several tiles
    std::vector<double> seen;
    app->panel()._start_denoise();
    // The condition doubles as the probe: each time wait_for evaluates it, the current progress is
    // noted. It notes nothing once the job has ended, because the jump to 100 belongs to the end
    // and would exceed the limit checked below.
    ASSERT_TRUE(wait_for([&] {
        if (app->panel().denoise_job().running()) {
            seen.push_back(app->panel().denoise_job().progress().value());
        }
        return !app->panel().denoise_job().running();
    }));
    // An empty list counts as sorted and has no last element, so the checks below need at least
    // one value.
    ASSERT_FALSE(seen.empty());
    // Equal neighbours are allowed: the progress may stand still but must not fall.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.back(), PROGRESS_TARGET_MAX);
    EXPECT_EQ(status_of(*app), app->_tr("denoise_done"));
}

// No model is installed here, so the start itself must refuse and show the dialog, with no job to
// wait for.
TEST_F(RoadDenoise, MissingModelNamesTheModelPath) {
    open_photo(pattern_photo(16, 16));

    app->panel()._start_denoise();

    EXPECT_FALSE(app->panel().denoise_job().running());
    ASSERT_EQ(env.dialogs().count(DialogKind::ShowError), 1u);
    EXPECT_EQ(env.dialogs().last().title, app->_tr("model_missing"));
    // The message has to contain the full path, so the user learns where the model is expected.
    EXPECT_NE(env.dialogs().last().message.find(VREL_AI_PATH.string()), std::string::npos)
        << env.dialogs().last().message;
}

TEST_F(RoadDenoise, NothingHappensWithoutAPhoto) {
    // The model is installed so that the missing photo is the only reason for the start to do
    // nothing.
    env.install_model(test_models_directory() / "identity_open.onnx");
    app->panel()._start_denoise();
    EXPECT_FALSE(app->panel().denoise_job().running());
    EXPECT_EQ(env.dialogs().shown().size(), 0u);
}

}  // namespace
}  // namespace lumivane::testing
