#!/usr/bin/python3
"""The shipped denoiser on a camera's own noise, beside non-local means at its best, in one run.

    /usr/bin/python3 bench/denoise_camera.py
    /usr/bin/python3 bench/denoise_camera.py --model other.onnx --photos 2 --json out.json
    /usr/bin/python3 bench/denoise_camera.py --pictures resources/models/camera-noise.png

On the held-out validation crops (tools/denoiser/photos.py, never trained on), each photo goes through
a camera at three levels of noise, light to heavy (tools/denoiser/camera.py: linear raw light, a Bayer
mosaic with Poisson-Gaussian noise, one of OpenCV's demosaickers in turn, white balance, colour matrix,
tone curve, a JPEG of quality 90 with 4:2:0 chroma). Each result is scored by PSNR and SSIM against the
same camera's development without the noise and without the JPEG. Beside lumivane-denoise with the
shipped model stands OpenCV's fastNlMeansDenoisingColored at its best for each level: the (h, hColor)
of a grid whose mean PSNR over the photos is highest. The table also shows what the JPEG alone costs
(the same camera without noise): a denoiser that removes the noise but leaves the JPEG as it is ends
there. Last, the clean crops go through the network as they are: the output must stay within 40 dB
PSNR of the input (over all crops), so that clean detail is not painted over.

Goals: the network at least 2 dB above non-local means at its best at medium and heavy noise; at light
noise, where the JPEG alone ends close to non-local means, at least half of the way from non-local
means at its best to what the JPEG alone leaves; clean photos at 40 dB or more. --pictures writes
side-by-side crops (noisy, non-local means, network; a row a level).
Uses Debian's python3-opencv, python3-skimage, python3-pil and python3-numpy.
"""

import dataclasses
import math
import os
import statistics
import sys
import tempfile

import cv2
import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from denoiser import camera, photos  # noqa: E402
from denoise_quality import read_rgb, run_tool, scores, tool_environment, tool_parser, write_json, write_rgb  # noqa: E402

SEED = 20261216  # photo i's camera comes from (SEED, i), its noise at level l from (SEED, l, i)
NLM_H = (2, 3, 4, 5, 6, 8, 10, 13, 16, 20)
NLM_COLOUR_FACTORS = (1.0, 2.0)  # hColor = h × factor: a camera's chroma noise is the coarser
NLM_TEMPLATE_WINDOW = 7
NLM_SEARCH_WINDOW = 21
GOAL_DB = 2.0
# Levels whose goal is a share of the way from non-local means at its best to the JPEG alone.
GOAL_SHARE_OF_JPEG = {"light": 0.5}
CLEAN_GOAL_DB = 40.0
PICTURE_CROP = 192  # pixels of each crop in the pictures, shown at 2 ×


def parse_arguments():
    parser = tool_parser(__doc__)
    parser.add_argument("--levels", default=",".join(camera.LEVELS), help="comma-separated levels")
    parser.add_argument("--photos", type=int, help="use only the first N validation photos (quick runs)")
    parser.add_argument("--json", metavar="PATH", help="also write the figures to PATH as JSON")
    parser.add_argument("--pictures", metavar="PNG", help="write side-by-side crops to this PNG file")
    arguments = parser.parse_args()
    arguments.tool = os.path.join(arguments.build_dir, "bin", "lumivane-denoise")
    arguments.model = arguments.model or os.path.join(arguments.build_dir, "bin", "models", "lumivane-denoiser.onnx")
    arguments.levels = [level for level in arguments.levels.split(",") if level]
    for level in arguments.levels:
        if level not in camera.LEVELS:
            parser.error(f"unknown level {level} (one of {', '.join(camera.LEVELS)})")
    for label, path in (("lumivane-denoise", arguments.tool), ("model", arguments.model)):
        if not os.path.isfile(path):
            parser.error(f"no {label} at {path} (build first, or choose one with the options)")
    return arguments


