#!/usr/bin/python3
"""Builds a Swin-Conv U-Net of the published size and exports it to ONNX, with random (seeded) weights.

Usage: make_scunet_like.py [OUTPUT] [--fixed-size N]
       make_scunet_like.py --compare PHOTO RESULT

OUTPUT defaults to build/bench-models/scunet-like.onnx. The network is the one a user's own
SCUNet-GAN.onnx holds: seven stages of four conv-transformer blocks (widths 64, 128, 256, 512, 256,
128, 64), 32-channel attention heads in 8 x 8 windows, shifted every other block, with relative
position bias; 2 x 2 strided convolutions down, 2 x 2 transposed convolutions up, 3 x 3 head and
tail, and the input padded (by edge replication) to a multiple of 64. Only the weights differ from a
trained file, so the engine meets the same operators, shapes and memory.

The input "input" is 1 x 3 x H x W, float 0..1, with H and W open (any size; the network pads and
crops itself). --fixed-size N exports a file whose input is fixed at N x N instead.
--compare denoises PHOTO with the PyTorch network through the engine's tiling and compares it with
RESULT, the engine's output for the file this script exports by default (same seed, same weights).
Runs with Debian's python3-torch (1.13): call it with /usr/bin/python3.
"""

import argparse
import os
import sys
import warnings

import torch
from torch import nn
from torch.nn import functional as F

OPSET = 17
SEED = 20221
CONFIG = (4, 4, 4, 4, 4, 4, 4)
DIM = 64
HEAD_DIM = 32
WINDOW = 8
PAD_MULTIPLE = 64  # three halvings, and windows of 8 at the smallest scale
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUTPUT = os.path.join(ROOT, "build", "bench-models", "scunet-like.onnx")
# The engine's tiling: 512-pixel tiles overlapping by 32 on the mirror-padded photo.
ENGINE_TILE = 512
ENGINE_OVERLAP = 32


