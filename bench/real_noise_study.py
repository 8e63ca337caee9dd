#!/usr/bin/python3
"""What real cameras' noise is like, beside the noise the network is trained on.

    /usr/bin/python3 bench/real_noise_study.py
    /usr/bin/python3 bench/real_noise_study.py --figure resources/models/real-noise-study.png

Measures the residual (noisy minus truth, in 8-bit levels) of:
- the real pairs (a camera's own photo minus the mean of many shots; tools/denoiser/photos.py), by camera;
- the simulated camera at the camera benchmark's light and medium levels (camera.benchmark_camera, the
  sensor's noise developed, a JPEG of quality 90 with 4:2:0 chroma, against the development without it);
- the simulated camera with the camera's own noise processing and JPEG (camera.random_camera_body), at
  the noise levels of the real pairs;
- the grain of a camera's own JPEG fitted to these measurements (tools/denoiser/grain.py), at the real
  pairs' levels, on the validation crops softened as a camera's photo is.

Then how soft the scenes themselves are: the power of the truth's luma in frequency bands, for the real
pairs' means, the training photos and the validation crops. Grain of two pixels is told from the scene
by how much of the scene's own power lies at that scale.

For each: the noise level (standard deviation per channel, and against the truth's brightness), the
correlation between the channels' noise, how fine or blotchy it is (the correlation of neighbours one,
two and four pixels apart, and the radial power spectrum, in luma and in chroma). Prints a table and
draws the figure of the model card. Uses Debian's python3-opencv, python3-numpy and python3-matplotlib.
"""

import argparse
import os
import sys

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from denoiser import camera, grain, photos  # noqa: E402

SEED = 20261216
RGB_TO_YCC = camera.RGB_TO_YCC
BRIGHTNESS_BINS = np.arange(0, 257, 32)
SIMULATED_CROP = 384
BODY_SAMPLES = 12
REAL_LUMA_SIGMA = (3.0, 7.0)  # the fitted grain at the real pairs' levels
SCENE_BANDS = ((0.02, 0.05), (0.05, 0.1), (0.1, 0.2), (0.2, 0.3), (0.3, 0.5))
SCENE_SAMPLES_PER_PHOTO = 2


def residual(noisy, truth):
    return noisy.astype(np.float32) - truth.astype(np.float32)


def neighbour_correlation(field, lag):
    return float(np.corrcoef(field[:, :-lag].ravel(), field[:, lag:].ravel())[0, 1])


def neighbours(fields):
    """The correlation of neighbours one, two and four pixels apart, mean over the fields."""
    return [float(np.mean([neighbour_correlation(field, lag) for field in fields])) for lag in (1, 2, 4)]


