#!/usr/bin/python3
"""Trains the shipped denoiser and exports it to ONNX.

    /usr/bin/python3 tools/train_denoiser.py --work .train
    /usr/bin/python3 tools/train_denoiser.py --work .train --export resources/models/lumivane-denoiser.onnx

Training resumes from WORK/checkpoint.pt, so an interrupted run continues where it stopped; the log
goes to WORK/train.log. With fixed seeds the same command reproduces the model (up to the rounding
order of the CPU's threads). Needs Debian's python3-torch, python3-opencv, python3-skimage,
libopenblas0-pthread and the wallpaper packages that tools/denoiser/photos.py lists.
"""

import argparse
import math
import os
import sys
import time

import numpy as np
import torch
from torch.nn import functional

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from denoiser import network, noise, photos  # noqa: E402

SEED = 20261216
PATCH = 96
BATCH = 16
LEARNING_RATE = 1e-3
FINAL_LEARNING_RATE = 1e-5
CHECKPOINT_EVERY = 50
VALIDATE_EVERY = 250
ONNX_OPSET = 17


def log(work, text):
    line = time.strftime("%Y-%m-%d %H:%M:%S ") + text
    print(line, flush=True)
    with open(os.path.join(work, "train.log"), "a", encoding="utf-8") as stream:
        stream.write(line + "\n")


def learning_rate(step, steps):
    """Linear warm-up over the first 200 steps, then a cosine down to the final rate."""
    if step < 200:
        return LEARNING_RATE * (step + 1) / 200
    progress = (step - 200) / max(1, steps - 200)
    return FINAL_LEARNING_RATE + 0.5 * (LEARNING_RATE - FINAL_LEARNING_RATE) * (1 + math.cos(math.pi * progress))


def random_batch(images, weights, rng):
    clean, noisy = [], []
    for _ in range(BATCH):
        image = images[rng.choice(len(images), p=weights)]
        top = int(rng.integers(0, image.shape[0] - PATCH + 1))
        left = int(rng.integers(0, image.shape[1] - PATCH + 1))
        patch = image[top:top + PATCH, left:left + PATCH]
        patch = np.rot90(patch, int(rng.integers(4)))
        if rng.random() < 0.5:
            patch = patch[:, ::-1]
        patch = np.ascontiguousarray(patch)
        clean.append(patch)
        noisy.append(noise.training_noisy(patch, rng))

    def tensor(patches):
        # Channels-last is the layout in which oneDNN's convolutions run fastest on the CPU.
        return torch.from_numpy(np.stack(patches)).permute(0, 3, 1, 2).float().div_(255.0).contiguous(
            memory_format=torch.channels_last)

    return tensor(noisy), tensor(clean)


def psnr(a, b):
    mse = torch.mean((a - b) ** 2).item()
    return 10 * math.log10(1.0 / max(mse, 1e-12))


def validate(model, crops, sigma=25.0):
    rng = np.random.default_rng(SEED + 1)
    model.eval()
    scores = []
    with torch.no_grad():
        for crop in crops:
            noisy = noise.gaussian_noisy(crop, sigma, rng)
            to_tensor = lambda array: torch.from_numpy(array).permute(2, 0, 1)[None].float() / 255.0  # noqa: E731
            restored = model(to_tensor(noisy)).clamp(0, 1).mul(255).round().div(255)
            scores.append(psnr(restored, to_tensor(crop)))
    model.train()
    return float(np.mean(scores))


def save_checkpoint(work, state):
    path = os.path.join(work, "checkpoint.pt")
    torch.save(state, path + ".tmp")
    os.replace(path + ".tmp", path)


def export(model, path):
    model.eval()
    example = torch.rand(1, 3, 64, 64)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)

    class Clamped(torch.nn.Module):
        def __init__(self, inner):
            super().__init__()
            self.inner = inner

        def forward(self, photo):
            return self.inner(photo).clamp(0.0, 1.0)

    torch.onnx.export(Clamped(model), example, path + ".tmp", opset_version=ONNX_OPSET,
                      input_names=["input"], output_names=["output"],
                      dynamic_axes={"input": {2: "height", 3: "width"}, "output": {2: "height", 3: "width"}},
                      do_constant_folding=True)
    import onnx
    stored = onnx.load(path + ".tmp")
    stored.doc_string = ("Lumivane denoiser: a compact U-Net for blind colour denoising, trained by "
                         "tools/train_denoiser.py.")
    onnx.save(stored, path + ".tmp")
    os.replace(path + ".tmp", path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--work", default=".train", help="folder of the checkpoint and the log")
    parser.add_argument("--steps", type=int, default=3600, help="training steps in all")
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    parser.add_argument("--export", metavar="ONNX", help="write the trained network to this ONNX file")
    arguments = parser.parse_args()
    os.makedirs(arguments.work, exist_ok=True)
    torch.set_num_threads(arguments.threads)
    torch.manual_seed(SEED)

    model = network.LumivaneDenoiser().to(memory_format=torch.channels_last)
    optimizer = torch.optim.Adam(model.parameters(), lr=LEARNING_RATE)
    rng = np.random.default_rng(SEED)
    step = 0
    checkpoint_path = os.path.join(arguments.work, "checkpoint.pt")
    if os.path.exists(checkpoint_path):
        state = torch.load(checkpoint_path)
        model.load_state_dict(state["model"])
        optimizer.load_state_dict(state["optimizer"])
        rng.bit_generator.state = state["rng"]
        torch.set_rng_state(state["torch_rng"])
        step = state["step"]

    if arguments.export:
        export(model, arguments.export)
        log(arguments.work, f"exported step {step} to {arguments.export}")
        return

    images = photos.load_training_photos()
    weights = np.array([image.shape[0] * image.shape[1] for image in images], dtype=np.float64)
    weights /= weights.sum()
    validation = photos.validation_crops()
    log(arguments.work, f"{len(images)} training photos ({weights.size} weighted by area), "
        f"{len(validation)} validation crops; {network.parameter_count(model)} parameters, "
        f"{network.flops_per_pixel(model) / 1000:.1f} k FLOPs per pixel; resuming at step {step}")

    model.train()
    smoothed, started, first_step = None, time.time(), step
    while step < arguments.steps:
        for group in optimizer.param_groups:
            group["lr"] = learning_rate(step, arguments.steps)
        noisy, clean = random_batch(images, weights, rng)
        loss = functional.l1_loss(model(noisy), clean)
        optimizer.zero_grad(set_to_none=True)
        loss.backward()
        optimizer.step()
        step += 1
        smoothed = loss.item() if smoothed is None else 0.98 * smoothed + 0.02 * loss.item()

        if step % 10 == 0:
            rate = (time.time() - started) / (step - first_step)
            remaining = (arguments.steps - step) * rate
            print(f"\rstep {step}/{arguments.steps}  loss {smoothed:.5f}  {rate:.2f} s/step  "
                  f"ETA {remaining / 3600:.1f} h   ", end="", flush=True)
        if step % CHECKPOINT_EVERY == 0 or step == arguments.steps:
            save_checkpoint(arguments.work, {"model": model.state_dict(), "optimizer": optimizer.state_dict(),
                                             "rng": rng.bit_generator.state, "torch_rng": torch.get_rng_state(),
                                             "step": step})
        if step % VALIDATE_EVERY == 0 or step == arguments.steps:
            print()
            log(arguments.work, f"step {step}: loss {smoothed:.5f}, lr {learning_rate(step, arguments.steps):.2e}, "
                f"validation PSNR at sigma 25: {validate(model, validation):.2f} dB")
    log(arguments.work, "training done")


if __name__ == "__main__":
    main()
