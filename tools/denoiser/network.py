"""The shipped denoising network: a compact U-Net that does most of its work at reduced resolution.

At full resolution run only a 16-channel convolution on the way in, one residual block and one
convolution on the way out; the other residual blocks run at 1/2, 1/4 and 1/8 of the size, where a
3 × 3 convolution costs a quarter, a sixteenth and a sixty-fourth as much, and together reach well
over a hundred pixels for the flat areas where noise shows most. The network predicts the noise-free
photo as a correction of its input (residual learning).

Every residual block and the output convolution start at zero, so the untrained network is the
identity and each block learns a correction of it: without that, this depth of plain convolutions
took many times longer to leave the noisy input behind.
"""

import torch
from torch import nn
from torch.nn import functional

# Three halvings: the photo is padded to a multiple of 8 inside the network and cropped back.
SIZE_MULTIPLE = 8
FULL_WIDTH = 16
# The bottom level is the widest: at 128 channels a camera's noise stopped gaining from longer
# training, and the bottom level's wide view is what that noise's blotches want. Widened to 160, it
# paid 0.1 to 0.3 dB on Gaussian noise and 1 dB on clean detail, but only a few hundredths of a dB on
# a camera's noise, for 4 % more time on a 4 MP photo.
WIDTHS = (32, 64, 160)
# Residual blocks on the way down at 1/2 and 1/4, at 1/8, and on the way up at 1/4, 1/2 and full size.
# The bottom and the last half-size level have the most: a camera's noise is correlated over several
# pixels and between the colours, and its blotches want the wide view of the bottom level. The one
# full-size block works where the finest detail is: the network without it smoothed away part of a
# noise-free JPEG's detail, and against the same training without it, it paid 0.15 dB on Gaussian
# noise for 10 % more FLOPs.
BLOCKS = (1, 1, 4, 1, 2, 1)


class ResidualBlock(nn.Module):
    def __init__(self, channels):
        super().__init__()
        self.first = nn.Conv2d(channels, channels, 3, padding=1)
        self.second = nn.Conv2d(channels, channels, 3, padding=1)
        nn.init.zeros_(self.second.weight)
        nn.init.zeros_(self.second.bias)

    def forward(self, features):
        return features + self.second(functional.relu(self.first(features)))


def blocks(channels, count):
    return nn.Sequential(*[ResidualBlock(channels) for _ in range(count)])


def down(in_channels, out_channels):
    return nn.Conv2d(in_channels, out_channels, 2, stride=2)


def up(in_channels, out_channels):
    return nn.ConvTranspose2d(in_channels, out_channels, 2, stride=2)


class LumivaneDenoiser(nn.Module):
    def __init__(self, full_width=FULL_WIDTH, widths=WIDTHS, counts=BLOCKS):
        super().__init__()
        w1, w2, w3 = widths
        self.head = nn.Conv2d(3, full_width, 3, padding=1)
        self.down1, self.encoder1 = down(full_width, w1), blocks(w1, counts[0])
        self.down2, self.encoder2 = down(w1, w2), blocks(w2, counts[1])
        self.down3, self.middle = down(w2, w3), blocks(w3, counts[2])
        self.up3, self.decoder2 = up(w3, w2), blocks(w2, counts[3])
        self.up2, self.decoder1 = up(w2, w1), blocks(w1, counts[4])
        self.up1, self.decoder0 = up(w1, full_width), blocks(full_width, counts[5])
        self.tail = nn.Conv2d(full_width, 3, 3, padding=1)
        nn.init.zeros_(self.tail.weight)
        nn.init.zeros_(self.tail.bias)

    def forward(self, photo):
        height, width = photo.shape[-2], photo.shape[-1]
        # Replicate (not reflect) padding works for every size, down to a single pixel.
        pad_bottom = (SIZE_MULTIPLE - height % SIZE_MULTIPLE) % SIZE_MULTIPLE
        pad_right = (SIZE_MULTIPLE - width % SIZE_MULTIPLE) % SIZE_MULTIPLE
        padded = functional.pad(photo, (0, pad_right, 0, pad_bottom), mode="replicate")

        full = functional.relu(self.head(padded))
        half = self.encoder1(self.down1(full))
        quarter = self.encoder2(self.down2(half))
        eighth = self.middle(self.down3(quarter))
        quarter = self.decoder2(self.up3(eighth) + quarter)
        half = self.decoder1(self.up2(quarter) + half)
        full = self.decoder0(functional.relu(self.up1(half) + full))
        restored = padded + self.tail(full)
        return restored[:, :, :height, :width]


def parameter_count(model):
    return sum(parameter.numel() for parameter in model.parameters())


def flops_per_pixel(model, size=256):
    """Multiply-adds times two of the convolutions, per input pixel, counted on a size × size photo."""
    total = 0

    def count(module, inputs, output):
        nonlocal total
        if isinstance(module, nn.Conv2d):
            kernel = module.kernel_size[0] * module.kernel_size[1] * module.in_channels // module.groups
            total += 2 * kernel * output.numel()
        elif isinstance(module, nn.ConvTranspose2d):
            kernel = module.kernel_size[0] * module.kernel_size[1] * module.out_channels
            total += 2 * kernel * inputs[0].numel()

    hooks = [module.register_forward_hook(count) for module in model.modules()
             if isinstance(module, (nn.Conv2d, nn.ConvTranspose2d))]
    with torch.no_grad():
        model(torch.zeros(1, 3, size, size))
    for hook in hooks:
        hook.remove()
    return total / (size * size)
