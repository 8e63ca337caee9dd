#!/usr/bin/env python3
"""Writes the small ONNX models the engine tests use, and the demo denoiser that ships with the build.

Usage: make_models.py --test-models DIR --demo-models DIR

Every model is built from a few operators with fixed, seeded weights, so the files are the same on
every run. The demo denoiser is an edge-preserving (bilateral) filter written as a graph: it shows
the program working end to end, and it is not a neural network.
"""

import argparse
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13
IR_VERSION = 7
INPUT = "image"
OUTPUT = "denoised"


class Graph:
    """Collects nodes and initialisers; names are made unique by a counter."""

    def __init__(self):
        self.nodes = []
        self.initialisers = []
        self.counter = 0

    def name(self, stem):
        self.counter += 1
        return f"{stem}_{self.counter}"

    def constant(self, array, stem="const"):
        name = self.name(stem)
        self.initialisers.append(numpy_helper.from_array(np.asarray(array), name))
        return name

    def op(self, op_type, inputs, stem=None, output=None, **attributes):
        output = output or self.name(stem or op_type.lower())
        self.nodes.append(helper.make_node(op_type, inputs, [output], **attributes))
        return output


def image_input(height="height", width="width", name=INPUT, channels=3):
    return helper.make_tensor_value_info(name, TensorProto.FLOAT, [1, channels, height, width])


def output_info(rank=4, element_type=TensorProto.FLOAT):
    """The output's declared type: a rank with open sizes (the runtime works out the real ones)."""
    return helper.make_tensor_value_info(OUTPUT, element_type, [f"out{i}" for i in range(rank)])


def save(graph, inputs, outputs, path, doc=""):
    model = helper.make_model(
        helper.make_graph(graph.nodes, os.path.splitext(os.path.basename(path))[0], inputs, outputs,
                          graph.initialisers),
        opset_imports=[helper.make_opsetid("", OPSET)],
        producer_name="lumivane-tools",
        doc_string=doc,
    )
    model.ir_version = IR_VERSION
    onnx.checker.check_model(model)
    onnx.save(model, path)


def probe(graph, x, out_channels=3):
    """A 3x3 convolution with lopsided positive weights that mixes the channels: its result depends
    on every neighbour and on the plane order, so any tiling or padding slip shows. Values stay
    below 1.5 and run a little past 0..1 at both ends, so clipping is exercised too."""
    rng = np.random.RandomState(7)
    weights = rng.uniform(0.0, 1.0, (out_channels, 3, 3, 3)).astype(np.float32)
    weights[:, :, 0, 2] *= 3.0
    weights *= 1.1 / weights.sum(axis=(1, 2, 3), keepdims=True)
    bias = np.array([0.0, -0.05, 0.02, 0.01][:out_channels], dtype=np.float32)
    return graph.op("Conv", [x, graph.constant(weights, "w"), graph.constant(bias, "b")], pads=[1, 1, 1, 1])


def write_probe_models(folder):
    sizes = {
        "probe_open.onnx": ("height", "width"),
        "probe_fixed_256.onnx": (256, 256),
        "probe_fixed_64.onnx": (64, 64),
        "probe_fixed_16.onnx": (16, 16),
        "probe_symbolic_64.onnx": ("64", "64"),
        "probe_symbolic_open.onnx": ("0", "-8"),
        "probe_height_384.onnx": (384, "width"),
        "probe_fixed_1x1.onnx": (1, 1),
    }
    for file_name, (height, width) in sizes.items():
        g = Graph()
        g.op("Identity", [probe(g, INPUT)], output=OUTPUT)
        save(g, [image_input(height, width)], [output_info()], os.path.join(folder, file_name))


