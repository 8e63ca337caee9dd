"""FLOPs of an ONNX image model's convolutions, and a convolution-heavy model to set them against.

The FLOP rate of a network through ONNX Runtime is only meaningful beside what the same runtime reaches
on this machine with the work it does best: plain 3 × 3 convolutions of 64 channels at full size.
Uses Debian's python3-onnx and python3-numpy.
"""

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

REFERENCE_CHANNELS = 64
REFERENCE_LAYERS = 8


def flops_per_pixel(path):
    """Multiply-adds times two of the model's Conv and ConvTranspose nodes, per input pixel.

    Each tensor's size is followed as a scale of the photo's through the graph (a strided convolution
    divides it, a transposed one multiplies it, any other node keeps its first scaled input's), so the
    count holds for any photo size that needs no padding: open-sized models leave shape inference
    nothing to go on."""
    model = onnx.load(path)
    weights = {initializer.name: list(initializer.dims) for initializer in model.graph.initializer}
    scales = {model.graph.input[0].name: 1.0}
    total = 0.0
    for node in model.graph.node:
        scale = next((scales[name] for name in node.input if name in scales), None)
        if scale is None:
            continue  # shape arithmetic, not image data
        if node.op_type in ("Conv", "ConvTranspose"):
            weight = weights.get(node.input[1])
            if weight is None:
                raise SystemExit(f"{path}: the weights of {node.name} are not an initializer")
            strides = next((list(attribute.ints) for attribute in node.attribute if attribute.name == "strides"), [1, 1])
            kernel = int(np.prod(weight[2:]))
            # The weight's second axis holds the channels of one group in both layouts.
            if node.op_type == "Conv":  # out × in/group × kH × kW, counted per output sample
                scale /= strides[0] * strides[1]
                total += 2 * kernel * weight[1] * weight[0] * scale
            else:  # in × out/group × kH × kW, counted per input sample
                total += 2 * kernel * weight[1] * weight[0] * scale
                scale *= strides[0] * strides[1]
        for name in node.output:
            scales[name] = scale
    return total


def write_reference_model(path):
    """3 → 64 channels, REFERENCE_LAYERS - 2 convolutions of 64 → 64 with ReLU, 64 → 3: all 3 × 3, full
    size, any height and width."""
    rng = np.random.default_rng(1)
    nodes, initializers = [], []
    channels = [3] + [REFERENCE_CHANNELS] * (REFERENCE_LAYERS - 1) + [3]
    value = "input"
    for layer in range(REFERENCE_LAYERS):
        weight = rng.normal(0, 0.05, (channels[layer + 1], channels[layer], 3, 3)).astype(np.float32)
        initializers += [numpy_helper.from_array(weight, f"w{layer}"),
                         numpy_helper.from_array(np.zeros(channels[layer + 1], np.float32), f"b{layer}")]
        nodes.append(helper.make_node("Conv", [value, f"w{layer}", f"b{layer}"], [f"c{layer}"], pads=[1, 1, 1, 1]))
        value = f"c{layer}"
        if layer + 1 < REFERENCE_LAYERS:
            nodes.append(helper.make_node("Relu", [value], [f"r{layer}"]))
            value = f"r{layer}"
    nodes[-1].output[0] = "output"
    graph = helper.make_graph(
        nodes, "conv_reference",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, "height", "width"])],
        [helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 3, "height", "width"])], initializers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.save(model, path)
