/*
 * Each fake session keeps a reference to the runtime that made it, so the failure switches, the
 * input list and both logs sit in one object that a test sets up beforehand and reads afterwards.
 * Creations and runs are logged first and then throw if their switch is set, so failed attempts
 * are in the logs too. The switches are read at the time of the call, which lets a session be
 * created and its later runs fail. The runtime must outlive its sessions.
 */
#pragma once
// A session runtime for tests: it records every creation and run, and fails on the provider lists
// and at the runs it is told to.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/inference_session.h"

namespace lumivane::testing {

// feeds and run_options are the addresses of the caller's arguments, not copies: they tell whether
// the same object was passed, and may be read through only while it still lives.
struct FakeRunRecord {
    std::vector<std::string> providers;  // of the session that ran
    const InputFeeds* feeds;
    const Ort::RunOptions* run_options;
};

class FakeSessionRuntime : public SessionRuntime {
  public:
    std::vector<std::string> available = {"CUDAExecutionProvider", "CPUExecutionProvider"};
    bool fail_gpu_creation = false;
    bool fail_cpu_creation = false;
    bool fail_gpu_runs = false;
    bool fail_cpu_runs = false;
    std::vector<InputDescription> inputs = {
        {"image", {std::int64_t{1}, std::int64_t{3}, std::string("h"), std::string("w")}}};
    std::vector<SessionCreationArguments> creations;
    std::vector<FakeRunRecord> runs;

    std::vector<std::string> available_providers() const override { return available; }

    std::unique_ptr<InferenceSession> create_session(const SessionCreationArguments& arguments) override {
        creations.push_back(arguments);
        const bool cpu = is_cpu(arguments.providers);
        if (cpu ? fail_cpu_creation : fail_gpu_creation) {
            throw std::runtime_error(cpu ? "cpu creation failed" : "gpu creation failed");
        }
        return std::make_unique<Session>(*this, arguments.providers);
    }

    // Just the one-entry CPU list counts as CPU. CUDA followed by CPU, or an empty list, falls
    // under the GPU switches.
    static bool is_cpu(const std::vector<std::string>& providers) {
        return providers == std::vector<std::string>{"CPUExecutionProvider"};
    }

  private:
    class Session : public InferenceSession {
      public:
        Session(FakeSessionRuntime& runtime, std::vector<std::string> providers)
            : runtime_(runtime), providers_(std::move(providers)) {}
        std::vector<InputDescription> get_inputs() const override { return runtime_.inputs; }
        std::vector<Ort::Value> run(const std::vector<std::string>&, const InputFeeds& feeds,
                                    const Ort::RunOptions& run_options) override {
            runtime_.runs.push_back({providers_, &feeds, &run_options});
            const bool cpu = is_cpu(providers_);
            if (cpu ? runtime_.fail_cpu_runs : runtime_.fail_gpu_runs) {
                throw std::runtime_error(cpu ? "cpu run failed" : "gpu run failed");
            }
            // A successful run has no outputs, so this fake suits tests of which session ran, not
            // of results.
            return {};
        }

      private:
        FakeSessionRuntime& runtime_;
        std::vector<std::string> providers_;
    };
};

}  // namespace lumivane::testing
