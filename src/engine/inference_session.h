#pragma once
// What the session wrapper needs from an inference runtime: something that creates sessions from a
// model file and runs them. ONNX Runtime implements it (onnx_session_runtime.h); tests use fakes.
// The engine's sources and the batch tool include it; the window's headers stay away from it.

#include <onnxruntime_cxx_api.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/model_input.h"

namespace lumivane {

inline constexpr std::string_view CUDA_PROVIDER = "CUDAExecutionProvider";
inline constexpr std::string_view DIRECTML_PROVIDER = "DmlExecutionProvider";
inline constexpr std::string_view CPU_PROVIDER = "CPUExecutionProvider";

// The session options the program sets; the providers are kept apart so that a CPU-only session
// can be built from the same options.
struct SessionSettings {
    GraphOptimizationLevel graph_optimization_level = ORT_ENABLE_ALL;
    ExecutionMode execution_mode = ORT_SEQUENTIAL;
    std::optional<int> intra_op_threads;  // nullopt leaves the runtime's default
};

struct SessionCreationArguments {
    std::filesystem::path model_path;
    SessionSettings options;
    std::vector<std::string> providers;  // provider names, highest preference first
};

// Input names and tensors of one run, in the same order. The tensors must outlive the run.
struct InputFeeds {
    std::vector<std::string> names;
    std::vector<Ort::Value> values;
};

class InferenceSession {
  public:
    virtual ~InferenceSession() = default;
    virtual std::vector<InputDescription> get_inputs() const = 0;
    // Runs the model; empty output_names asks for every output. Throws on failure.
    virtual std::vector<Ort::Value> run(const std::vector<std::string>& output_names, const InputFeeds& feeds,
                                        const Ort::RunOptions& run_options) = 0;
};

class SessionRuntime {
  public:
    virtual ~SessionRuntime() = default;
    virtual std::vector<std::string> available_providers() const = 0;
    // Throws when the session cannot be created with these providers.
    virtual std::unique_ptr<InferenceSession> create_session(const SessionCreationArguments& arguments) = 0;
};

}  // namespace lumivane
