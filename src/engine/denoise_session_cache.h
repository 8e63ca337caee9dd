#pragma once
// The denoiser's one session, created on first use and kept for the rest of the program.

#include <functional>
#include <optional>

#include "engine/safe_session.h"

namespace lumivane {

// Providers to ask for: the preferred ones (CUDA, DirectML, CPU) that are available, in that
// order; every available provider when none of them is.
std::vector<std::string> denoise_provider_list(const std::vector<std::string>& available);

// How many cores a denoiser may take: the window leaves one to the interface, the batch tool has the
// machine to itself.
enum class CoreUse { leave_one_free, every_core };

// Intra-op threads for this many logical processors: max(1, min(8, count - 1)) when leaving one
// core free, every processor otherwise; none when the count is unknown (0).
std::optional<int> denoise_intra_op_threads(unsigned logical_processors,
                                            CoreUse cores = CoreUse::leave_one_free);

// ORT_ENABLE_ALL, ORT_SEQUENTIAL and the thread count for this machine.
SessionSettings denoise_session_settings(unsigned logical_processors,
                                         CoreUse cores = CoreUse::leave_one_free);

class DenoiseSessionCache {
  public:
    using ModelPathResolver = std::function<std::filesystem::path()>;

    // With no runtime given (nullptr), ONNX Runtime. The resolver names the model file when the
    // session is created (the owner's choice, e.g. _resolve_denoise_model_path for its location).
    DenoiseSessionCache(SessionRuntime* runtime, ModelPathResolver resolve_model_path,
                        CoreUse cores = CoreUse::leave_one_free);

    // The cached wrapper, created on the first call. A failed creation caches nothing and throws,
    // so the next call tries again. Runs on the worker thread of a job.
    VrelSafeSession& _get_denoise_session();

    bool has_session() const { return session_.has_value(); }

  private:
    SessionRuntime* runtime_;
    ModelPathResolver resolve_model_path_;
    CoreUse cores_;
    std::optional<VrelSafeSession> session_;
};

}  // namespace lumivane
