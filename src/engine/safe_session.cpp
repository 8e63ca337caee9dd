/*
 * Keeps a session usable when its GPU providers fail, by rebuilding it on the CPU and repeating a
 * failed run. on_cpu_ records that no fallback is left: once it is true, errors go straight to the
 * caller, and nothing sets it back.
 */
#include "engine/safe_session.h"

#include <algorithm>

namespace lumivane {
namespace {

// An empty list does not count as CPU-only, so a failure with it still leads to one explicit CPU
// attempt.
bool only_cpu(const std::vector<std::string>& providers) {
    return !providers.empty() &&
           std::ranges::all_of(providers, [](const std::string& p) { return p == CPU_PROVIDER; });
}

}  // namespace

VrelSafeSession::VrelSafeSession(SessionRuntime& runtime, SessionCreationArguments arguments)
    : runtime_(&runtime), arguments_(std::move(arguments)), on_cpu_(only_cpu(arguments_.providers)) {
    try {
        session_ = runtime_->create_session(arguments_);
    } catch (const std::exception&) {
        if (on_cpu_) {
            throw;
        }
        _switch_to_cpu();
    }
}

void VrelSafeSession::_switch_to_cpu() {
    SessionCreationArguments cpu_arguments = arguments_;
    cpu_arguments.providers = {std::string(CPU_PROVIDER)};
    // Creation may throw, so it comes before any member changes. The old session is released only
    // by the assignment that follows, and until then both exist.
    std::unique_ptr<InferenceSession> cpu_session = runtime_->create_session(cpu_arguments);
    session_ = std::move(cpu_session);
    arguments_ = std::move(cpu_arguments);
    on_cpu_ = true;
}

std::vector<Ort::Value> VrelSafeSession::run(const std::vector<std::string>& output_names,
                                             const InputFeeds& feeds, const Ort::RunOptions& run_options) {
    try {
        return session_->run(output_names, feeds, run_options);
    } catch (const std::exception&) {
        if (on_cpu_) {
            throw;
        }
    }
    _switch_to_cpu();
    // Feeds are only read by a run, so the same ones serve again; an error here reaches the
    // caller.
    return session_->run(output_names, feeds, run_options);
}

VrelSafeSession _vrel_make_session(SessionRuntime& runtime, const std::filesystem::path& model_path,
                                   const SessionSettings& options,
                                   const std::vector<std::string>& providers) {
    return VrelSafeSession(runtime, SessionCreationArguments{model_path, options, providers});
}

}  // namespace lumivane
