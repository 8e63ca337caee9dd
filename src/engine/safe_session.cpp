#include "engine/safe_session.h"

#include <algorithm>

namespace lumivane {
namespace {

bool only_cpu(const std::vector<std::string>& providers) {
    return !providers.empty() &&
           std::ranges::all_of(providers, [](const std::string& p) { return p == CPU_PROVIDER; });
}

}  // namespace

VrelSafeSession::VrelSafeSession(SessionRuntime& runtime, SessionCreationArguments arguments)
    : _runtime(&runtime), _arguments(std::move(arguments)), _on_cpu(only_cpu(_arguments.providers)) {
    try {
        _session = _runtime->create_session(_arguments);
    } catch (const std::exception&) {
        if (_on_cpu) {
            throw;
        }
        _switch_to_cpu();
    }
}

void VrelSafeSession::_switch_to_cpu() {
    SessionCreationArguments cpu_arguments = _arguments;
    cpu_arguments.providers = {std::string(CPU_PROVIDER)};
    std::unique_ptr<InferenceSession> cpu_session = _runtime->create_session(cpu_arguments);
    _session = std::move(cpu_session);
    _arguments = std::move(cpu_arguments);
    _on_cpu = true;
}

std::vector<Ort::Value> VrelSafeSession::run(const std::vector<std::string>& output_names,
                                             const InputFeeds& feeds, const Ort::RunOptions& run_options) {
    try {
        return _session->run(output_names, feeds, run_options);
    } catch (const std::exception&) {
        if (_on_cpu) {
            throw;
        }
    }
    _switch_to_cpu();
    return _session->run(output_names, feeds, run_options);
}

VrelSafeSession _vrel_make_session(SessionRuntime& runtime, const std::filesystem::path& model_path,
                                   const SessionSettings& options,
                                   const std::vector<std::string>& providers) {
    return VrelSafeSession(runtime, SessionCreationArguments{model_path, options, providers});
}

}  // namespace lumivane