def photographed(crops, level_index, level):
    """(name, noisy, reference) of every crop through its camera at one level."""
    return [(name, *camera.photograph(crop, camera.benchmark_camera(level, index, SEED),
                                      np.random.default_rng([SEED, level_index, index])))
            for index, (name, crop) in enumerate(crops)]


def jpeg_alone(crops, level):
    """[(psnr, ssim) per photo] of each crop through its camera without any noise: what the JPEG alone
    costs against the reference, the mark that a denoiser which leaves the JPEG as it is cannot pass."""
    figures = []
    for index, (_, crop) in enumerate(crops):
        noiseless = dataclasses.replace(camera.benchmark_camera(level, index, SEED), shot=0.0, read=0.0)
        compressed, reference = camera.photograph(crop, noiseless, np.random.default_rng(0))
        figures.append(scores(reference, compressed))
    return figures


def nlm(noisy, h, colour_h):
    bgr = np.ascontiguousarray(noisy[:, :, ::-1])
    return cv2.fastNlMeansDenoisingColored(bgr, None, h, colour_h, NLM_TEMPLATE_WINDOW,
                                           NLM_SEARCH_WINDOW)[:, :, ::-1]


def best_nlm(photographs):
    """(h, hColor, [(psnr, ssim) per photo], [result per photo]) of the grid's best mean PSNR."""
    best = None
    for h in NLM_H:
        for factor in NLM_COLOUR_FACTORS:
            results = [nlm(noisy, h, h * factor) for _, noisy, _ in photographs]
            psnrs = [scores(reference, result)[0] for (_, _, reference), result in zip(photographs, results)]
            if best is None or statistics.fmean(psnrs) > best[0]:
                best = (statistics.fmean(psnrs), h, h * factor, results)
    _, h, colour_h, results = best
    return h, colour_h, [scores(reference, result) for (_, _, reference), result in zip(photographs, results)], results


def network(photographs, arguments, work, environment, tag):
    """[(psnr, ssim) per photo] and the results of lumivane-denoise on the noisy photos."""
    figures, results = [], []
    for name, noisy, reference in photographs:
        source, target = os.path.join(work, f"{name}-{tag}.png"), os.path.join(work, f"{name}-{tag}-out.png")
        write_rgb(source, noisy)
        run_tool(arguments.tool, arguments.model, source, target, environment)
        result = read_rgb(target)
        figures.append(scores(reference, result))
        results.append(result)
    return figures, results


def mean(figures, index):
    return statistics.fmean(entry[index] for entry in figures)


def pooled_psnr(references, results):
    """PSNR of the mean squared error over all photos. A mean of per-photo PSNRs fails here: a photo
    the network leaves exactly as it is has no error and an infinite PSNR, which outweighs the rest."""
    error = statistics.fmean(float(np.mean((reference.astype(np.float64) - result) ** 2))
                             for reference, result in zip(references, results))
    return math.inf if error == 0 else 10 * math.log10(255.0 ** 2 / error)


def picture(rows, path):
    """Crops from the middle of the first photo: noisy, non-local means, network, one row a level, 2 ×."""
    tiles = []
    for noisy, denoised, restored in rows:
        top, left = (noisy.shape[0] - PICTURE_CROP) // 2, (noisy.shape[1] - PICTURE_CROP) // 2
        crops = [image[top:top + PICTURE_CROP, left:left + PICTURE_CROP] for image in (noisy, denoised, restored)]
        gap = np.full((PICTURE_CROP, 4, 3), 32, np.uint8)
        tiles.append(np.hstack([crops[0], gap, crops[1], gap, crops[2]]))
        tiles.append(np.full((4, tiles[-1].shape[1], 3), 32, np.uint8))
    sheet = np.vstack(tiles[:-1])
    sheet = cv2.resize(sheet, (sheet.shape[1] * 2, sheet.shape[0] * 2), interpolation=cv2.INTER_NEAREST)
    write_rgb(path, sheet)


def goal_lead(level, figures):
    """The lead over non-local means at its best that the level asks for."""
    share = GOAL_SHARE_OF_JPEG.get(level)
    if share is None:
        return GOAL_DB
    return share * (mean(figures["jpeg_alone"], 0) - mean(figures["nlm"], 0))