def write_layout_models(folder):
    def model(file_name, build, rank=4, inputs=None, element_type=TensorProto.FLOAT):
        g = Graph()
        result = build(g, INPUT)
        g.op("Identity", [result], output=OUTPUT)
        save(g, inputs or [image_input()], [output_info(rank, element_type)],
             os.path.join(folder, file_name))

    model("identity_open.onnx", lambda g, x: x)
    model("scale255_open.onnx", lambda g, x: g.op("Mul", [probe(g, x), g.constant(np.float32(255.0))]))
    model("grey_open.onnx", lambda g, x: probe(g, x, out_channels=1))
    model("two_channels_open.onnx", lambda g, x: probe(g, x, out_channels=2))
    model("four_channels_open.onnx", lambda g, x: probe(g, x, out_channels=4))
    model("channel_last_open.onnx", lambda g, x: g.op("Transpose", [probe(g, x)], perm=[0, 2, 3, 1]))
    model("channel_last_height_4.onnx", lambda g, x: g.op("Transpose", [probe(g, x)], perm=[0, 2, 3, 1]),
          inputs=[image_input(4, "width")])
    model("five_dims_open.onnx", lambda g, x: g.op("Unsqueeze", [probe(g, x), g.constant(np.array([0], np.int64))]),
          rank=5)
    model("flat_output_open.onnx", lambda g, x: g.op("Reshape", [x, g.constant(np.array([-1], np.int64))]),
          rank=1)
    model("too_small_output_open.onnx",
          lambda g, x: g.op("AveragePool", [x], kernel_shape=[2, 2], strides=[2, 2]))
    model("nan_output_open.onnx", lambda g, x: g.op("Sqrt", [g.op("Sub", [x, g.constant(np.float32(0.25))])]))
    # Broken models whose every value is not finite: NaN, plus and minus infinity.
    for file_name, value in (("nan_everywhere_open.onnx", np.nan), ("plus_infinity_open.onnx", np.inf),
                             ("minus_infinity_open.onnx", -np.inf)):
        model(file_name, lambda g, x, value=value: g.op("Add", [x, g.constant(np.float32(value))]))
    model("double_output_open.onnx", lambda g, x: g.op("Cast", [probe(g, x)], to=TensorProto.DOUBLE),
          element_type=TensorProto.DOUBLE)
    model("uint8_output_open.onnx",
          lambda g, x: g.op("Cast", [g.op("Mul", [g.op("Clip", [probe(g, x), g.constant(np.float32(0)),
                                                                g.constant(np.float32(1))]),
                                                  g.constant(np.float32(255.0))])], to=TensorProto.UINT8),
          element_type=TensorProto.UINT8)
    model("second_input_open.onnx", lambda g, x: g.op("Mul", [x, "strength"]),
          inputs=[image_input(), helper.make_tensor_value_info("strength", TensorProto.FLOAT, [1])])

    g = Graph()
    g.op("Constant", [], output=OUTPUT, value=numpy_helper.from_array(np.zeros((1, 3, 8, 8), np.float32)))
    save(g, [], [output_info()], os.path.join(folder, "no_input.onnx"))


