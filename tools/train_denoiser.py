#!/usr/bin/python3
"""Trains the shipped denoiser and exports it to ONNX.

    /usr/bin/python3 tools/train_denoiser.py --work .train
    /usr/bin/python3 tools/train_denoiser.py --work .train --compact resources/models/training-checkpoint.pt
    /usr/bin/python3 tools/train_denoiser.py --work .train --export resources/models/lumivane-denoiser.onnx

Training resumes from WORK/checkpoint.pt, so an interrupted run continues where it stopped; without one
it resumes from the compact checkpoint that the repository carries (resources/models/
training-checkpoint.pt), and without that too it starts from the weights of the shipped ONNX model
that fit (blocks the network has gained start as the identity). --compact writes the latest state
small enough to commit (the optimiser's moments in bfloat16), so that a run that outlives a sitting
continues in the next. The log goes to WORK/train.log. With fixed seeds the same command reproduces
the model (up to the rounding order of the CPU's threads). Needs Debian's python3-torch,
python3-opencv, python3-skimage, python3-onnx, libopenblas0-pthread and the wallpaper packages that
tools/denoiser/photos.py lists.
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
from denoiser import camera, network, noise, photos  # noqa: E402

SEED = 20261216
PATCH = 96
BATCH = 16
# The run's phases: (the step it ends at, its peak learning rate, its loss). Each warms up over WARM_UP
# steps and falls along a cosine to FINAL_LEARNING_RATE. The first fine-tuned the shipped weights at
# half the rate they were first trained at; the second restarts lower, after the network gained its
# full-size block, and the third at the same rate, after its bottom level widened. What grows starts
# without effect, so each phase begins from what the last one made. The last phase turns from the L1
# loss, which learns fast and keeps clean detail exact, to the squared error, whose optimum is the
# mean of what the noise leaves possible, the output that PSNR scores best. The fifth teaches the grain
# of real cameras' JPEGs on soft scenes (tools/denoiser/grain.py), with Adam carried on.
# The sixth goes on from the fifth's end at a lower rate with more of the grain, to learn how far the
# real photos' figure moves when the mix leans towards it. Each phase names the mix of noise it ran
# with (tools/denoiser/noise.py), so that a run from an earlier checkpoint draws what that phase drew.
GRAIN_MIX = noise.Mix(grain=0.55, camera=0.28, clean=0.10, soft_clean=0.35)
PHASES = ((12000, 5e-4, "l1", noise.CAMERA_MIX), (18000, 2.5e-4, "l1", noise.CAMERA_MIX),
          (24000, 2.5e-4, "l1", noise.CAMERA_MIX), (25000, 3e-5, "mse", noise.CAMERA_MIX),
          (37000, 1e-4, "mse", noise.MIX), (43000, 5e-5, "mse", GRAIN_MIX))
LOSSES = {"l1": functional.l1_loss, "mse": functional.mse_loss}
FINAL_LEARNING_RATE = 1e-5
WARM_UP = 200
# The weights that are validated, exported and shipped are an exponential average of the trained ones
# over about the last thousand steps: at the learning rates that still teach, one checkpoint's figures
# scatter by 0.1 to 0.3 dB around the run's course, and the average sits in the middle of it.
AVERAGE_DECAY = 0.999
CHECKPOINT_EVERY = 50
VALIDATE_EVERY = 500
ONNX_OPSET = 17
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHIPPED_MODEL = os.path.join(ROOT, "resources", "models", "lumivane-denoiser.onnx")
CARRIED_CHECKPOINT = os.path.join(ROOT, "resources", "models", "training-checkpoint.pt")


def log(work, text):
    line = time.strftime("%Y-%m-%d %H:%M:%S ") + text
    print(line, flush=True)
    with open(os.path.join(work, "train.log"), "a", encoding="utf-8") as stream:
        stream.write(line + "\n")


def phase(step):
    """(the step it starts at, the step it ends at, its peak learning rate, its loss, its mix of noise)
    of the step's phase; steps beyond the last phase belong to it."""
    start = 0
    for end, *rest in PHASES[:-1]:
        if step < end:
            return (start, end, *rest)
        start = end
    return (start, *PHASES[-1])


def learning_rate(step):
    """Within the step's phase: a linear warm-up over its first steps, then a cosine down to the final
    rate at its end."""
    start, end, peak, *_ = phase(step)
    offset = step - start
    if offset < WARM_UP:
        return peak * (offset + 1) / WARM_UP
    progress = min(1.0, (offset - WARM_UP) / max(1, end - start - WARM_UP))
    return FINAL_LEARNING_RATE + 0.5 * (peak - FINAL_LEARNING_RATE) * (1 + math.cos(math.pi * progress))


