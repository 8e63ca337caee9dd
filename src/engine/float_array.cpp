/*
 * Turns a model output of whichever numeric type into 32-bit floats, so that later code handles
 * one type only. The shape is kept as reported and the values are copied in their stored order,
 * without any rescaling. Outputs that are not tensors, or whose elements are not handled here, end
 * in an exception.
 */
#include "engine/float_array.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/lumivane_error.h"

namespace lumivane {
namespace {

// The size of `values` sets how many elements are read, so it must already match the tensor, and T
// must be the tensor's real element type.
template <typename T>
void convert(const void* data, std::vector<float>& values) {
    const auto* source = static_cast<const T*>(data);
    std::transform(source, source + values.size(), values.begin(), [](T v) { return static_cast<float>(v); });
}

}  // namespace

std::string python_shape_text(std::span<const std::int64_t> shape) {
    // Python marks a one-element tuple with a trailing comma, which the join below would not
    // write.
    if (shape.size() == 1) {
        return fmt::format("({},)", shape[0]);
    }
    return fmt::format("({})", fmt::join(shape, ", "));
}

FloatArray float_array_from_tensor(const Ort::Value& tensor) {
    if (!tensor.IsTensor()) {
        throw LumivaneError("The AI output is not a tensor.");
    }
    const auto info = tensor.GetTensorTypeAndShapeInfo();
    // The values are sized here because the conversions overwrite elements and never append. A
    // scalar has an empty shape but one element; a zero dimension gives no values.
    FloatArray array{info.GetShape(), std::vector<float>(info.GetElementCount())};
    // This pointer borrows the tensor's memory, while the array owns its copy and may outlive the
    // tensor.
    const void* data = tensor.GetTensorRawData();
    switch (info.GetElementType()) {
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT:
            convert<float>(data, array.values);
            break;
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE:
            convert<double>(data, array.values);
            break;
        // Both 16-bit float formats arrive as wrapped bit patterns, so ToFloat decodes them.
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16: {
            const auto* source = static_cast<const Ort::Float16_t*>(data);
            std::transform(source, source + array.values.size(), array.values.begin(),
                           [](Ort::Float16_t v) { return v.ToFloat(); });
            break;
        }
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_BFLOAT16: {
            const auto* source = static_cast<const Ort::BFloat16_t*>(data);
            std::transform(source, source + array.values.size(), array.values.begin(),
                           [](Ort::BFloat16_t v) { return v.ToFloat(); });
            break;
        }
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8:
            convert<std::uint8_t>(data, array.values);
            break;
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT8:
            convert<std::int8_t>(data, array.values);
            break;
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT16:
            convert<std::uint16_t>(data, array.values);
            break;
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT16:
            convert<std::int16_t>(data, array.values);
            break;
        // From 32-bit integers on, values above 2^24 may be rounded: 16777217 becomes 16777216.
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT32:
            convert<std::uint32_t>(data, array.values);
            break;
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32:
            convert<std::int32_t>(data, array.values);
            break;
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT64:
            convert<std::uint64_t>(data, array.values);
            break;
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64:
            convert<std::int64_t>(data, array.values);
            break;
        // True becomes 1 and false 0.
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_BOOL:
            convert<bool>(data, array.values);
            break;
        default:
            throw LumivaneError("The AI output does not hold numbers.");
    }
    return array;
}

}  // namespace lumivane
