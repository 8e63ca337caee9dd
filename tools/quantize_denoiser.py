#!/usr/bin/python3
"""Int8 quantisation of the denoiser: static, calibrated on training patches, written as a QDQ ONNX model.

    /usr/bin/python3 tools/quantize_denoiser.py --work .train --output build/lumivane-denoiser-int8.onnx

Takes the network of the training run's checkpoint (as train_denoiser.py resumes it), measures the range
of every activation on training patches drawn as in training (tools/denoiser/noise.py), and exports the
network with QuantizeLinear and DequantizeLinear pairs around every convolution and residual sum:
activations as unsigned 8 bits with a zero point, per tensor; weights as signed 8 bits, per output
channel. ONNX Runtime fuses such pairs into int8 convolutions and sums (QLinearConv, QLinearAdd) on the
CPU. The photo itself, the last convolution's correction and the sum of the two stay in float, so that a
clean photo is not moved by the quantisation's steps. The model's input and output are those of the
float model, so the engine takes it as it is.

It only measures what int8 would cost and gain (the model card); the shipped network stays float.
--check prints the PSNR between the float and the quantised network's outputs on the calibration
patches, in PyTorch.
"""

import argparse
import os
import sys

import numpy as np
import torch
from torch import nn
from torch.nn import functional

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import train_denoiser  # noqa: E402
from denoiser import network, noise, photos  # noqa: E402

CALIBRATION_BATCHES = 8
CALIBRATION_PATCH = 192
CALIBRATION_SEED = 20261218
# Activations are clipped at this quantile of their measured values rather than at the extremes: a few
# outliers would otherwise stretch the 256 steps over a range that almost no value uses.
RANGE_QUANTILE = 1e-4


class Point(nn.Module):
    """One quantisation point: records the activation's range while calibrating, then rounds the
    activation to 256 steps of that range (fake quantisation, which ONNX export writes as a
    QuantizeLinear and DequantizeLinear pair)."""

    def __init__(self):
        super().__init__()
        self.low, self.high = [], []
        self.scale, self.zero_point = None, None

    def forward(self, values):
        if self.scale is None:
            flat = values.detach().flatten().float()
            sample = flat[torch.randint(0, flat.numel(), (min(flat.numel(), 1 << 20),))]
            self.low.append(torch.quantile(sample, RANGE_QUANTILE).item())
            self.high.append(torch.quantile(sample, 1 - RANGE_QUANTILE).item())
            return values
        return torch.fake_quantize_per_tensor_affine(values, self.scale, self.zero_point, 0, 255)

    def settle(self):
        low, high = min(0.0, float(np.mean(self.low))), max(0.0, float(np.mean(self.high)))
        self.scale = max(high - low, 1e-6) / 255.0
        self.zero_point = int(np.clip(round(-low / self.scale), 0, 255))


def quantised_weights(convolution, transposed):
    """The convolution's weights rounded to signed 8 bits per output channel (symmetric), in place."""
    weight = convolution.weight.data
    axis = 1 if transposed else 0
    reduce = [dim for dim in range(weight.dim()) if dim != axis]
    scale = weight.abs().amax(dim=reduce).clamp_min(1e-12) / 127.0
    convolution.weight.data = torch.fake_quantize_per_channel_affine(
        weight, scale, torch.zeros_like(scale, dtype=torch.int32), axis, -127, 127)


class QuantisedDenoiser(nn.Module):
    """The trained network's forward pass (network.LumivaneDenoiser.forward) with a quantisation point at
    every tensor that an int8 convolution or sum reads or writes."""

    def __init__(self, model):
        super().__init__()
        self.model = model
        self.points = nn.ModuleList()
        self.next_point = 0

    def point(self, values):
        if self.next_point == len(self.points):
            self.points.append(Point())
        chosen = self.points[self.next_point]
        self.next_point += 1
        return chosen(values)

    def blocks(self, sequence, features):
        for block in sequence:
            inner = self.point(functional.relu(self.point(block.first(features))))
            features = self.point(features + self.point(block.second(inner)))
        return features

    def forward(self, photo):
        self.next_point = 0
        m = self.model
        height, width = photo.shape[-2], photo.shape[-1]
        pad_bottom = (network.SIZE_MULTIPLE - height % network.SIZE_MULTIPLE) % network.SIZE_MULTIPLE
        pad_right = (network.SIZE_MULTIPLE - width % network.SIZE_MULTIPLE) % network.SIZE_MULTIPLE
        padded = functional.pad(photo, (0, pad_right, 0, pad_bottom), mode="replicate")

        full = self.point(functional.relu(self.point(m.head(self.point(padded)))))
        half = self.blocks(m.encoder1, self.point(m.down1(full)))
        quarter = self.blocks(m.encoder2, self.point(m.down2(half)))
        eighth = self.blocks(m.middle, self.point(m.down3(quarter)))
        quarter = self.blocks(m.decoder2, self.point(self.point(m.up3(eighth)) + quarter))
        half = self.blocks(m.decoder1, self.point(self.point(m.up2(quarter)) + half))
        full = self.point(functional.relu(self.point(self.point(m.up1(half)) + full)))
        full = self.blocks(m.decoder0, full)
        restored = padded + m.tail(full)
        return restored[:, :, :height, :width]


