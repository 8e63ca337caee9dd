#!/usr/bin/python3
"""Pillow's times for the same work as bench_imaging, measured on this machine in the same run.

Prints one line: resize_ms=<min> blend_ms=<min> (wall-clock milliseconds, best of the runs), and for
each photo named on the command line png_ms_<i>=<ms> png_bytes_<i>=<bytes> (i from 1): Pillow's
default PNG save of that photo's RGBA pixels, best of PNG_RUNS. bench/run_benchmarks.sh hands the line to
bench_imaging to print both side by side. Uses Debian's python3-pil and python3-numpy; the photo of
the first figures is the same kind of 24-megapixel test photo.
"""
import io
import sys
import time

import numpy as np
from PIL import Image

WIDTH, HEIGHT = 6000, 4000
CANVAS = (1600, 1000)
RUNS = 5
PNG_RUNS = 3


def test_photo(seed):
    """Smooth ramps plus noise, like the C++ side's photo (not byte-identical; speed does not care)."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH]
    base = np.stack([x * 255 // WIDTH, y * 255 // HEIGHT, (x + y) * 255 // (WIDTH + HEIGHT)], axis=-1)
    noisy = base + rng.integers(-20, 21, size=base.shape)
    return Image.fromarray(np.clip(noisy, 0, 255).astype(np.uint8), "RGB")


def best_of(function, runs=RUNS):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        function()
        times.append((time.perf_counter() - start) * 1000.0)
    return min(times)


def main():
    photo = test_photo(1)
    denoised = test_photo(2)
    scale = min(CANVAS[0] / WIDTH, CANVAS[1] / HEIGHT)
    size = (max(1, round(WIDTH * scale)), max(1, round(HEIGHT * scale)))
    resize_ms = best_of(lambda: photo.resize(size, Image.Resampling.LANCZOS, reducing_gap=3.0))
    blend_ms = best_of(lambda: Image.blend(photo, denoised, 0.37))
    figures = [f"resize_ms={resize_ms:.1f}", f"blend_ms={blend_ms:.1f}"]
    for number, path in enumerate(sys.argv[1:], start=1):
        rgba = Image.open(path).convert("RGB").convert("RGBA")
        encoded = io.BytesIO()

        def save():
            encoded.seek(0)
            encoded.truncate()
            rgba.save(encoded, "PNG")

        png_ms = best_of(save, PNG_RUNS)
        figures += [f"png_ms_{number}={png_ms:.1f}", f"png_bytes_{number}={len(encoded.getvalue())}"]
    print(" ".join(figures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
