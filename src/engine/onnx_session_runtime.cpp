/*
 * Translates between the program's session interface and ONNX Runtime's C++ API. A creation
 * request becomes Ort::SessionOptions, and a session is built from these on one environment shared
 * by the whole process. The session then describes its inputs in the program's own types and runs
 * feeds by handing the runtime arrays of borrowed name pointers. Apart from the switch for usage
 * events, runtime errors pass through as exceptions, so a caller can react to a failed creation or
 * run.
 */
#include "engine/onnx_session_runtime.h"

#include <unordered_map>

namespace lumivane {
namespace {

// ONNX Runtime reports through its logger; failures still arrive as exceptions, so the log goes nowhere.
void drop_log_message(void*, OrtLoggingLevel, const char*, const char*, const char*, const char*) {}

Ort::Env& onnx_environment() {
    // Built at the first call, not at program start: a namespace-level object would call the Ort::
    // API before the loader has initialised it. Later calls share the same environment.
    static Ort::Env environment = [] {
        Ort::Env created(ORT_LOGGING_LEVEL_FATAL, "lumivane", drop_log_message, nullptr);
        // The runtime's usage events (on Windows through the system's event tracing) stay off; the
        // loader has told the library's own client already.
        try {
            created.DisableTelemetryEvents();
        } catch (const Ort::Exception&) {
            // A runtime without the switch throws here; it sends nothing to switch off.
        }
        return created;
    }();
    return environment;
}

// Generic providers are appended by their short name, so "XyzExecutionProvider" gives "Xyz"; a
// name without the suffix passes unchanged.
std::string short_provider_name(const std::string& provider) {
    constexpr std::string_view suffix = "ExecutionProvider";
    if (provider.ends_with(suffix)) {
        return provider.substr(0, provider.size() - suffix.size());
    }
    return provider;
}

std::vector<ShapeEntry> shape_of(const Ort::TypeInfo& type_info) {
    std::vector<ShapeEntry> shape;
    // An input that is not a tensor gets an empty shape, which denoise_tile_layout treats as
    // having no fixed size and answers with its default tile.
    if (type_info.GetONNXType() != ONNX_TYPE_TENSOR) {
        return shape;
    }
    const auto tensor_info = type_info.GetTensorTypeAndShapeInfo();
    const std::vector<std::int64_t> sizes = tensor_info.GetShape();
    std::vector<const char*> names(sizes.size(), nullptr);
    // The runtime fills in pointers that belong to tensor_info, so the loop copies each name into
    // a string while tensor_info still lives.
    tensor_info.GetSymbolicDimensions(names.data(), names.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // The name is tested before the size because a symbolic dimension reports -1 as its size.
        // Sizes 1, 3, -1, -1 with a name "h" on the third only give 1, 3, "h" and unknown.
        if (names[i] != nullptr && names[i][0] != '\0') {
            shape.emplace_back(std::string(names[i]));
        } else if (sizes[i] >= 0) {
            shape.emplace_back(sizes[i]);
        } else {
            shape.emplace_back(std::monostate{});
        }
    }
    return shape;
}

class OnnxInferenceSession final : public InferenceSession {
  public:
    explicit OnnxInferenceSession(const SessionCreationArguments& arguments)
        : session_(onnx_environment(), arguments.model_path.c_str(), make_ort_session_options(arguments)) {
        Ort::AllocatorWithDefaultOptions allocator;
        for (std::size_t i = 0; i < session_.GetOutputCount(); ++i) {
            // The runtime allocates each name and the temporary frees it at the end of the
            // statement; the string made here is the copy that run can point to later.
            output_names_.emplace_back(session_.GetOutputNameAllocated(i, allocator).get());
        }
    }

    std::vector<InputDescription> get_inputs() const override {
        Ort::AllocatorWithDefaultOptions allocator;
        std::vector<InputDescription> inputs;
        for (std::size_t i = 0; i < session_.GetInputCount(); ++i) {
            inputs.push_back(
                {session_.GetInputNameAllocated(i, allocator).get(), shape_of(session_.GetInputTypeInfo(i))});
        }
        return inputs;
    }

    std::vector<Ort::Value> run(const std::vector<std::string>& output_names, const InputFeeds& feeds,
                                const Ort::RunOptions& run_options) override {
        // An empty request means every output in the model's order, so the tiler can pass {} and
        // take the first one.
        const std::vector<std::string>& wanted = output_names.empty() ? output_names_ : output_names;
        // Both pointer arrays borrow from strings owned by feeds and wanted, which outlive the
        // call. The input count comes from feeds.values, so feeds.names must hold a name for each
        // value, in the same order.
        std::vector<const char*> input_pointers;
        for (const auto& name : feeds.names) {
            input_pointers.push_back(name.c_str());
        }
        std::vector<const char*> output_pointers;
        for (const auto& name : wanted) {
            output_pointers.push_back(name.c_str());
        }
        return session_.Run(run_options, input_pointers.data(), feeds.values.data(), feeds.values.size(),
                            output_pointers.data(), output_pointers.size());
    }

  private:
    Ort::Session session_;
    std::vector<std::string> output_names_;
};

class OnnxSessionRuntime final : public SessionRuntime {
  public:
    std::vector<std::string> available_providers() const override { return Ort::GetAvailableProviders(); }

    std::unique_ptr<InferenceSession> create_session(const SessionCreationArguments& arguments) override {
        return std::make_unique<OnnxInferenceSession>(arguments);
    }
};

}  // namespace

Ort::SessionOptions make_ort_session_options(const SessionCreationArguments& arguments) {
    Ort::SessionOptions options;
    options.SetGraphOptimizationLevel(arguments.options.graph_optimization_level);
    options.SetExecutionMode(arguments.options.execution_mode);
    // When no thread count is given, the runtime keeps its own default.
    if (arguments.options.intra_op_threads) {
        options.SetIntraOpNumThreads(*arguments.options.intra_op_threads);
    }
    // The order of appending is the order of preference: the runtime offers each part of the model
    // to earlier providers first.
    for (const auto& provider : arguments.providers) {
        if (provider == CPU_PROVIDER) {
            continue;  // always present, and last in every session
        }
        if (provider == CUDA_PROVIDER) {
            options.AppendExecutionProvider_CUDA(OrtCUDAProviderOptions{});
        } else if (provider == DIRECTML_PROVIDER) {
            options.AppendExecutionProvider("DML", {});
        } else {
            options.AppendExecutionProvider(short_provider_name(provider), {});
        }
    }
    return options;
}

SessionRuntime& onnx_session_runtime() {
    static OnnxSessionRuntime runtime;
    return runtime;
}

}  // namespace lumivane
