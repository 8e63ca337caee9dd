"""The shipped denoising network: a compact U-Net that works at half resolution from its first layer.

The photo is folded into 12 channels at half size (pixel unshuffle), so even the finest level costs a
quarter of a full-resolution layer; two further levels at 1/4 and 1/8 size give the network a reach of
well over a hundred pixels for flat areas, where noise is most visible. The network predicts the
noise-free photo as a correction of its input (residual learning).
"""

import torch
from torch import nn
from torch.nn import functional

# The three levels halve the size twice after the unshuffle: sizes must be multiples of 8.
SIZE_MULTIPLE = 8
WIDTHS = (24, 48, 96)


def conv_block(in_channels, out_channels, count):
    layers = []
    for index in range(count):
        layers += [nn.Conv2d(in_channels if index == 0 else out_channels, out_channels, 3, padding=1),
                   nn.ReLU(inplace=True)]
    return nn.Sequential(*layers)


class LumivaneDenoiser(nn.Module):
    def __init__(self, widths=WIDTHS):
        super().__init__()
        w0, w1, w2 = widths
        self.unshuffle = nn.PixelUnshuffle(2)
        self.head = conv_block(12, w0, 1)
        self.encoder0 = conv_block(w0, w0, 2)
        self.down0 = nn.Conv2d(w0, w1, 2, stride=2)
        self.encoder1 = conv_block(w1, w1, 2)
        self.down1 = nn.Conv2d(w1, w2, 2, stride=2)
        self.middle = conv_block(w2, w2, 3)
        self.up1 = nn.ConvTranspose2d(w2, w1, 2, stride=2)
        self.decoder1 = conv_block(w1, w1, 2)
        self.up0 = nn.ConvTranspose2d(w1, w0, 2, stride=2)
        self.decoder0 = conv_block(w0, w0, 2)
        self.tail = nn.Conv2d(w0, 12, 3, padding=1)
        self.shuffle = nn.PixelShuffle(2)

    def forward(self, photo):
        height, width = photo.shape[-2], photo.shape[-1]
        # Replicate (not reflect) padding works for every size, down to a single pixel.
        pad_bottom = (SIZE_MULTIPLE - height % SIZE_MULTIPLE) % SIZE_MULTIPLE
        pad_right = (SIZE_MULTIPLE - width % SIZE_MULTIPLE) % SIZE_MULTIPLE
        padded = functional.pad(photo, (0, pad_right, 0, pad_bottom), mode="replicate")

        level0 = self.encoder0(self.head(self.unshuffle(padded)))
        level1 = self.encoder1(self.down0(level0))
        bottom = self.middle(self.down1(level1))
        level1 = self.decoder1(self.up1(bottom) + level1)
        level0 = self.decoder0(self.up0(level1) + level0)
        restored = padded + self.shuffle(self.tail(level0))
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
