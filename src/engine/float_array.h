#pragma once
// A dense row-major 32-bit float array with its shape: the engine's view of one model output.

#include <onnxruntime_cxx_api.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumivane {

struct FloatArray {
    std::vector<std::int64_t> shape;
    std::vector<float> values;
};

// Sizes written as a Python tuple: "()", "(3,)", "(2, 5)".
std::string python_shape_text(std::span<const std::int64_t> shape);

// Copies a tensor output, of any numeric element type, into 32-bit floats.
FloatArray float_array_from_tensor(const Ort::Value& tensor);

}  // namespace lumivane
