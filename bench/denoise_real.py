#!/usr/bin/python3
"""The shipped denoiser on real cameras' photos, beside non-local means at its best, in one run.

    /usr/bin/python3 bench/denoise_real.py
    /usr/bin/python3 bench/denoise_real.py --pairs DIR --model other.onnx --json out.json
    /usr/bin/python3 bench/denoise_real.py --pictures resources/models/real-noise.png

Each pair is a crop as a camera wrote it (NAME_real.png) beside the mean of many shots of the same
still scene (NAME_mean.png), which serves as the noise-free truth; by default the pairs are read where
they lie, outside the project (tools/denoiser/photos.py, REAL_NOISE_PAIRS), and never copied in or
trained on. Every crop is scored by PSNR and SSIM against its mean: as the camera wrote it, through
OpenCV's fastNlMeansDenoisingColored at its best (the h and hColor of a grid whose mean PSNR over all
crops is highest) and through lumivane-denoise with the shipped model. Prints a line per crop, a line
per camera (the name before "_iso") and the mean, then where the error lies: on flat and textured
pixels, dark and bright ones, and in its coarse and fine parts.

Goal: the network at least 1 dB above non-local means at its best, over all crops. --pictures writes
side-by-side crops (noisy, non-local means, network, mean; a row per camera). Uses Debian's
python3-opencv, python3-skimage and python3-numpy.
"""

import math
import os
import statistics
import sys
import tempfile

import cv2
import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from denoiser import photos  # noqa: E402
from denoise_camera import mean, network, nlm  # noqa: E402
from denoise_quality import scores, tool_environment, tool_parser, write_json, write_rgb  # noqa: E402

NLM_H = (2, 3, 4, 5, 6, 7, 8, 10)
NLM_COLOUR_FACTORS = (1.0, 1.5, 2.0)  # hColor = h × factor
GOAL_DB = 1.0
PICTURE_CROP = 160  # pixels of each crop in the pictures, shown at 2 ×
# Where the error lies: the mean image's pixels by their fine detail (the luma's distance from its
# Gaussian blur of DETAIL_BLUR pixels, of 255) and by their brightness; and the error split at a
# Gaussian blur of COARSE_BLUR pixels into its coarse part (blotches, a shift of colour) and its fine one.
DETAIL_BLUR = 1.5
FLAT_DETAIL, TEXTURED_DETAIL = 1.0, 3.0
DARK_LUMA, BRIGHT_LUMA = 60, 150
COARSE_BLUR = 3.0


def parse_arguments():
    parser = tool_parser(__doc__)
    parser.add_argument("--pairs", default=photos.REAL_NOISE_PAIRS, help="folder of NAME_real.png and NAME_mean.png")
    parser.add_argument("--json", metavar="PATH", help="also write the figures to PATH as JSON")
    parser.add_argument("--pictures", metavar="PNG", help="write side-by-side crops to this PNG file")
    arguments = parser.parse_args()
    arguments.tool = os.path.join(arguments.build_dir, "bin", "lumivane-denoise")
    arguments.model = arguments.model or os.path.join(arguments.build_dir, "bin", "models", "lumivane-denoiser.onnx")
    for label, path in (("lumivane-denoise", arguments.tool), ("model", arguments.model)):
        if not os.path.isfile(path):
            parser.error(f"no {label} at {path} (build first, or choose one with the options)")
    return arguments


def best_nlm(pairs):
    """(h, hColor, [result per crop]) of the grid's best mean PSNR over all crops."""
    best = None
    for h in NLM_H:
        for factor in NLM_COLOUR_FACTORS:
            results = [nlm(noisy, h, h * factor) for _, noisy, _ in pairs]
            psnr = statistics.fmean(scores(truth, result)[0] for (_, _, truth), result in zip(pairs, results))
            if best is None or psnr > best[0]:
                best = (psnr, h, h * factor, results)
    return best[1:]


def error_regions(pairs, nlm_results, net_results):
    """{region: (RMSE of noisy, non-local means, network)}, pooled over the pixels of every crop."""
    sums = {}

    def add(region, mask, errors):
        totals = sums.setdefault(region, [0.0, 0.0, 0.0, 0])
        for index, error in enumerate(errors):
            totals[index] += float((error[mask] ** 2).sum())
        totals[3] += int(mask.sum()) * 3

    for (_, noisy, truth), denoised, net in zip(pairs, nlm_results, net_results):
        truth_values = truth.astype(np.float32)
        luma = truth_values.mean(axis=2)
        detail = np.abs(luma - cv2.GaussianBlur(luma, (0, 0), DETAIL_BLUR))
        errors = [image.astype(np.float32) - truth_values for image in (noisy, denoised, net)]
        for region, mask in (("flat", detail < FLAT_DETAIL), ("textured", detail > TEXTURED_DETAIL),
                             ("dark", luma < DARK_LUMA), ("bright", luma > BRIGHT_LUMA)):
            add(region, mask, errors)
        everywhere = np.ones(luma.shape, bool)
        coarse = [cv2.GaussianBlur(error, (0, 0), COARSE_BLUR) for error in errors]
        add("all, coarse part", everywhere, coarse)
        add("all, fine part", everywhere, [error - part for error, part in zip(errors, coarse)])
    return {region: tuple(math.sqrt(total / totals[3]) for total in totals[:3]) for region, totals in sums.items()}


