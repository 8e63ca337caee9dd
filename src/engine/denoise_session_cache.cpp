#include "engine/denoise_session_cache.h"

#include <algorithm>
#include <array>
#include <thread>

#include "engine/model_choice.h"
#include "engine/onnx_session_runtime.h"

namespace lumivane {
namespace {

constexpr std::array PROVIDER_PREFERENCE = {CUDA_PROVIDER, DIRECTML_PROVIDER, CPU_PROVIDER};
constexpr unsigned MAX_INTRA_OP_THREADS = 8;

}  // namespace

std::vector<std::string> denoise_provider_list(const std::vector<std::string>& available) {
    std::vector<std::string> providers;
    for (std::string_view preferred : PROVIDER_PREFERENCE) {
        if (std::ranges::find(available, preferred) != available.end()) {
            providers.emplace_back(preferred);
        }
    }
    return providers.empty() ? available : providers;
}

std::optional<int> denoise_intra_op_threads(unsigned logical_processors, CoreUse cores) {
    if (logical_processors == 0) {
        return std::nullopt;
    }
    if (cores == CoreUse::every_core) {
        return static_cast<int>(logical_processors);
    }
    return static_cast<int>(std::max(1U, std::min(MAX_INTRA_OP_THREADS, logical_processors - 1)));
}

SessionSettings denoise_session_settings(unsigned logical_processors, CoreUse cores) {
    SessionSettings settings;
    settings.graph_optimization_level = ORT_ENABLE_ALL;
    settings.execution_mode = ORT_SEQUENTIAL;
    settings.intra_op_threads = denoise_intra_op_threads(logical_processors, cores);
    return settings;
}

DenoiseSessionCache::DenoiseSessionCache(SessionRuntime* runtime, ModelPathResolver resolve_model_path,
                                         CoreUse cores)
    : _runtime(runtime), _resolve_model_path(std::move(resolve_model_path)), cores_(cores) {
    if (!_resolve_model_path) {
        _resolve_model_path = _resolve_denoise_model_path;
    }
}

VrelSafeSession& DenoiseSessionCache::_get_denoise_session() {
    if (_session) {
        return *_session;
    }
    SessionRuntime& runtime = _runtime != nullptr ? *_runtime : onnx_session_runtime();
    const std::vector<std::string> providers = denoise_provider_list(runtime.available_providers());
    const SessionSettings settings = denoise_session_settings(std::thread::hardware_concurrency(), cores_);
    _session.emplace(_vrel_make_session(runtime, _resolve_model_path(), settings, providers));
    return *_session;
}

}  // namespace lumivane
