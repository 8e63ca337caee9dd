#!/usr/bin/python3
"""Quality of the shipped denoiser beside non-local means, the demo filter and the noisy input.

    /usr/bin/python3 bench/denoise_quality.py
    /usr/bin/python3 bench/denoise_quality.py --model other.onnx --sigmas 25 --photos 2 --json out.json

On the held-out validation crops (tools/denoiser/photos.py, never trained on) and for each noise
sigma, adds Gaussian noise with a fixed seed and measures, against the clean crop, the mean PSNR and
SSIM of:
- lumivane-denoise with the shipped model (BUILD_DIR/bin/models/lumivane-denoiser.onnx);
- OpenCV's fastNlMeansDenoisingColored, h = hColor = 0.8 × sigma, windows 7 and 21;
- lumivane-denoise with the demo filter (BUILD_DIR/bin/models/lumivane-demo-bilateral.onnx);
- the noisy input.
The photos reach lumivane-denoise as PNG files, one process per photo, so its time per photo
includes starting the process, loading ONNX Runtime and the model, decoding and encoding; the
start-up part alone is measured on a tiny photo and printed too. Non-local means is timed on the
photo in memory, the call alone. Both use every core. Prints Markdown tables; figures in the README
and the model card come from here. Uses Debian's python3-opencv, python3-skimage and python3-numpy.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import cv2
import numpy as np
from skimage.metrics import peak_signal_noise_ratio, structural_similarity

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from denoiser import noise, photos  # noqa: E402

SIGMAS = (15, 25, 50)
SEED = 20261216  # the noise of photo i at sigma s comes from the seed (SEED, s, i)
NLM_STRENGTH = 0.8  # h = hColor = 0.8 × sigma
NLM_TEMPLATE_WINDOW = 7
NLM_SEARCH_WINDOW = 21
GOAL_DB = 2.5  # the shipped model's lead over non-local means at every sigma
STARTUP_RUNS = 3


def tool_parser(description):
    """The options every quality benchmark of the batch tool takes: the build and the model."""
    build_dir = os.environ.get("BUILD_DIR", os.path.join(ROOT, "build"))
    parser = argparse.ArgumentParser(description=description.split("\n\n")[0])
    parser.add_argument("--build-dir", default=build_dir, help="build directory (default: $BUILD_DIR or build/)")
    parser.add_argument("--model",
                        help="the denoiser to measure (default: BUILD_DIR/bin/models/lumivane-denoiser.onnx)")
    return parser


def parse_arguments():
    parser = tool_parser(__doc__)
    parser.add_argument("--demo-model",
                        help="the demo filter (default: BUILD_DIR/bin/models/lumivane-demo-bilateral.onnx)")
    parser.add_argument("--sigmas", default=",".join(map(str, SIGMAS)), help="comma-separated noise sigmas (of 255)")
    parser.add_argument("--photos", type=int, help="use only the first N validation photos (quick runs)")
    parser.add_argument("--json", metavar="PATH", help="also write the figures to PATH as JSON")
    arguments = parser.parse_args()
    models = os.path.join(arguments.build_dir, "bin", "models")
    arguments.tool = os.path.join(arguments.build_dir, "bin", "lumivane-denoise")
    arguments.model = arguments.model or os.path.join(models, "lumivane-denoiser.onnx")
    arguments.demo_model = arguments.demo_model or os.path.join(models, "lumivane-demo-bilateral.onnx")
    arguments.sigmas = [int(value) for value in arguments.sigmas.split(",") if value.strip()]
    for label, path in (("lumivane-denoise", arguments.tool), ("model", arguments.model),
                        ("demo model", arguments.demo_model)):
        if not os.path.isfile(path):
            parser.error(f"no {label} at {path} (build first, or choose one with the options)")
    return arguments


def write_rgb(path, rgb):
    if not cv2.imwrite(path, np.ascontiguousarray(rgb[:, :, ::-1])):
        raise SystemExit(f"could not write {path}")


def read_rgb(path):
    image = cv2.imread(path, cv2.IMREAD_COLOR)
    if image is None:
        raise SystemExit(f"could not read {path}")
    return np.ascontiguousarray(image[:, :, ::-1])


def write_json(path, document):
    with open(path, "w", encoding="utf-8") as stream:
        json.dump(document, stream, indent=2)
        stream.write("\n")


def tool_environment(work):
    """The tool's per-user files go to the temporary folder, never to the user's own."""
    environment = dict(os.environ)
    environment["APPDATA"] = os.path.join(work, "AppData")
    return environment


def run_tool(tool, model, source, target, environment):
    """Wall seconds of one lumivane-denoise process on one photo."""
    started = time.perf_counter()
    finished = subprocess.run([tool, "--model", model, source, target], env=environment,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
    seconds = time.perf_counter() - started
    if finished.returncode != 0:
        raise SystemExit(f"lumivane-denoise failed on {source} (status {finished.returncode}):\n{finished.stderr}")
    if finished.stderr.strip():  # a warning, such as not-a-number pixels: show it beside the figures
        print(finished.stderr.strip(), file=sys.stderr)
    return seconds


def startup_seconds(tool, model, work, environment):
    """Median wall time of the tool on a 16 × 16 photo: process start, runtime and model loading."""
    source, target = os.path.join(work, "tiny.png"), os.path.join(work, "tiny-out.png")
    write_rgb(source, np.full((16, 16, 3), 128, np.uint8))
    return statistics.median(run_tool(tool, model, source, target, environment) for _ in range(STARTUP_RUNS))


def scores(clean, result):
    return (peak_signal_noise_ratio(clean, result, data_range=255),
            structural_similarity(clean, result, channel_axis=2, data_range=255))


def measure_sigma(sigma, crops, arguments, work, environment):
    """{method: [(psnr, ssim, seconds or None) per photo]} at one sigma."""
    figures = {"shipped": [], "nlm": [], "demo": [], "noisy": []}
    strength = NLM_STRENGTH * sigma
    for index, (name, clean) in enumerate(crops):
        noisy = noise.gaussian_noisy(clean, float(sigma), np.random.default_rng([SEED, sigma, index]))
        figures["noisy"].append((*scores(clean, noisy), None))

        source = os.path.join(work, f"{name}-sigma{sigma}.png")
        write_rgb(source, noisy)
        for method, model in (("shipped", arguments.model), ("demo", arguments.demo_model)):
            target = os.path.join(work, f"{name}-sigma{sigma}-{method}.png")
            seconds = run_tool(arguments.tool, model, source, target, environment)
            result = read_rgb(target)
            if result.shape != clean.shape:
                raise SystemExit(f"lumivane-denoise gave {result.shape} for a {clean.shape} photo")
            figures[method].append((*scores(clean, result), seconds))

        noisy_bgr = np.ascontiguousarray(noisy[:, :, ::-1])
        started = time.perf_counter()
        denoised = cv2.fastNlMeansDenoisingColored(noisy_bgr, None, strength, strength,
                                                   NLM_TEMPLATE_WINDOW, NLM_SEARCH_WINDOW)
        seconds = time.perf_counter() - started
        figures["nlm"].append((*scores(clean, denoised[:, :, ::-1]), seconds))
        print(f"  sigma {sigma}, {name}: " + ", ".join(
            f"{method} {values[-1][0]:.2f} dB" for method, values in figures.items()), file=sys.stderr, flush=True)
    return figures


def summary(per_photo):
    seconds = [entry[2] for entry in per_photo]
    return {"psnr": statistics.fmean(entry[0] for entry in per_photo),
            "ssim": statistics.fmean(entry[1] for entry in per_photo),
            "seconds_per_photo": None if None in seconds else statistics.fmean(seconds),
            "per_photo": [{"psnr": p, "ssim": s, "seconds": t} for p, s, t in per_photo]}


def main():
    arguments = parse_arguments()
    crops = photos.validation_photos()[:arguments.photos]
    labels = {"shipped": f"lumivane-denoise, {os.path.basename(arguments.model)}",
              "nlm": f"OpenCV non-local means (h = hColor = {NLM_STRENGTH} σ, "
                     f"windows {NLM_TEMPLATE_WINDOW}/{NLM_SEARCH_WINDOW})",
              "demo": f"lumivane-denoise, {os.path.basename(arguments.demo_model)}",
              "noisy": "noisy input"}
    results = {}
    with tempfile.TemporaryDirectory(prefix="lumivane-quality-") as work:
        environment = tool_environment(work)
        startup = startup_seconds(arguments.tool, arguments.model, work, environment)
        for sigma in arguments.sigmas:
            results[sigma] = {method: summary(values)
                              for method, values in measure_sigma(sigma, crops, arguments, work, environment).items()}

    size = crops[0][1].shape
    print(f"Validation photos: {len(crops)} crops of {size[1]} × {size[0]} ({', '.join(name for name, _ in crops)}); "
          f"Gaussian noise, seed {SEED}; {os.cpu_count()} cores, OpenCV threads {cv2.getNumThreads()}.\n")
    print("| Method | σ | PSNR (dB) | SSIM | s/photo |")
    print("|---|---:|---:|---:|---:|")
    for sigma, methods in results.items():
        for method, figures in methods.items():
            seconds = "—" if figures["seconds_per_photo"] is None else f"{figures['seconds_per_photo']:.2f}"
            print(f"| {labels[method]} | {sigma} | {figures['psnr']:.2f} | {figures['ssim']:.4f} | {seconds} |")
    print(f"\nlumivane-denoise's s/photo is one process per photo, PNG in and out: it includes {startup:.2f} s of "
          "process start and runtime and model loading (measured on a 16 × 16 photo). Non-local means is the "
          "call alone on the photo in memory.\n")

    leads = {sigma: methods["shipped"]["psnr"] - methods["nlm"]["psnr"] for sigma, methods in results.items()}
    print("| σ | shipped − NLM (dB) | goal | |")
    print("|---:|---:|---:|---|")
    for sigma, lead in leads.items():
        verdict = "met" if lead >= GOAL_DB else f"{GOAL_DB - lead:.2f} dB short"
        print(f"| {sigma} | {lead:+.2f} | +{GOAL_DB:.1f} | {verdict} |")

    if arguments.json:
        document = {"photos": [name for name, _ in crops], "crop": [size[1], size[0]], "seed": SEED,
                    "model": arguments.model, "demo_model": arguments.demo_model, "cores": os.cpu_count(),
                    "startup_seconds": startup, "methods": labels, "goal_db": GOAL_DB,
                    "sigmas": {str(sigma): methods for sigma, methods in results.items()},
                    "shipped_minus_nlm_db": {str(sigma): lead for sigma, lead in leads.items()}}
        write_json(arguments.json, document)
    return 0


if __name__ == "__main__":
    sys.exit(main())