def weights_as_int8(path):
    """Every convolution's weights, already on the grid of quantised_weights, stored as signed 8 bits
    behind a DequantizeLinear per output channel: the form in which ONNX Runtime runs the convolution in
    int8. Biases stay float; the runtime quantises them with the input's and the weights' scales."""
    import onnx
    from onnx import helper, numpy_helper
    model = onnx.load(path)
    graph = model.graph
    initializers = {initializer.name: initializer for initializer in graph.initializer}
    nodes = []
    for node in graph.node:
        if node.op_type in ("Conv", "ConvTranspose") and node.input[1] in initializers and not node.name.endswith("/tail/Conv"):
            weight = numpy_helper.to_array(initializers[node.input[1]])
            axis = 1 if node.op_type == "ConvTranspose" else 0
            reduce = tuple(dim for dim in range(weight.ndim) if dim != axis)
            scale = (np.abs(weight).max(axis=reduce) / 127.0).astype(np.float32)
            shape = [1] * weight.ndim
            shape[axis] = -1
            steps = np.rint(weight / np.maximum(scale, 1e-12).reshape(shape))
            name = node.input[1]
            graph.initializer.extend([numpy_helper.from_array(steps.astype(np.int8), name + "_int8"),
                                      numpy_helper.from_array(scale, name + "_scale"),
                                      numpy_helper.from_array(np.zeros_like(scale, np.int8), name + "_zero")])
            nodes.append(helper.make_node("DequantizeLinear", [name + "_int8", name + "_scale", name + "_zero"],
                                          [name + "_dequantised"], axis=axis))
            node.input[1] = name + "_dequantised"
        nodes.append(node)
    del graph.node[:]
    graph.node.extend(nodes)
    used = {name for node in graph.node for name in node.input}
    kept = [initializer for initializer in graph.initializer if initializer.name in used]
    del graph.initializer[:]
    graph.initializer.extend(kept)
    onnx.save(model, path)


def calibration_batches():
    rng = np.random.default_rng(CALIBRATION_SEED)
    images = photos.load_training_photos()
    weights = np.array([image.shape[0] * image.shape[1] for image in images], dtype=np.float64)
    weights /= weights.sum()
    for _ in range(CALIBRATION_BATCHES):
        noisy = [noise.training_pair(images[rng.choice(len(images), p=weights)], CALIBRATION_PATCH, rng)[0]
                 for _ in range(4)]
        yield torch.from_numpy(np.stack(noisy)).permute(0, 3, 1, 2).float().div(255.0)


def trained_model(work):
    """The network that the trainer would export: the average of the weights where the checkpoint has one."""
    model = network.LumivaneDenoiser()
    path = next(path for path in (os.path.join(work, "checkpoint.pt"), train_denoiser.CARRIED_CHECKPOINT)
                if os.path.exists(path))
    state = torch.load(path)
    weights = state.get("average", state["model"])
    model.load_state_dict({name: value.float() for name, value in weights.items()})
    return model.eval(), path


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--work", default=".train", help="the training run's folder (its checkpoint)")
    parser.add_argument("--output", required=True, help="the QDQ ONNX model to write")
    parser.add_argument("--check", action="store_true", help="compare float and int8 on the patches")
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    arguments = parser.parse_args()
    torch.set_num_threads(arguments.threads)

    model, source = trained_model(arguments.work)
    reference = trained_model(arguments.work)[0]
    quantised = QuantisedDenoiser(model).eval()
    batches = list(calibration_batches())
    with torch.no_grad():
        for batch in batches:
            quantised(batch)
        for chosen in quantised.points:
            chosen.settle()
        for name, module in model.named_modules():
            if isinstance(module, (nn.Conv2d, nn.ConvTranspose2d)) and name != "tail":
                quantised_weights(module, isinstance(module, nn.ConvTranspose2d))
        if arguments.check:
            errors = [torch.mean((quantised(batch).clamp(0, 1) - reference(batch).clamp(0, 1)) ** 2).item()
                      for batch in batches]
            print(f"int8 against float on the calibration patches: {train_denoiser.psnr(np.mean(errors)):.2f} dB")
    train_denoiser.export(quantised, arguments.output)
    weights_as_int8(arguments.output)
    print(f"{source}: {len(quantised.points)} quantisation points, written to {arguments.output}")


if __name__ == "__main__":
    main()
