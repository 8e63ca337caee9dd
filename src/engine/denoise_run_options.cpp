#include "engine/denoise_run_options.h"

#include <onnxruntime_cxx_api.h>

namespace lumivane {

DenoiseRunOptions::DenoiseRunOptions() : options_(std::make_unique<Ort::RunOptions>()) {}

DenoiseRunOptions::~DenoiseRunOptions() = default;

void DenoiseRunOptions::terminate() noexcept {
    try {
        options_->SetTerminate();
    } catch (...) {
        // The runtime reports a refusal as an exception, which must not leave this noexcept call: the
        // cancel on the UI thread goes on without it.
    }
}

}  // namespace lumivane
