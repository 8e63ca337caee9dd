/*
 * Checks how a denoise session is chosen, created and kept alive when the GPU path fails. Most
 * tests go through a fake runtime whose flags make creations or runs fail and whose logs show
 * which providers each attempt used. A session starts on the preferred providers, moves to the CPU
 * after a failed creation or run, and then stays there. The cache tests add lazy creation on top,
 * and the last cache tests use the real runtime in place of the fake.
 */
#include "engine/safe_session.h"

#include <gtest/gtest.h>

#include "engine/denoise_session_cache.h"
#include "engine/fake_session_runtime.h"
#include "engine/onnx_runtime_loader.h"
#include "engine/onnx_session_runtime.h"
#include "engine/runtime_for_tests.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

using testing::FakeSessionRuntime;
using Providers = std::vector<std::string>;

const Providers GPU_FIRST = {"CUDAExecutionProvider", "CPUExecutionProvider"};
const Providers CPU_ONLY = {"CPUExecutionProvider"};

class SafeSessionTest : public ::testing::Test {
  protected:
    // The session works on the fixture's own runtime_, so flags set after this call still act on
    // its later runs and on its switch to the CPU. Four processors give it three threads.
    VrelSafeSession make(const Providers& providers) {
        return _vrel_make_session(runtime_, "model.onnx", denoise_session_settings(4), providers);
    }

    // Members are built in declaration order, so the library is loaded before run_options_ is
    // constructed and is still in place when the members are destroyed in reverse.
    testing::RuntimeLoaded runtime_loaded_;
    FakeSessionRuntime runtime_;
    InputFeeds feeds_;
    Ort::RunOptions run_options_;
};

