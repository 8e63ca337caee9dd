#pragma once
// The inference session wrapper: GPU providers first, and a one-way switch to the CPU when the GPU
// path fails at creation or at a run. Used by one worker thread at a time.

#include <memory>
#include <string>
#include <vector>

#include "engine/inference_session.h"

namespace lumivane {

class VrelSafeSession {
  public:
    // Creates the session; when that fails on GPU providers, creates it on the CPU instead. Throws
    // the CPU attempt's error when that fails too (or the first error when only the CPU was asked).
    VrelSafeSession(SessionRuntime& runtime, SessionCreationArguments arguments);

    // Runs the current session. After a failure on GPU providers it switches to the CPU and runs
    // once more with the same feeds and run options; that second outcome is the call's outcome.
    std::vector<Ort::Value> run(const std::vector<std::string>& output_names, const InputFeeds& feeds,
                                const Ort::RunOptions& run_options);

    // Replaces the session by a CPU-only one; on failure throws and leaves the wrapper unchanged.
    void _switch_to_cpu();

    std::vector<InputDescription> get_inputs() const { return session_->get_inputs(); }

    bool on_cpu() const { return on_cpu_; }
    const SessionCreationArguments& creation_arguments() const { return arguments_; }

  private:
    SessionRuntime* runtime_;
    SessionCreationArguments arguments_;
    std::unique_ptr<InferenceSession> session_;
    bool on_cpu_;
};

// The one way the program builds sessions.
VrelSafeSession _vrel_make_session(SessionRuntime& runtime, const std::filesystem::path& model_path,
                                   const SessionSettings& options, const std::vector<std::string>& providers);

}  // namespace lumivane
