/*
 * Creates the denoiser's session on demand and hands out the same one afterwards. The first
 * request picks providers from those the runtime reports, derives the thread count from the
 * machine and the core policy, and resolves the model path only then.
 */
#include "engine/denoise_session_cache.h"

#include <algorithm>
#include <array>
#include <thread>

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
    // 16 processors give min(8, 15) = 8 threads and 4 give 3. A single one would give 0, which the
    // outer max raises to 1.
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
    : runtime_(runtime), resolve_model_path_(std::move(resolve_model_path)), cores_(cores) {}

// The check and the creation take no lock, so calls must not overlap. The returned reference
// points into this cache and must not outlive it.
VrelSafeSession& DenoiseSessionCache::_get_denoise_session() {
    if (session_) {
        return *session_;
    }
    SessionRuntime& runtime = runtime_ != nullptr ? *runtime_ : onnx_session_runtime();
    const std::vector<std::string> providers = denoise_provider_list(runtime.available_providers());
    const SessionSettings settings = denoise_session_settings(std::thread::hardware_concurrency(), cores_);
    // The member is filled only after the session has been made, so an exception from the resolver
    // or the creation leaves it empty.
    session_.emplace(_vrel_make_session(runtime, resolve_model_path_(), settings, providers));
    return *session_;
}

}  // namespace lumivane
