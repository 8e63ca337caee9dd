#!/usr/bin/python3
"""Speed of the shipped denoiser through lumivane-denoise against non-local means, measured in one run.

    /usr/bin/python3 bench/denoise_speed.py
    /usr/bin/python3 bench/denoise_speed.py --model other.onnx --runs 3 --skip-24mp --json out.json

Goals:
- the whole 2560 × 1600 (4.1 MP) validation photo is denoised in no more than the time of OpenCV's
  fastNlMeansDenoisingColored (h = hColor = 0.8 × sigma, windows 7 and 21) on it (a 768 × 768 crop of
  it is timed too, for information: there the process's start weighs);
- a 24-megapixel photo (6000 × 4000) takes at most 6.5 × the 4.1 MP photo's time (the cost grows with
  the pixels and no faster), with a peak resident memory below 500 MiB;
- the FLOP rate, the network's FLOPs per pixel (bench/conv_flops.py) × the pixels its tiles cover on
  the 4.1 MP photo ÷ the batch tool's whole time, is at least half of what the same ONNX Runtime
  reaches in the same run on a model of plain 3 × 3 convolutions of 64 channels (its inference runs
  alone, through the engine's tiles: bench_engine_denoise tiles).
Every photo carries Gaussian noise of sigma 25. lumivane-denoise runs as one process per photo
(process start, runtime and model loading, decoding and encoding included) under /usr/bin/time -v,
which gives its peak resident memory; the two comparison photos go in and out as PNG, the 24 MP
photo as a camera would write it, JPEG (--format png for PNG). Non-local means is timed on the
photo in memory, the call alone, so the comparison is the strict one. Both use every core.
Uses Debian's python3-opencv and python3-numpy.
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

import cv2
import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from denoiser import noise, photos  # noqa: E402
import conv_flops  # noqa: E402

SIGMA = 25
SEED = 20261216
NLM_STRENGTH = 0.8 * SIGMA
NLM_TEMPLATE_WINDOW = 7
NLM_SEARCH_WINDOW = 21
SOURCE_PHOTO = "Path"  # a held-out validation photo, 2560 × 1600
LARGE_SIZE = (6000, 4000)  # 24 MP, 3:2 as a camera takes it
LARGE_GOAL_RATIO = 6.5  # of the 4.1 MP photo's time
LARGE_GOAL_PEAK_MIB = 500.0
FLOP_RATE_GOAL = 0.5
REFERENCE_SIZE = (1024, 1024)
JPEG_QUALITY = 95
TIME_PROGRAM = "/usr/bin/time"


def parse_arguments():
    build_dir = os.environ.get("BUILD_DIR", os.path.join(ROOT, "build"))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=build_dir, help="build directory (default: $BUILD_DIR or build/)")
    parser.add_argument("--model", help="the denoiser to time (default: BUILD_DIR/bin/models/lumivane-denoiser.onnx)")
    parser.add_argument("--runs", type=int, default=1, help="runs per comparison photo; the median counts (default 1)")
    parser.add_argument("--format", choices=("jpg", "png"), default="jpg", help="file format of the 24 MP photo")
    parser.add_argument("--skip-24mp", action="store_true", help="leave out the 24 MP photo")
    parser.add_argument("--nlm-24mp", action="store_true",
                        help="also time non-local means on the 24 MP photo (takes minutes)")
    parser.add_argument("--json", metavar="PATH", help="also write the figures to PATH as JSON")
    arguments = parser.parse_args()
    arguments.tool = os.path.join(arguments.build_dir, "bin", "lumivane-denoise")
    arguments.model = arguments.model or os.path.join(arguments.build_dir, "bin", "models", "lumivane-denoiser.onnx")
    arguments.engine_bench = os.path.join(arguments.build_dir, "bench", "bench_engine_denoise")
    for label, path in (("lumivane-denoise", arguments.tool), ("model", arguments.model),
                        ("bench_engine_denoise", arguments.engine_bench),
                        ("/usr/bin/time (Debian package time)", TIME_PROGRAM)):
        if not os.path.isfile(path):
            parser.error(f"no {label} at {path}")
    if arguments.runs < 1:
        parser.error("--runs must be at least 1")
    return arguments


def write_rgb(path, rgb):
    parameters = [cv2.IMWRITE_JPEG_QUALITY, JPEG_QUALITY] if path.endswith(".jpg") else []
    if not cv2.imwrite(path, np.ascontiguousarray(rgb[:, :, ::-1]), parameters):
        raise SystemExit(f"could not write {path}")


def run_tool(arguments, source, target, environment):
    """(wall seconds, peak resident MiB) of one lumivane-denoise process."""
    report = target + ".time"
    started = time.perf_counter()
    finished = subprocess.run([TIME_PROGRAM, "-v", "-o", report, arguments.tool, "--model", arguments.model,
                               source, target], env=environment, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True, check=False)
    seconds = time.perf_counter() - started
    if finished.returncode != 0:
        raise SystemExit(f"lumivane-denoise failed on {source} (status {finished.returncode}):\n{finished.stderr}")
    if finished.stderr.strip():
        print(finished.stderr.strip(), file=sys.stderr)
    if cv2.imread(target, cv2.IMREAD_REDUCED_COLOR_8) is None:
        raise SystemExit(f"lumivane-denoise wrote no readable photo at {target}")
    with open(report, encoding="utf-8") as stream:
        peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", stream.read())
    return seconds, int(peak.group(1)) / 1024.0


def run_nlm(noisy):
    noisy_bgr = np.ascontiguousarray(noisy[:, :, ::-1])
    started = time.perf_counter()
    cv2.fastNlMeansDenoisingColored(noisy_bgr, None, NLM_STRENGTH, NLM_STRENGTH,
                                    NLM_TEMPLATE_WINDOW, NLM_SEARCH_WINDOW)
    return time.perf_counter() - started


def engine_tiles(arguments, model, width, height):
    """{tiles, covered_pixels, whole_seconds, run_seconds} of one engine denoise of a photo of that size."""
    finished = subprocess.run([arguments.engine_bench, "tiles", model, str(width), str(height)],
                              capture_output=True, text=True, check=False)
    if finished.returncode != 0:
        raise SystemExit(f"bench_engine_denoise failed on {model}:\n{finished.stderr}")
    return {key: float(value) for key, value in (item.split("=") for item in finished.stdout.split())}


def flop_rates(arguments, megapixel_row, work):
    """The network's FLOP rate through the whole batch tool on the 4.1 MP photo, and the reference
    model's through bare inference runs, in GFLOPS."""
    width, height = (int(value) for value in re.findall(r"\d+", megapixel_row["photo"])[:2])
    network_flops = conv_flops.flops_per_pixel(arguments.model)
    covered = engine_tiles(arguments, arguments.model, width, height)
    reference = os.path.join(work, "conv_reference.onnx")
    conv_flops.write_reference_model(reference)
    reference_flops = conv_flops.flops_per_pixel(reference)
    reference_run = engine_tiles(arguments, reference, *REFERENCE_SIZE)
    return {"network_flops_per_pixel": network_flops, "covered_pixels": covered["covered_pixels"],
            "network_gflops": network_flops * covered["covered_pixels"] / megapixel_row["tool_seconds"] / 1e9,
            "network_bare_gflops": network_flops * covered["covered_pixels"] / covered["run_seconds"] / 1e9,
            "reference_flops_per_pixel": reference_flops,
            "reference_gflops": reference_flops * reference_run["covered_pixels"] / reference_run["run_seconds"] / 1e9}