def write_nan_share_models(folder):
    """Models that give the photo back with NaN in a fixed share of the samples that the tiling keeps:
    1 x 3 x 64 x 64 tiles keep their centre of 40 x 40 (overlap 12), and each model adds NaN to a set
    number of the 4800 samples there, spread evenly, so that any photo whose sides are multiples of 40
    comes back with exactly that share. The two samples of the specks lie at rows 5 and 20 of the
    centre, inside any photo at least 31 columns wide and 21 rows high."""
    tile, overlap, centre = 64, 12, 40
    total = 3 * centre * centre
    for file_name, count in (("nan_specks_fixed_64.onnx", 2), ("nan_half_percent_fixed_64.onnx", 24),
                             ("nan_forty_percent_fixed_64.onnx", total * 2 // 5)):
        mask = np.zeros((1, 3, tile, tile), np.float32)
        kept = mask[0, :, overlap:overlap + centre, overlap:overlap + centre].reshape(-1)
        if count == 2:
            picks = [5 * centre + 7, 2 * centre * centre + 20 * centre + 30]
        else:
            picks = [i * total // count for i in range(count)]
        kept[picks] = np.nan
        mask[0, :, overlap:overlap + centre, overlap:overlap + centre] = kept.reshape(3, centre, centre)
        g = Graph()
        g.op("Add", [INPUT, g.constant(mask, "nan_mask")], output=OUTPUT)
        save(g, [image_input(tile, tile)], [output_info()], os.path.join(folder, file_name))


def heavy(graph, x, layers, features):
    """A stack of 3x3 convolutions: enough arithmetic per tile that a run takes a while."""
    rng = np.random.RandomState(11)

    def conv(value, in_channels, out_channels, activation=True):
        weights = rng.uniform(-1.0, 1.0, (out_channels, in_channels, 3, 3)).astype(np.float32)
        weights /= np.abs(weights).sum(axis=(1, 2, 3), keepdims=True)
        out = graph.op("Conv", [value, graph.constant(weights, "w")], pads=[1, 1, 1, 1])
        return graph.op("Relu", [out]) if activation else out

    value = conv(x, 3, features)
    for _ in range(layers):
        value = conv(value, features, features)
    return graph.op("Sigmoid", [conv(value, features, 3, activation=False)])


def write_heavy_models(folder):
    # "slow": many nodes, each a fraction of a second, so a terminate request is seen quickly.
    for file_name, layers, features in (("slow_open.onnx", 60, 16), ("heavy_open.onnx", 6, 32)):
        g = Graph()
        result = heavy(g, INPUT, layers, features)
        g.op("Identity", [result], output=OUTPUT)
        save(g, [image_input()], [output_info()], os.path.join(folder, file_name))


def write_demo_denoiser(path, radius=2, sigma_space=1.5, sigma_range=0.08):
    """Bilateral filter: each pixel becomes the mean of its (2r+1)^2 neighbourhood, weighted by
    distance and by colour likeness, so flat areas are smoothed and edges stay."""
    g = Graph()
    pads = g.constant(np.array([0, 0, radius, radius, 0, 0, radius, radius], np.int64))
    padded = g.op("Pad", [INPUT, pads], mode="reflect")
    axes = g.constant(np.array([2, 3], np.int64))
    channel_axis = g.constant(np.array([1], np.int64))
    range_scale = g.constant(np.float32(-1.0 / (2.0 * sigma_range * sigma_range)))
    numerator = denominator = None
    for dy in range(-radius, radius + 1):
        for dx in range(-radius, radius + 1):
            starts = [radius + dy, radius + dx]
            ends = [-(radius - d) if radius - d > 0 else np.iinfo(np.int64).max for d in (dy, dx)]
            shifted = g.op("Slice", [padded, g.constant(np.array(starts, np.int64)),
                                     g.constant(np.array(ends, np.int64)), axes])
            difference = g.op("Sub", [shifted, INPUT])
            distance = g.op("ReduceSum", [g.op("Mul", [difference, difference]), channel_axis], keepdims=1)
            spatial = np.float32(np.exp(-(dy * dy + dx * dx) / (2.0 * sigma_space * sigma_space)))
            weight = g.op("Mul", [g.op("Exp", [g.op("Mul", [distance, range_scale])]), g.constant(spatial)])
            weighted = g.op("Mul", [shifted, weight])
            numerator = weighted if numerator is None else g.op("Add", [numerator, weighted])
            denominator = weight if denominator is None else g.op("Add", [denominator, weight])
    g.op("Div", [numerator, denominator], output=OUTPUT)
    save(g, [image_input()], [output_info()], path,
         doc="Lumivane demo denoiser: a bilateral (edge-preserving) filter, not a neural network.")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--test-models", required=True, help="folder for the test models")
    parser.add_argument("--demo-models", required=True, help="folder for the demo denoiser")
    arguments = parser.parse_args()
    os.makedirs(arguments.test_models, exist_ok=True)
    os.makedirs(arguments.demo_models, exist_ok=True)
    write_probe_models(arguments.test_models)
    write_layout_models(arguments.test_models)
    write_heavy_models(arguments.test_models)
    write_nan_share_models(arguments.test_models)
    write_demo_denoiser(os.path.join(arguments.demo_models, "lumivane-demo-bilateral.onnx"))


if __name__ == "__main__":
    main()