def camera_of(name):
    return name.split("_iso")[0]


def picture(rows, path):
    """One crop from the middle of the first pair of each camera: noisy, non-local means, network, mean."""
    tiles = []
    for images in rows:
        top, left = (images[0].shape[0] - PICTURE_CROP) // 2, (images[0].shape[1] - PICTURE_CROP) // 2
        gap = np.full((PICTURE_CROP, 4, 3), 32, np.uint8)
        crops = [image[top:top + PICTURE_CROP, left:left + PICTURE_CROP] for image in images]
        tiles.append(np.hstack([part for crop in crops for part in (crop, gap)][:-1]))
        tiles.append(np.full((4, tiles[-1].shape[1], 3), 32, np.uint8))
    sheet = np.vstack(tiles[:-1])
    write_rgb(path, cv2.resize(sheet, (sheet.shape[1] * 2, sheet.shape[0] * 2), interpolation=cv2.INTER_NEAREST))


def main():
    arguments = parse_arguments()
    pairs = photos.real_noise_pairs(arguments.pairs)
    if not pairs:
        raise SystemExit(f"no pairs in {arguments.pairs}")
    h, colour_h, nlm_results = best_nlm(pairs)
    with tempfile.TemporaryDirectory(prefix="lumivane-real-") as work:
        net_figures, net_results = network(pairs, arguments, work, tool_environment(work), "real")
    rows = [{"name": name, "noisy": scores(truth, noisy), "nlm": scores(truth, denoised), "network": figures}
            for (name, noisy, truth), denoised, figures in zip(pairs, nlm_results, net_figures)]

    print(f"Real pairs: {len(pairs)} crops from {arguments.pairs}; non-local means at its best: h {h}, "
          f"hColor {colour_h:g}; {os.cpu_count()} cores.\n")
    print("| Crop | Noisy | Non-local means | lumivane-denoise | Lead |")
    print("|---|---:|---:|---:|---:|")

    def line(label, group):
        noisy, nlm_figures, net = ([row[key] for row in group] for key in ("noisy", "nlm", "network"))
        lead = mean(net, 0) - mean(nlm_figures, 0)
        print(f"| {label} | {mean(noisy, 0):.2f} dB / {mean(noisy, 1):.3f} | {mean(nlm_figures, 0):.2f} dB / "
              f"{mean(nlm_figures, 1):.3f} | {mean(net, 0):.2f} dB / {mean(net, 1):.3f} | {lead:+.2f} dB |")
        return lead

    for row in rows:
        line(row["name"], [row])
    cameras = sorted({camera_of(row["name"]) for row in rows})
    for name in cameras:
        line(f"**{name}**", [row for row in rows if camera_of(row["name"]) == name])
    lead = line("**all**", rows)
    verdict = "met" if lead >= GOAL_DB else f"{GOAL_DB - lead:.2f} dB short"
    print(f"\nLead over non-local means at its best: {lead:+.2f} dB; goal +{GOAL_DB:.1f} dB: {verdict}.")

    regions = error_regions(pairs, nlm_results, net_results)
    print(f"\nWhere the error lies (RMSE of 255 over all crops' pixels; flat: fine detail of the mean under "
          f"{FLAT_DETAIL:g}, textured: over {TEXTURED_DETAIL:g}; dark: luma under {DARK_LUMA}, bright: over "
          f"{BRIGHT_LUMA}; coarse: the error blurred by {COARSE_BLUR:g} pixels):\n")
    print("| Pixels | Noisy | Non-local means | lumivane-denoise |")
    print("|---|---:|---:|---:|")
    for region, figures in regions.items():
        print(f"| {region} | " + " | ".join(f"{value:.2f}" for value in figures) + " |")

    if arguments.pictures:
        firsts = [next(index for index, row in enumerate(rows) if camera_of(row["name"]) == name) for name in cameras]
        picture([(pairs[i][1], nlm_results[i], net_results[i], pairs[i][2]) for i in firsts], arguments.pictures)
        print(f"\nSide-by-side crops (noisy, non-local means, network, mean; a row per camera): {arguments.pictures}")
    if arguments.json:
        write_json(arguments.json, {"pairs": arguments.pairs, "model": arguments.model, "nlm_h": h,
                                    "nlm_colour_h": colour_h, "lead_db": lead, "goal_db": GOAL_DB, "crops": rows,
                                    "error_regions": regions})
    return 0


if __name__ == "__main__":
    sys.exit(main())
