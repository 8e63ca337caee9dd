// The Windows runtime offers DirectML; where DirectML cannot start (no Direct3D 12 device, as under
// Wine), the session must end on the CPU without a word.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/denoise_session_cache.h"
#include "engine/onnx_session_runtime.h"
#include "engine/runtime_for_tests.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

using Providers = std::vector<std::string>;

class DirectMlFallbackTest : public ::testing::Test {
  protected:
    testing::RuntimeLoaded runtime_loaded_;
    std::filesystem::path model_ = testing::test_models_directory() / "probe_open.onnx";
};

TEST_F(DirectMlFallbackTest, TheRuntimeOffersDirectMlFirstAndTheCpuLast) {
    const Providers available = onnx_session_runtime().available_providers();
    EXPECT_NE(std::find(available.begin(), available.end(), DIRECTML_PROVIDER), available.end());
    // The list handed to the denoiser must hold exactly these two entries in this order, whatever
    // else the runtime reports as available.
    EXPECT_EQ(denoise_provider_list(available),
              (Providers{std::string(DIRECTML_PROVIDER), std::string(CPU_PROVIDER)}));
}

TEST_F(DirectMlFallbackTest, TheDirectMlAttemptFailsAndTheSessionEndsOnTheCpuSilently) {
    const SessionCreationArguments with_directml{
        model_, denoise_session_settings(4), {std::string(DIRECTML_PROVIDER), std::string(CPU_PROVIDER)}};
    // Proves first that a session with this very provider list fails here, so the CPU session
    // below comes from a fallback.
    EXPECT_THROW(onnx_session_runtime().create_session(with_directml), Ort::Exception);

    ::testing::internal::CaptureStderr();
    // The capture has to begin before the cache is built and end after the session is fetched, so
    // that output of either step on stderr is noticed.
    DenoiseSessionCache cache(nullptr, [&] { return model_; });
    VrelSafeSession& session = cache._get_denoise_session();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(session.on_cpu());
    // The session must carry the arguments that worked, with DirectML gone from the list.
    EXPECT_EQ(session.creation_arguments().providers, Providers{std::string(CPU_PROVIDER)});
    // Stops the test here if the count is wrong, before element 0 is read.
    ASSERT_EQ(session.get_inputs().size(), 1U);
    EXPECT_EQ(session.get_inputs()[0].name, "image");
}

}  // namespace
}  // namespace lumivane