def main():
    arguments = parse_arguments()
    crops = photos.validation_photos()[:arguments.photos]
    results, picture_rows = {}, []
    with tempfile.TemporaryDirectory(prefix="lumivane-camera-") as work:
        environment = tool_environment(work)
        for level_index, level in enumerate(arguments.levels):
            photographs = photographed(crops, level_index, level)
            h, colour_h, nlm_figures, nlm_results = best_nlm(photographs)
            net_figures, net_results = network(photographs, arguments, work, environment, level)
            noisy_figures = [scores(reference, noisy) for _, noisy, reference in photographs]
            results[level] = {"noisy": noisy_figures, "nlm": nlm_figures, "network": net_figures,
                              "jpeg_alone": jpeg_alone(crops, level), "nlm_h": h, "nlm_colour_h": colour_h}
            picture_rows.append((photographs[0][1], nlm_results[0], net_results[0]))
            print(f"  {level}: noisy {mean(noisy_figures, 0):.2f} dB, NLM (h {h}, hColor {colour_h:g}) "
                  f"{mean(nlm_figures, 0):.2f} dB, network {mean(net_figures, 0):.2f} dB", file=sys.stderr, flush=True)
        clean_figures, clean_results = network([(name, crop, crop) for name, crop in crops], arguments, work,
                                               environment, "clean")

    size = crops[0][1].shape
    print(f"Validation photos: {len(crops)} crops of {size[1]} × {size[0]} ({', '.join(name for name, _ in crops)}); "
          f"camera noise, seed {SEED}; {os.cpu_count()} cores.\n")
    print("| Level | Noisy | Non-local means at its best (h / hColor) | lumivane-denoise | Lead | Goal | "
          "| JPEG alone, no noise |")
    print("|---|---:|---:|---:|---:|---:|---|---:|")
    for level, figures in results.items():
        lead = mean(figures["network"], 0) - mean(figures["nlm"], 0)
        figures["lead_db"] = lead
        goal = goal_lead(level, figures)
        figures["goal_db"] = goal
        verdict = "met" if lead >= goal else f"{goal - lead:.2f} dB short"
        print(f"| {level} | {mean(figures['noisy'], 0):.2f} dB / {mean(figures['noisy'], 1):.3f} "
              f"| {mean(figures['nlm'], 0):.2f} dB / {mean(figures['nlm'], 1):.3f} "
              f"({figures['nlm_h']} / {figures['nlm_colour_h']:g}) "
              f"| {mean(figures['network'], 0):.2f} dB / {mean(figures['network'], 1):.3f} "
              f"| {lead:+.2f} dB | {goal:+.2f} dB | {verdict} "
              f"| {mean(figures['jpeg_alone'], 0):.2f} dB / {mean(figures['jpeg_alone'], 1):.3f} |")
    clean = pooled_psnr([crop for _, crop in crops], clean_results)
    print(f"\nClean photos, output against input: {clean:.2f} dB over all crops (the lowest crop "
          f"{min(f[0] for f in clean_figures):.2f} dB), "
          f"SSIM {mean(clean_figures, 1):.4f}; goal ≥ {CLEAN_GOAL_DB:.0f} dB: "
          f"{'met' if clean >= CLEAN_GOAL_DB else 'not met'}.")

    if arguments.pictures:
        picture(picture_rows, arguments.pictures)
        print(f"\nSide-by-side crops of {crops[0][0]} (noisy, non-local means, network; rows "
              f"{', '.join(arguments.levels)}): {arguments.pictures}")
    if arguments.json:
        document = {"photos": [name for name, _ in crops], "seed": SEED, "model": arguments.model,
                    "levels": results,
                    "clean": {"psnr": clean, "per_photo": clean_figures, "goal_db": CLEAN_GOAL_DB}}
        write_json(arguments.json, document)
    return 0


if __name__ == "__main__":
    sys.exit(main())
