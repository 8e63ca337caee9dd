#pragma once
// Loads ONNX Runtime from the build's bin folder; a fixture member of this type must come before
// any member that calls the runtime (Ort::RunOptions, Ort::Value).

#include <stdexcept>

#include "engine/onnx_runtime_loader.h"
#include "support/test_support.h"

namespace lumivane::testing {

struct RuntimeLoaded {
    RuntimeLoaded() {
        if (!load_onnx_runtime(bin_directory())) {
            throw std::runtime_error("ONNX Runtime is missing from " + bin_directory().string());
        }
    }
};

}  // namespace lumivane::testing