def test_photos(skip_large):
    """(label, noisy RGB, file extension) of each photo timed, all from the held-out photo SOURCE_PHOTO."""
    path = dict(photos.photo_paths())[SOURCE_PHOTO]
    whole = photos.load_rgb(path)
    crop = dict(photos.validation_photos())[SOURCE_PHOTO]
    made = [(crop, "png"), (whole, "png")]
    if not skip_large:
        # Centre crop to 3:2, then up to 6000 × 4000: the smooth enlargement carries the added noise.
        width = min(whole.shape[1], whole.shape[0] * 3 // 2)
        height = width * 2 // 3
        top, left = (whole.shape[0] - height) // 2, (whole.shape[1] - width) // 2
        large = cv2.resize(whole[top:top + height, left:left + width], LARGE_SIZE, interpolation=cv2.INTER_CUBIC)
        made.append((large, None))
    result = []
    for index, (clean, extension) in enumerate(made):
        noisy = noise.gaussian_noisy(clean, float(SIGMA), np.random.default_rng([SEED, index]))
        height, width = noisy.shape[:2]
        label = f"{width} × {height} ({width * height / 1e6:.1f} MP)"
        result.append((label, noisy, extension))
    return result


def main():
    arguments = parse_arguments()
    rows = []
    with tempfile.TemporaryDirectory(prefix="lumivane-speed-") as work:
        environment = dict(os.environ)
        environment["APPDATA"] = os.path.join(work, "AppData")  # per-user files stay in the temporary folder
        for index, (label, noisy, extension) in enumerate(test_photos(arguments.skip_24mp)):
            large = extension is None
            extension = extension or arguments.format
            source = os.path.join(work, f"photo{index}.{extension}")
            target = os.path.join(work, f"photo{index}-denoised.{extension}")
            write_rgb(source, noisy)
            runs = 1 if large else arguments.runs
            tool_runs, nlm_runs = [], []
            for _ in range(runs):  # alternate, so that a burst of other load hits both alike
                tool_runs.append(run_tool(arguments, source, target, environment))
                if not large or arguments.nlm_24mp:
                    nlm_runs.append(run_nlm(noisy))
            seconds = statistics.median(run[0] for run in tool_runs)
            row = {"photo": label, "format": extension, "megapixels": noisy.shape[0] * noisy.shape[1] / 1e6,
                   "runs": runs, "tool_seconds": seconds, "tool_runs": [run[0] for run in tool_runs],
                   "peak_rss_mib": max(run[1] for run in tool_runs),
                   "nlm_seconds": statistics.median(nlm_runs) if nlm_runs else None, "nlm_runs": nlm_runs}
            if large:
                limit = LARGE_GOAL_RATIO * rows[-1]["tool_seconds"]
                row["goal"] = f"≤ {LARGE_GOAL_RATIO} × 4.1 MP ({limit:.1f} s), peak < {LARGE_GOAL_PEAK_MIB:.0f} MiB"
                row["met"] = seconds <= limit and row["peak_rss_mib"] < LARGE_GOAL_PEAK_MIB
            elif index == 0:
                row["goal"], row["met"] = "—", None
            else:
                row["goal"], row["met"] = "≤ NLM", seconds <= row["nlm_seconds"]
            rows.append(row)
            print(f"  {label}: lumivane-denoise {seconds:.2f} s" +
                  (f", NLM {row['nlm_seconds']:.2f} s" if nlm_runs else ""), file=sys.stderr, flush=True)
        rates = flop_rates(arguments, rows[1], work)

    print(f"Gaussian noise σ {SIGMA} on the held-out photo {SOURCE_PHOTO}; model {os.path.basename(arguments.model)}; "
          f"{os.cpu_count()} cores, OpenCV threads {cv2.getNumThreads()}.\n")
    print("| Photo | File | lumivane-denoise (s) | s/MP | Peak RSS (MiB) | Non-local means (s) | Ratio | Goal | |")
    print("|---|---|---:|---:|---:|---:|---:|---|---|")
    for row in rows:
        nlm = "—" if row["nlm_seconds"] is None else f"{row['nlm_seconds']:.2f}"
        ratio = "—" if row["nlm_seconds"] is None else f"{row['tool_seconds'] / row['nlm_seconds']:.2f}"
        print(f"| {row['photo']} | {row['format'].upper()} | {row['tool_seconds']:.2f} | "
              f"{row['tool_seconds'] / row['megapixels']:.2f} | {row['peak_rss_mib']:.0f} | {nlm} | {ratio} | "
              f"{row['goal']} | {'' if row['met'] is None else 'met' if row['met'] else 'not met'} |")
    print("\nlumivane-denoise: one process per photo, whole wall time (start, loading, decoding, denoising, "
          "encoding), median of the runs. Non-local means: the call alone on the photo in memory.")

    share = rates["network_gflops"] / rates["reference_gflops"]
    print(f"\nFLOP rate on the 4.1 MP photo: {rates['network_flops_per_pixel'] / 1000:.1f} k FLOPs per pixel × "
          f"{rates['covered_pixels'] / 1e6:.2f} MP covered by the tiles: {rates['network_gflops']:.0f} GFLOPS through "
          f"the whole batch tool ({rates['network_bare_gflops']:.0f} GFLOPS in the inference runs alone), against "
          f"{rates['reference_gflops']:.0f} GFLOPS of the 3 × 3 convolution model's inference runs: {share:.0%} "
          f"(goal ≥ {FLOP_RATE_GOAL:.0%}: {'met' if share >= FLOP_RATE_GOAL else 'not met'}).")

    if arguments.json:
        with open(arguments.json, "w", encoding="utf-8") as stream:
            json.dump({"model": arguments.model, "sigma": SIGMA, "cores": os.cpu_count(), "photos": rows,
                       "flop_rates": rates},
                      stream, indent=2)
            stream.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