// CUDA comes before DirectML and DirectML before the CPU, whatever order the runtime reports.
// TensorRT is dropped when a preferred provider is there, but a list with no preferred provider at
// all comes back unchanged.
TEST(ProviderList, KeepsThePreferredAvailableProvidersInPreferenceOrder) {
    const struct {
        Providers available;
        Providers expected;
    } cases[] = {
        {{"CPUExecutionProvider", "CUDAExecutionProvider"},
         {"CUDAExecutionProvider", "CPUExecutionProvider"}},
        {{"TensorrtExecutionProvider", "CUDAExecutionProvider", "CPUExecutionProvider"},
         {"CUDAExecutionProvider", "CPUExecutionProvider"}},
        {{"DmlExecutionProvider"}, {"DmlExecutionProvider"}},
        {{"CPUExecutionProvider"}, {"CPUExecutionProvider"}},
        {{"CPUExecutionProvider", "DmlExecutionProvider", "CUDAExecutionProvider"},
         {"CUDAExecutionProvider", "DmlExecutionProvider", "CPUExecutionProvider"}},
        {{"XnnpackExecutionProvider", "OpenVINOExecutionProvider"},
         {"XnnpackExecutionProvider", "OpenVINOExecutionProvider"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(denoise_provider_list(c.available), c.expected);
    }
}

// A count of 0 gives no thread number at all. One processor still gives 1 thread, not 0; 9 gives
// 8, and 64 is held at 8 as well.
TEST(SessionSettingsTest, UsesOneThreadLessThanTheProcessorsButAtMostEight) {
    const struct {
        unsigned processors;
        std::optional<int> threads;
    } cases[] = {{0, std::nullopt}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {9, 8}, {64, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(denoise_intra_op_threads(c.processors), c.threads) << c.processors << " processors";
    }
    const SessionSettings settings = denoise_session_settings(4);
    EXPECT_EQ(settings.intra_op_threads, 3);
    EXPECT_EQ(settings.graph_optimization_level, ORT_ENABLE_ALL);
    EXPECT_EQ(settings.execution_mode, ORT_SEQUENTIAL);
}

// With every_core nothing is held back and the limit of eight is gone: 2 processors give 2 threads
// and 64 give 64. A count of 0 still gives no number.
TEST(SessionSettingsTest, TheBatchToolTakesEveryProcessor) {
    const struct {
        unsigned processors;
        std::optional<int> threads;
    } cases[] = {{0, std::nullopt}, {1, 1}, {2, 2}, {64, 64}};
    for (const auto& c : cases) {
        EXPECT_EQ(denoise_intra_op_threads(c.processors, CoreUse::every_core), c.threads)
            << c.processors << " processors";
    }
    EXPECT_EQ(denoise_session_settings(2, CoreUse::every_core).intra_op_threads, 2);
}

TEST_F(SafeSessionTest, StartsOnThePreferredProviders) {
    VrelSafeSession session = make(GPU_FIRST);
    EXPECT_FALSE(session.on_cpu());
    // The assertion ends the test here if the log is empty, so the index below stays in range.
    ASSERT_EQ(runtime_.creations.size(), 1U);
    EXPECT_EQ(runtime_.creations[0].providers, GPU_FIRST);
    EXPECT_EQ(runtime_.creations[0].model_path, "model.onnx");
}

TEST_F(SafeSessionTest, OnlyTheCpuProviderMeansOnCpuFromTheStart) {
    EXPECT_TRUE(make(CPU_ONLY).on_cpu());
    // The answer depends on what the list holds, not on its length: a repeated CPU entry still
    // counts as CPU only, while an empty list does not.
    EXPECT_TRUE(make({"CPUExecutionProvider", "CPUExecutionProvider"}).on_cpu());
    EXPECT_FALSE(make({}).on_cpu());
}

TEST_F(SafeSessionTest, FailedGpuCreationEndsOnTheCpuWithTheSameModelAndOptions) {
    runtime_.fail_gpu_creation = true;
    VrelSafeSession session = make(GPU_FIRST);
    EXPECT_TRUE(session.on_cpu());
    // The fake logs failed attempts too: entry 0 is the GPU creation that failed, entry 1 the CPU
    // one that replaced it.
    ASSERT_EQ(runtime_.creations.size(), 2U);
    EXPECT_EQ(runtime_.creations[1].providers, CPU_ONLY);
    EXPECT_EQ(runtime_.creations[1].model_path, runtime_.creations[0].model_path);
    EXPECT_EQ(runtime_.creations[1].options.intra_op_threads, runtime_.creations[0].options.intra_op_threads);
    // The arguments describe the session in use, not the one first asked for.
    EXPECT_EQ(session.creation_arguments().providers, CPU_ONLY);

    // No later run goes back to the GPU.
    session.run({}, feeds_, run_options_);
    session.run({}, feeds_, run_options_);
    ASSERT_EQ(runtime_.runs.size(), 2U);
    EXPECT_EQ(runtime_.runs[0].providers, CPU_ONLY);
    EXPECT_EQ(runtime_.runs[1].providers, CPU_ONLY);
}

TEST_F(SafeSessionTest, CreationFailsWithTheCpuErrorWhenBothPathsFail) {
    runtime_.fail_gpu_creation = true;
    runtime_.fail_cpu_creation = true;
    try {
        make(GPU_FIRST);
        FAIL() << "no failure";
    } catch (const std::runtime_error& error) {
        // The CPU error replaces the GPU one; the caller sees only the last failure.
        EXPECT_STREQ(error.what(), "cpu creation failed");
    }
}

TEST_F(SafeSessionTest, CpuOnlyCreationFailureIsFinal) {
    runtime_.fail_cpu_creation = true;
    EXPECT_THROW(make(CPU_ONLY), std::runtime_error);
    // One logged creation shows that a CPU failure is not tried a second time.
    EXPECT_EQ(runtime_.creations.size(), 1U);
}

TEST_F(SafeSessionTest, AFailedGpuRunIsRepeatedOnTheCpuWithTheSameFeedsAndRunOptions) {
    runtime_.fail_gpu_runs = true;
    VrelSafeSession session = make(GPU_FIRST);
    // This single call makes two runs: the GPU run fails, a CPU session is created, and the same
    // request is run again there.
    session.run({}, feeds_, run_options_);
    EXPECT_TRUE(session.on_cpu());
    ASSERT_EQ(runtime_.runs.size(), 2U);
    EXPECT_EQ(runtime_.runs[0].providers, GPU_FIRST);
    EXPECT_EQ(runtime_.runs[1].providers, CPU_ONLY);
    // The addresses are compared, so the repeat must receive the caller's own objects and not
    // copies of them.
    EXPECT_EQ(runtime_.runs[1].feeds, &feeds_);
    EXPECT_EQ(runtime_.runs[1].run_options, &run_options_);

    // The next run goes straight to the CPU: the log grows from 2 runs to 3, and creations stay at
    // 2 because the CPU session is reused.
    session.run({}, feeds_, run_options_);
    ASSERT_EQ(runtime_.runs.size(), 3U);
    EXPECT_EQ(runtime_.runs[2].providers, CPU_ONLY);
    EXPECT_EQ(runtime_.creations.size(), 2U);
}

TEST_F(SafeSessionTest, TheRepeatedRunsFailureIsTheOutcome) {
    runtime_.fail_gpu_runs = true;
    runtime_.fail_cpu_runs = true;
    VrelSafeSession session = make(GPU_FIRST);
    try {
        session.run({}, feeds_, run_options_);
        FAIL() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "cpu run failed");
    }
    // The switch happened before the repeat failed, and that failure does not undo it.
    EXPECT_TRUE(session.on_cpu());
}

TEST_F(SafeSessionTest, AFailedSwitchKeepsTheGpuSessionForTheNextRun) {
    runtime_.fail_gpu_runs = true;
    VrelSafeSession session = make(GPU_FIRST);
    // Set only after the GPU session exists, so that it is the later switch that fails and not the
    // start.
    runtime_.fail_cpu_creation = true;
    try {
        session.run({}, feeds_, run_options_);
        FAIL() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "cpu creation failed");
    }
    // The GPU session may be given up only once a CPU session has been created; otherwise the
    // object would be left with nothing to run on.
    EXPECT_FALSE(session.on_cpu());
    EXPECT_EQ(session.creation_arguments().providers, GPU_FIRST);

    runtime_.fail_cpu_creation = false;
    // Emptied so that the count below covers the second call alone: one more GPU attempt, then the
    // CPU run that now succeeds.
    runtime_.runs.clear();
    session.run({}, feeds_, run_options_);
    ASSERT_EQ(runtime_.runs.size(), 2U);
    EXPECT_EQ(runtime_.runs[0].providers, GPU_FIRST);
    EXPECT_TRUE(session.on_cpu());
}

TEST_F(SafeSessionTest, ARunFailureOnTheCpuIsFinal) {
    runtime_.fail_cpu_runs = true;
    VrelSafeSession session = make(CPU_ONLY);
    EXPECT_THROW(session.run({}, feeds_, run_options_), std::runtime_error);
    EXPECT_EQ(runtime_.runs.size(), 1U);
    EXPECT_EQ(runtime_.creations.size(), 1U);
}

TEST_F(SafeSessionTest, TheCacheCreatesOnceAndRetriesAfterAFailure) {
    runtime_.available = {"CPUExecutionProvider", "DmlExecutionProvider"};
    runtime_.fail_cpu_creation = true;
    runtime_.fail_gpu_creation = true;
    int resolutions = 0;
    DenoiseSessionCache cache(&runtime_, [&] {
        // Counts how often the cache asks for a model path: once for the failed creation, once for
        // the successful one, and not at all for the second fetch, which makes 2.
        ++resolutions;
        return std::filesystem::path("chosen.onnx");
    });
    EXPECT_THROW(cache._get_denoise_session(), std::runtime_error);
    EXPECT_FALSE(cache.has_session());

    runtime_.fail_gpu_creation = false;
    VrelSafeSession& first = cache._get_denoise_session();
    VrelSafeSession& second = cache._get_denoise_session();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(resolutions, 2);
    EXPECT_EQ(first.creation_arguments().model_path, "chosen.onnx");
    EXPECT_EQ(first.creation_arguments().providers,
              (Providers{"DmlExecutionProvider", "CPUExecutionProvider"}));
    EXPECT_EQ(first.creation_arguments().options.graph_optimization_level, ORT_ENABLE_ALL);
}

// The runtime library in use lists CUDA (and TensorRT) without shipping their provider libraries:
// the session must still come up, on the CPU, without a word on stderr.
TEST_F(SafeSessionTest, UnusableGpuProvidersOfTheRealRuntimeEndSilentlyOnTheCpu) {
    const Providers available = onnx_session_runtime().available_providers();
    const Providers providers = denoise_provider_list(available);
    ::testing::internal::CaptureStderr();
    // With nullptr the cache works on the real runtime. Building it creates no session yet; that
    // happens in the fetch below, inside the stderr capture.
    DenoiseSessionCache cache(nullptr, [] { return testing::test_models_directory() / "probe_open.onnx"; });
    VrelSafeSession& session = cache._get_denoise_session();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(session.on_cpu());
    // On a machine that offers nothing but the CPU there was no list to fall back from; otherwise
    // the arguments must show that the fallback took place.
    if (providers != CPU_ONLY) {
        EXPECT_EQ(session.creation_arguments().providers, CPU_ONLY);
    }
    ASSERT_EQ(session.get_inputs().size(), 1U);
    EXPECT_EQ(session.get_inputs()[0].name, "image");
}

TEST_F(SafeSessionTest, AMissingModelFileFailsCreation) {
    DenoiseSessionCache cache(nullptr,
                              [] { return testing::test_models_directory() / "no-such-model.onnx"; });
    ::testing::internal::CaptureStderr();
    // The runtime's own exception type reaches the caller unchanged, even after a CPU retry.
    EXPECT_THROW(cache._get_denoise_session(), Ort::Exception);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(cache.has_session());
}

TEST(OnnxRuntimeLoader, ReportsTheRuntimeAvailable) {
    // Each fixture object loads the library too, so a repeated call in the same process must go on
    // returning true.
    EXPECT_TRUE(load_onnx_runtime(testing::bin_directory()));
    EXPECT_TRUE(denoising_runtime_available());
}

}  // namespace
}  // namespace lumivane