def radial_spectrum(field, bins=24):
    """Mean power at each radial frequency (0 to the Nyquist frequency, in cycles per pixel), of a field
    whose mean is removed, normalised to a mean of 1 so that fine and blotchy noise compare at any level."""
    power = np.abs(np.fft.fftshift(np.fft.fft2(field - field.mean()))) ** 2
    rows, columns = field.shape
    y, x = np.indices(field.shape)
    radius = np.hypot((y - rows // 2) / rows, (x - columns // 2) / columns)
    edges = np.linspace(0.0, 0.5, bins + 1)
    index = np.digitize(radius.ravel(), edges) - 1
    keep = (index >= 0) & (index < bins)
    sums = np.bincount(index[keep], power.ravel()[keep], minlength=bins)
    counts = np.bincount(index[keep], minlength=bins)
    spectrum = sums / np.maximum(counts, 1)
    return (edges[:-1] + edges[1:]) / 2, spectrum / spectrum.mean()


class Measure:
    """Statistics gathered over the residuals of one group of photos."""

    def __init__(self, label):
        self.label = label
        self.residuals, self.truths = [], []

    def add(self, noisy, truth):
        self.residuals.append(residual(noisy, truth))
        self.truths.append(truth)

    def summary(self):
        samples = np.concatenate([r.reshape(-1, 3) for r in self.residuals])
        correlations = np.corrcoef(samples.T)
        ycc = [r @ RGB_TO_YCC.T for r in self.residuals]
        return {
            "sd": samples.std(axis=0),
            "channel_correlation": float(np.mean([correlations[0, 1], correlations[0, 2], correlations[1, 2]])),
            "luma_sd": float(np.mean([field[:, :, 0].std() for field in ycc])),
            "chroma_sd": float(np.mean([field[:, :, 1:].std() for field in ycc])),
            "luma_neighbours": neighbours([f[:, :, 0] for f in ycc]),
            "chroma_neighbours": neighbours([f[:, :, 2] for f in ycc]),
        }

    def level_by_brightness(self):
        """Standard deviation per channel in each brightness bin of the truth (NaN where a bin is sparse)."""
        table = np.full((3, len(BRIGHTNESS_BINS) - 1), np.nan)
        for channel in range(3):
            values = np.concatenate([r[:, :, channel].ravel() for r in self.residuals])
            levels = np.concatenate([t[:, :, channel].ravel() for t in self.truths])
            index = np.digitize(levels, BRIGHTNESS_BINS) - 1
            for bin_index in range(table.shape[1]):
                chosen = values[index == bin_index]
                if chosen.size > 2000:
                    table[channel, bin_index] = chosen.std()
        return table

    def spectra(self):
        ycc = [r @ RGB_TO_YCC.T for r in self.residuals]
        frequencies, luma = radial_spectrum(ycc[0][:, :, 0])
        luma = np.mean([radial_spectrum(f[:, :, 0])[1] for f in ycc], axis=0)
        chroma = np.mean([radial_spectrum(f[:, :, c])[1] for f in ycc for c in (1, 2)], axis=0)
        return frequencies, luma, chroma


def gather(pairs_folder):
    groups = {}
    for name, noisy, truth in photos.real_noise_pairs(pairs_folder):
        label = "real " + name.split("_iso")[0]
        groups.setdefault(label, Measure(label)).add(noisy, truth)
    crops = photos.validation_crops()
    for level_index, level in enumerate(("light", "medium")):
        measure = groups.setdefault(f"simulated {level}", Measure(f"simulated {level}"))
        for index, crop in enumerate(crops):
            crop = crop[:SIMULATED_CROP, :SIMULATED_CROP]
            settings = camera.benchmark_camera(level, index, SEED)
            measure.add(*camera.photograph(crop, settings, np.random.default_rng([SEED, level_index, index])))
    body = groups.setdefault("simulated camera JPEG", Measure("simulated camera JPEG"))
    rng = np.random.default_rng(SEED)
    for index in range(BODY_SAMPLES):
        crop = crops[index % len(crops)][:SIMULATED_CROP, :SIMULATED_CROP]
        settings = camera.random_camera_body(rng)
        settings.jpeg_reference = True  # the noise alone, without what the JPEG takes from the scene
        body.add(*camera.photograph(crop, settings, rng))
    fitted = groups.setdefault("camera grain (fitted)", Measure("camera grain (fitted)"))
    for index in range(BODY_SAMPLES):
        crop = grain.soften(crops[index % len(crops)][:SIMULATED_CROP, :SIMULATED_CROP], rng)
        fitted.add(grain.grain_noisy(crop, rng, luma_sigma=REAL_LUMA_SIGMA), crop)
    return groups


def band_power(image):
    """log10 of the luma's mean power in each band of SCENE_BANDS, relative to the first band (a Hann
    window keeps the crop's borders out)."""
    luma = image.astype(np.float32) @ RGB_TO_YCC[0]
    window = np.outer(np.hanning(luma.shape[0]), np.hanning(luma.shape[1]))
    power = np.abs(np.fft.fft2((luma - luma.mean()) * window)) ** 2
    radius = np.hypot(*np.meshgrid(np.fft.fftfreq(luma.shape[0]), np.fft.fftfreq(luma.shape[1]), indexing="ij"))
    levels = np.log10([power[(radius >= low) & (radius < high)].mean() for low, high in SCENE_BANDS])
    return levels - levels[0]


def scene_softness(pairs_folder):
    """(label, mean band_power) of the real pairs' means, the training photos as they are and softened as
    a camera's photo is (grain.soften), and the validation crops."""
    rng = np.random.default_rng(SEED)
    training = []
    for image in photos.load_training_photos():
        for _ in range(SCENE_SAMPLES_PER_PHOTO):
            top = int(rng.integers(0, image.shape[0] - SIMULATED_CROP + 1))
            left = int(rng.integers(0, image.shape[1] - SIMULATED_CROP + 1))
            training.append(image[top:top + SIMULATED_CROP, left:left + SIMULATED_CROP])
    groups = (("real pairs' means", [truth for _, _, truth in photos.real_noise_pairs(pairs_folder)]),
              ("training photos", training),
              ("training photos, softened as the grain's scenes are", [grain.soften(crop, rng) for crop in training]),
              ("validation crops", photos.validation_crops()))
    return [(label, np.mean([band_power(image) for image in images], axis=0)) for label, images in groups]


def print_softness(rows):
    print("\n| Scenes | " + " | ".join(f"{low:g}–{high:g}" for low, high in SCENE_BANDS[1:]) + " |")
    print("|---|" + "---:|" * (len(SCENE_BANDS) - 1))
    for label, levels in rows:
        print(f"| {label} | " + " | ".join(f"{value:.2f}" for value in levels[1:]) + " |")
    print("\nlog10 of the luma's power in each band (cycles per pixel) relative to the band "
          f"{SCENE_BANDS[0][0]:g}–{SCENE_BANDS[0][1]:g}")


def print_table(groups):
    print("| Noise | sd R / G / B | luma sd | chroma sd | channel correlation | luma neighbours 1 / 2 / 4 px "
          "| chroma neighbours 1 / 2 / 4 px |")
    print("|---|---|---:|---:|---:|---|---|")
    for measure in groups.values():
        s = measure.summary()
        print(f"| {measure.label} | {' / '.join(f'{v:.1f}' for v in s['sd'])} | {s['luma_sd']:.2f} "
              f"| {s['chroma_sd']:.2f} | {s['channel_correlation']:+.2f} "
              f"| {' / '.join(f'{v:.2f}' for v in s['luma_neighbours'])} "
              f"| {' / '.join(f'{v:.2f}' for v in s['chroma_neighbours'])} |")


def draw(groups, path):
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib import pyplot

    figure, axes = pyplot.subplots(1, 3, figsize=(15, 4.4))
    centres = (BRIGHTNESS_BINS[:-1] + BRIGHTNESS_BINS[1:]) / 2
    for measure in groups.values():
        style = "-" if measure.label.startswith("real") else "--"
        table = measure.level_by_brightness()
        axes[0].plot(centres, np.nanmean(table, axis=0), style, marker="o", markersize=3, label=measure.label)
        frequencies, luma, chroma = measure.spectra()
        axes[1].semilogy(frequencies, luma, style, label=measure.label)
        axes[2].semilogy(frequencies, chroma, style, label=measure.label)
    axes[0].set(title="Noise level against brightness", xlabel="brightness of the truth (8-bit)",
                ylabel="standard deviation (8-bit levels, mean of R, G, B)")
    axes[1].set(title="Luma noise: power spectrum", xlabel="frequency (cycles per pixel)",
                ylabel="power (relative to its mean)")
    axes[2].set(title="Chroma noise: power spectrum", xlabel="frequency (cycles per pixel)",
                ylabel="power (relative to its mean)")
    axes[0].legend(fontsize=7)
    figure.tight_layout()
    figure.savefig(path, dpi=80)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pairs", default=photos.REAL_NOISE_PAIRS, help="folder of NAME_real.png and NAME_mean.png")
    parser.add_argument("--figure", metavar="PNG", help="draw the comparison to this PNG file")
    arguments = parser.parse_args()
    groups = gather(arguments.pairs)
    print_table(groups)
    print_softness(scene_softness(arguments.pairs))
    if arguments.figure:
        draw(groups, arguments.figure)
        print(f"\nFigure: {arguments.figure}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