def window_partition(x, window):
    """(B, H, W, C) -> (B, windows, window * window, C), windows in row-major order."""
    b, h, w, c = x.shape
    x = x.reshape(b, h // window, window, w // window, window, c)
    return x.permute(0, 1, 3, 2, 4, 5).reshape(b, -1, window * window, c)


def window_merge(x, h, w, window):
    """Inverse of window_partition."""
    b, _, _, c = x.shape
    x = x.reshape(b, h // window, w // window, window, window, c)
    return x.permute(0, 1, 3, 2, 4, 5).reshape(b, h, w, c)


def shifted_window_mask(x, window, shift):
    """True where two pixels of one shifted window must not see each other: (windows, n, n).

    After rolling the map up and left by `shift`, the last window row and column hold pixels from
    opposite edges of the photo. Each pixel gets a region label per axis (0 inside, 1 and 2 for the
    two parts of the last window); pixels attend only within their own region. The labels are built
    from the map's own size, so the exported graph follows any input size.
    """
    def labels(length_source):
        index = torch.cumsum(torch.ones_like(length_source), 0) - 1
        length = index[-1] + 1
        return (index >= length - window).long() + (index >= length - shift).long()

    rows = labels(x[0, :, 0, 0])
    columns = labels(x[0, 0, :, 0])
    region = (rows[:, None] * 3 + columns[None, :]).to(x.dtype)
    region = window_partition(region[None, :, :, None], window)[0, :, :, 0]
    return region[:, :, None] != region[:, None, :]


class WindowAttention(nn.Module):
    """Multi-head self-attention inside non-overlapping windows, optionally shifted by half a window."""

    def __init__(self, dim, head_dim, window, shifted):
        super().__init__()
        self.heads = dim // head_dim
        self.head_dim = head_dim
        self.window = window
        self.shifted = shifted
        self.scale = head_dim ** -0.5
        self.qkv = nn.Linear(dim, 3 * dim)
        self.project = nn.Linear(dim, dim)
        span = 2 * window - 1
        self.position_bias = nn.Parameter(torch.empty(self.heads, span, span))
        nn.init.trunc_normal_(self.position_bias, std=0.02)
        coordinates = torch.stack(torch.meshgrid(torch.arange(window), torch.arange(window), indexing="ij"))
        coordinates = coordinates.flatten(1).t()  # (n, 2)
        relative = coordinates[:, None, :] - coordinates[None, :, :] + window - 1
        self.register_buffer("bias_rows", relative[..., 0].contiguous(), persistent=False)
        self.register_buffer("bias_columns", relative[..., 1].contiguous(), persistent=False)

    def forward(self, x):
        b, h, w, c = x.shape
        shift = self.window // 2
        if self.shifted:
            x = torch.roll(x, shifts=(-shift, -shift), dims=(1, 2))
        windows = window_partition(x, self.window)  # (B, nW, n, C)
        nw, n = windows.shape[1], windows.shape[2]
        qkv = self.qkv(windows).reshape(b, nw, n, 3, self.heads, self.head_dim)
        q, k, v = qkv.permute(3, 0, 4, 1, 2, 5).unbind(0)  # each (B, heads, nW, n, d)
        similarity = torch.matmul(q, k.transpose(-2, -1)) * self.scale
        bias = self.position_bias[:, self.bias_rows, self.bias_columns]  # (heads, n, n)
        similarity = similarity + bias[None, :, None, :, :]
        if self.shifted:
            mask = shifted_window_mask(x, self.window, shift)
            similarity = similarity.masked_fill(mask[None, None], float("-inf"))
        attention = torch.softmax(similarity, dim=-1)
        out = torch.matmul(attention, v).permute(0, 2, 3, 1, 4).reshape(b, nw, n, c)
        out = window_merge(self.project(out), h, w, self.window)
        if self.shifted:
            out = torch.roll(out, shifts=(shift, shift), dims=(1, 2))
        return out


class SwinBlock(nn.Module):
    """Pre-norm transformer block on (B, H, W, C): window attention, then a 4x MLP, both residual."""

    def __init__(self, dim, head_dim, window, shifted):
        super().__init__()
        self.norm1 = nn.LayerNorm(dim)
        self.attention = WindowAttention(dim, head_dim, window, shifted)
        self.norm2 = nn.LayerNorm(dim)
        self.mlp = nn.Sequential(nn.Linear(dim, 4 * dim), nn.GELU(), nn.Linear(4 * dim, dim))

    def forward(self, x):
        x = x + self.attention(self.norm1(x))
        return x + self.mlp(self.norm2(x))


class ConvTransBlock(nn.Module):
    """Splits the channels after a 1x1 conv into a residual 3x3 conv branch and a transformer branch,
    joins them with another 1x1 conv, and adds the result to the input."""

    def __init__(self, conv_dim, trans_dim, head_dim, window, shifted):
        super().__init__()
        total = conv_dim + trans_dim
        self.conv_dim = conv_dim
        self.trans_dim = trans_dim
        self.split = nn.Conv2d(total, total, 1)
        self.join = nn.Conv2d(total, total, 1)
        self.conv = nn.Sequential(
            nn.Conv2d(conv_dim, conv_dim, 3, padding=1, bias=False),
            nn.ReLU(inplace=True),
            nn.Conv2d(conv_dim, conv_dim, 3, padding=1, bias=False),
        )
        self.transformer = SwinBlock(trans_dim, head_dim, window, shifted)

    def forward(self, x):
        conv_x, trans_x = torch.split(self.split(x), (self.conv_dim, self.trans_dim), dim=1)
        conv_x = self.conv(conv_x) + conv_x
        trans_x = self.transformer(trans_x.permute(0, 2, 3, 1)).permute(0, 3, 1, 2)
        return x + self.join(torch.cat((conv_x, trans_x), dim=1))


def stage(width, blocks):
    """`blocks` conv-transformer blocks on `width` channels, half to each branch, shifted every other."""
    return [ConvTransBlock(width // 2, width // 2, HEAD_DIM, WINDOW, shifted=bool(i % 2)) for i in range(blocks)]


class SwinConvUNet(nn.Module):
    def __init__(self, channels=3, dim=DIM, config=CONFIG):
        super().__init__()
        self.head = nn.Conv2d(channels, dim, 3, padding=1, bias=False)
        self.down1 = nn.Sequential(*stage(dim, config[0]), nn.Conv2d(dim, 2 * dim, 2, 2, bias=False))
        self.down2 = nn.Sequential(*stage(2 * dim, config[1]), nn.Conv2d(2 * dim, 4 * dim, 2, 2, bias=False))
        self.down3 = nn.Sequential(*stage(4 * dim, config[2]), nn.Conv2d(4 * dim, 8 * dim, 2, 2, bias=False))
        self.body = nn.Sequential(*stage(8 * dim, config[3]))
        self.up3 = nn.Sequential(nn.ConvTranspose2d(8 * dim, 4 * dim, 2, 2, bias=False), *stage(4 * dim, config[4]))
        self.up2 = nn.Sequential(nn.ConvTranspose2d(4 * dim, 2 * dim, 2, 2, bias=False), *stage(2 * dim, config[5]))
        self.up1 = nn.Sequential(nn.ConvTranspose2d(2 * dim, dim, 2, 2, bias=False), *stage(dim, config[6]))
        self.tail = nn.Conv2d(dim, channels, 3, padding=1, bias=False)

    def forward(self, x):
        h, w = x.shape[-2:]
        x = replicate_to_multiple(x, PAD_MULTIPLE)
        x1 = self.head(x)
        x2 = self.down1(x1)
        x3 = self.down2(x2)
        x4 = self.down3(x3)
        y = self.body(x4)
        y = self.up3(y + x4)
        y = self.up2(y + x3)
        y = self.up1(y + x2)
        y = self.tail(y + x1)
        return y[..., :h, :w]


def replicate_to_multiple(x, multiple):
    """Pads the bottom and right edges by repeating the last row and column up to a multiple of
    `multiple`. Done with gathers so that the exported graph keeps the size open."""
    def edge_index(source):
        index = torch.cumsum(torch.ones_like(source, dtype=torch.long), 0) - 1
        length = index[-1] + 1
        padded = (length + multiple - 1) // multiple * multiple
        extra = torch.zeros(multiple, dtype=torch.long) + (length - 1)
        return torch.cat((index, extra))[:padded]

    rows = edge_index(x[0, 0, :, 0])
    columns = edge_index(x[0, 0, 0, :])
    return x.index_select(2, rows).index_select(3, columns)


def parameter_count(model):
    return sum(p.numel() for p in model.parameters())


def export(model, path, fixed_size):
    size = fixed_size or 256
    example = torch.rand(1, 3, size, size)
    dynamic_axes = None if fixed_size else {"input": {2: "height", 3: "width"}, "output": {2: "height", 3: "width"}}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # the tracer's notes on shape arithmetic, which stays in the graph
        torch.onnx.export(model, example, path, opset_version=OPSET, input_names=["input"],
                          output_names=["output"], dynamic_axes=dynamic_axes, do_constant_folding=True)


def engine_like_denoise(model, photo):
    """8-bit RGB (H, W, 3) -> 8-bit RGB, tiled as the engine tiles: mirror padding, 512-pixel tiles,
    only each tile's centre kept, values divided by 255 when a tile's largest is above 1.5, clipped
    and rounded half up."""
    import numpy as np

    height, width = photo.shape[:2]
    step = ENGINE_TILE - 2 * ENGINE_OVERLAP
    rows, columns = -(-height // step), -(-width // step)
    padded = np.pad(photo.astype(np.float32) / np.float32(255), (
        (ENGINE_OVERLAP, rows * step + ENGINE_OVERLAP - height),
        (ENGINE_OVERLAP, columns * step + ENGINE_OVERLAP - width), (0, 0)), mode="reflect")
    result = np.zeros_like(photo)
    for r in range(rows):
        for c in range(columns):
            y, x = r * step, c * step
            tile = torch.from_numpy(np.ascontiguousarray(
                padded[y:y + ENGINE_TILE, x:x + ENGINE_TILE].transpose(2, 0, 1)))[None]
            with torch.no_grad():
                out = model(tile)[0].numpy().transpose(1, 2, 0)
            if out.max() > 1.5:
                out = out / np.float32(255)
            centre = np.clip(out[ENGINE_OVERLAP:ENGINE_OVERLAP + step, ENGINE_OVERLAP:ENGINE_OVERLAP + step], 0, 1)
            part = np.floor(centre * np.float32(255) + 0.5).astype(np.uint8)
            h, w = min(step, height - y), min(step, width - x)
            result[y:y + h, x:x + w] = part[:h, :w]
            print(f"  tile {r * columns + c + 1}/{rows * columns}", flush=True)
    return result


def compare(photo_path, result_path):
    import cv2
    import numpy as np

    torch.manual_seed(SEED)
    model = SwinConvUNet().eval()
    photo = cv2.cvtColor(cv2.imread(photo_path), cv2.COLOR_BGR2RGB)
    engine = cv2.cvtColor(cv2.imread(result_path), cv2.COLOR_BGR2RGB)
    expected = engine_like_denoise(model, photo)
    difference = np.abs(expected.astype(np.int16) - engine.astype(np.int16))
    off = float((difference > 0).mean())
    print(f"PyTorch against the engine: largest difference {difference.max()} levels, "
          f"{100 * off:.3f}% of samples differ")
    # Float rounding in a different runtime may move a sample across a rounding boundary, no more.
    return 0 if difference.max() <= 1 else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", default=DEFAULT_OUTPUT)
    parser.add_argument("--fixed-size", type=int, default=0, metavar="N",
                        help="fix the input at N x N (default: open height and width)")
    parser.add_argument("--compare", nargs=2, metavar=("PHOTO", "RESULT"),
                        help="compare the engine's RESULT for PHOTO with PyTorch's, tile by tile")
    arguments = parser.parse_args()
    if arguments.compare:
        sys.exit(compare(*arguments.compare))
    if arguments.fixed_size and arguments.fixed_size % PAD_MULTIPLE:
        sys.exit(f"--fixed-size must be a multiple of {PAD_MULTIPLE}")

    torch.manual_seed(SEED)
    model = SwinConvUNet().eval()
    print(f"parameters: {parameter_count(model):,}")
    os.makedirs(os.path.dirname(os.path.abspath(arguments.output)), exist_ok=True)
    temporary = arguments.output + ".part"
    with torch.no_grad():
        export(model, temporary, arguments.fixed_size)
    os.replace(temporary, arguments.output)
    print(f"wrote {arguments.output}")


if __name__ == "__main__":
    main()
