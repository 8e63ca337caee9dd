// The network that ships beside the program serves a user whose model folder offers none: a new
// user with an empty home denoises in the window at once, and a model of the user's own still comes
// first.

#include "road_test_helpers.h"
#include "shell/paths.h"
#include "support/app_fixture.h"

namespace lumivane::testing {
namespace {

namespace fs = std::filesystem;

class RoadShippedNetwork : public ::testing::Test {
  protected:
    RoadShippedNetwork() {
        // A new user: nothing in the home folder, no APPDATA, so the model folder does not exist.
        fs::create_directories(home_.path());
        compute_appdata_paths();
        const fs::path network = bin_directory() / SHIPPED_MODEL_FILE;
        fs::create_directories((RUNTIME_BASE_DIRECTORY / SHIPPED_MODEL_FILE).parent_path());
        fs::copy_file(network, RUNTIME_BASE_DIRECTORY / SHIPPED_MODEL_FILE);
    }

    Photo denoise_in_the_window(const Photo& photo) {
        app_ = env_.open_app();
        app_->panel()._open_image(write_photo(env_.scratch() / "photo.png", photo));
        app_->panel()._start_denoise();
        EXPECT_TRUE(wait_for([&] { return !app_->panel().denoise_job().running(); }));
        EXPECT_EQ(status_of(*app_), app_->_tr("denoise_done"));
        EXPECT_EQ(env_.dialogs().shown().size(), 0u);
        return app_->panel().editor().denoised();
    }

    AppEnvironment env_;
    TemporaryDirectory home_;
    ScopedEnvironment home_variable_{"HOME", home_.path().string()};
    ScopedEnvironment no_appdata_{"APPDATA", std::nullopt};
    std::unique_ptr<ObjectRemoverApp> app_;
};

TEST_F(RoadShippedNetwork, ANewUserDenoisesWithTheShippedNetwork) {
    ASSERT_TRUE(VREL_AI_DIR.string().starts_with(home_.path().string())) << VREL_AI_DIR;
    const Photo photo = pattern_photo(48, 32);

    const Photo denoised = denoise_in_the_window(photo);

    ASSERT_FALSE(denoised.empty());
    EXPECT_GT(max_channel_difference(denoised, photo), 8) << "the network should smooth the pattern";
    EXPECT_FALSE(fs::exists(VREL_AI_DIR)) << "the model folder is never created";
}

TEST_F(RoadShippedNetwork, TheUsersOwnModelComesFirst) {
    env_.install_model(test_models_directory() / "identity_open.onnx");
    const Photo photo = pattern_photo(48, 32);

    EXPECT_LE(max_channel_difference(denoise_in_the_window(photo), photo), 1);
}

}  // namespace
}  // namespace lumivane::testing