def random_batch(images, weights, rng, mix):
    clean, noisy = [], []
    for _ in range(BATCH):
        image = images[rng.choice(len(images), p=weights)]
        degraded, target = noise.training_pair(image, PATCH, rng, mix)
        noisy.append(degraded)
        clean.append(target)

    def tensor(patches):
        # Channels-last is the layout in which oneDNN's convolutions run fastest on the CPU.
        return torch.from_numpy(np.stack(patches)).permute(0, 3, 1, 2).float().div_(255.0).contiguous(
            memory_format=torch.channels_last)

    return tensor(noisy), tensor(clean)


def psnr(mse):
    return 10 * math.log10(1.0 / max(mse, 1e-12))


def to_tensor(array):
    return torch.from_numpy(np.ascontiguousarray(array)).permute(2, 0, 1)[None].float() / 255.0


def validate(model, crops, real_pairs):
    """PSNR on the held-out crops (on their 384 × 384 centres, for time) of Gaussian noise of sigma 25
    and of the benchmark's medium camera noise (mean over the crops), of the clean crop given as it is
    (over all crops), and of real cameras' photos against the mean of many shots (never trained on)."""
    rng = np.random.default_rng(SEED + 1)
    pairs = {"sigma 25": [], "camera medium": [], "clean": [], "real": real_pairs}
    for index, crop in enumerate(crops):
        offset = (crop.shape[0] - 384) // 2
        crop = crop[offset:offset + 384, offset:offset + 384]
        pairs["sigma 25"].append((noise.gaussian_noisy(crop, 25.0, rng), crop))
        pairs["camera medium"].append(camera.photograph(crop, camera.benchmark_camera("medium", index, SEED), rng))
        pairs["clean"].append((crop, crop))
    model.eval()
    with torch.no_grad():
        errors = {name: [torch.mean((model(to_tensor(noisy)).clamp(0, 1).mul(255).round().div(255)
                                     - to_tensor(target)) ** 2).item() for noisy, target in values]
                  for name, values in pairs.items()}
    model.train()
    scores = {name: float(np.mean([psnr(error) for error in values])) for name, values in errors.items()}
    # A clean crop that comes out exactly as it went in has no finite PSNR, so the clean figure is the
    # PSNR of the crops' mean error rather than the mean of their PSNRs.
    scores["clean"] = psnr(float(np.mean(errors["clean"])))
    return ", ".join(f"{name} {value:.2f} dB" for name, value in scores.items())


def save_checkpoint(path, state):
    torch.save(state, path + ".tmp")
    os.replace(path + ".tmp", path)


def compact(state):
    """The state with the optimiser's moments in bfloat16 (its range, half the bytes): small enough to
    commit, and precise enough for Adam to go on from."""
    optimizer = {"param_groups": state["optimizer"]["param_groups"],
                 "state": {key: {name: value.to(torch.bfloat16) if torch.is_tensor(value) and value.dim() else value
                                 for name, value in moments.items()}
                           for key, moments in state["optimizer"]["state"].items()}}
    return dict(state, optimizer=optimizer)


def expand(state):
    for moments in state["optimizer"]["state"].values():
        for name, value in moments.items():
            if torch.is_tensor(value) and value.dtype == torch.bfloat16:
                moments[name] = value.float()
    return state


def shapes(state):
    return {name: tuple(value.shape) for name, value in state.items()}


def fitting_weights(model, stored):
    """Takes the stored weights of every parameter of the same name, where they fit; the rest keep
    their initial values (a block's zero output convolution makes a new block the identity). A
    widened level takes the stored weights into its first channels, and its new channels start with
    no way into the old ones, so the grown network first computes what the stored one did: in every
    convolution the weights from a new input channel to an old output channel are zero. The new
    channels' own weights keep their random start, so that they learn."""
    state = model.state_dict()
    transposed = {f"{name}.weight" for name, module in model.named_modules()
                  if isinstance(module, torch.nn.ConvTranspose2d)}
    taken = 0
    for name, value in state.items():
        if name not in stored:
            continue
        old = torch.as_tensor(stored[name])
        if old.dim() != value.dim() or any(kept > room for kept, room in zip(old.shape, value.shape)):
            continue
        grown = value.clone()
        if old.dim() == 4 and old.shape != value.shape:
            output_axis, input_axis = (1, 0) if name in transposed else (0, 1)
            new_inputs_to_old_outputs = [slice(None)] * 4
            new_inputs_to_old_outputs[output_axis] = slice(0, old.shape[output_axis])
            new_inputs_to_old_outputs[input_axis] = slice(old.shape[input_axis], None)
            grown[tuple(new_inputs_to_old_outputs)] = 0
        grown[tuple(slice(0, size) for size in old.shape)] = old
        state[name] = grown
        taken += 1
    model.load_state_dict(state)
    return taken, len(state)


def shipped_weights(model, path):
    """The shipped ONNX model's weights, where they fit."""
    import onnx
    from onnx import numpy_helper
    return fitting_weights(model, {initializer.name.removeprefix("inner."): numpy_helper.to_array(initializer)
                                   for initializer in onnx.load(path).graph.initializer})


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
    parser.add_argument("--steps", type=int, default=PHASES[-1][0], help="stop after this many steps in all")
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    parser.add_argument("--export", metavar="ONNX", help="write the trained network to this ONNX file")
    parser.add_argument("--compact", metavar="PT", help="write the latest checkpoint, compacted, to this file")
    arguments = parser.parse_args()
    os.makedirs(arguments.work, exist_ok=True)
    torch.set_num_threads(arguments.threads)
    torch.manual_seed(SEED)

    model = network.LumivaneDenoiser().to(memory_format=torch.channels_last)
    average = network.LumivaneDenoiser().to(memory_format=torch.channels_last)
    optimizer = torch.optim.Adam(model.parameters(), lr=PHASES[0][1])
    rng = np.random.default_rng(SEED)
    step = 0
    checkpoint_path = os.path.join(arguments.work, "checkpoint.pt")
    resume_from = next((path for path in (checkpoint_path, CARRIED_CHECKPOINT) if os.path.exists(path)), None)
    if resume_from:
        state = expand(torch.load(resume_from))
        rng.bit_generator.state = state["rng"]
        torch.set_rng_state(state["torch_rng"])
        step = state["step"]
        origin = f"{resume_from} at step {step}"
        if shapes(state["model"]) == shapes(model.state_dict()):
            model.load_state_dict(state["model"])
            optimizer.load_state_dict(state["optimizer"])
            if "average" in state:
                average.load_state_dict(state["average"])
            else:
                origin += ", its average starting there"
        else:
            # The network has grown since: what was there goes on, what is new starts without effect,
            # and Adam starts afresh (its moments belong to the old parameters).
            taken, total = fitting_weights(model, state["model"])
            origin += f", grown ({taken} of {total} tensors taken, a fresh optimiser)"
    else:
        taken, total = shipped_weights(model, SHIPPED_MODEL)
        origin = f"the shipped model's weights ({taken} of {total} tensors)"
    if not resume_from or "average" not in state or shapes(state["model"]) != shapes(model.state_dict()):
        average.load_state_dict(model.state_dict())

    if arguments.export:
        export(average, arguments.export)
        log(arguments.work, f"exported step {step} to {arguments.export}")
        return
    if arguments.compact:
        if not resume_from:
            parser.error("no checkpoint to compact")
        save_checkpoint(arguments.compact, compact(state))
        log(arguments.work, f"compacted step {step} to {arguments.compact}")
        return

    images = photos.load_training_photos()
    weights = np.array([image.shape[0] * image.shape[1] for image in images], dtype=np.float64)
    weights /= weights.sum()
    validation = photos.validation_crops()
    real_pairs = [(noisy, mean) for _, noisy, mean in photos.real_noise_pairs()]
    log(arguments.work, f"{len(images)} training photos ({weights.size} weighted by area), "
        f"{len(validation)} validation crops, {len(real_pairs)} real pairs; "
        f"{network.parameter_count(model)} parameters, "
        f"{network.flops_per_pixel(model) / 1000:.1f} k FLOPs per pixel; starting from {origin}")

    model.train()
    smoothed, started, first_step = None, time.time(), step
    while step < arguments.steps:
        for group in optimizer.param_groups:
            group["lr"] = learning_rate(step)
        start, _, _, loss_name, mix = phase(step)
        if step == start and step > 0 and phase(step - 1)[3] != loss_name:
            # Adam's moments scale with the loss's gradients, which near the optimum are far smaller for
            # the squared error than for L1: moments carried across would hold its steps small for
            # about a thousand steps.
            optimizer.state.clear()
        noisy, clean = random_batch(images, weights, rng, mix)
        loss = LOSSES[loss_name](model(noisy), clean)
        optimizer.zero_grad(set_to_none=True)
        loss.backward()
        optimizer.step()
        with torch.no_grad():
            for averaged, trained in zip(average.parameters(), model.parameters()):
                averaged.lerp_(trained, 1.0 - AVERAGE_DECAY)
        step += 1
        smoothed = loss.item() if smoothed is None else 0.98 * smoothed + 0.02 * loss.item()

        if step % 10 == 0:
            rate = (time.time() - started) / (step - first_step)
            remaining = (arguments.steps - step) * rate
            print(f"\rstep {step}/{arguments.steps}  loss {smoothed:.5f}  {rate:.2f} s/step  "
                  f"ETA {remaining / 3600:.1f} h   ", end="", flush=True)
        if step % CHECKPOINT_EVERY == 0 or step == arguments.steps:
            save_checkpoint(checkpoint_path, {"model": model.state_dict(), "average": average.state_dict(),
                                              "optimizer": optimizer.state_dict(),
                                              "rng": rng.bit_generator.state, "torch_rng": torch.get_rng_state(),
                                              "step": step})
        if step % VALIDATE_EVERY == 0 or step == arguments.steps:
            print()
            log(arguments.work, f"step {step}: loss {smoothed:.5f}, lr {learning_rate(step):.2e}, "
                f"validation of the average: {validate(average, validation, real_pairs)}")
    log(arguments.work, "training done")


if __name__ == "__main__":
    main()
