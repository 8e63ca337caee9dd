"""The grain of a camera's own JPEG, fitted to real cameras' photos (bench/real_noise_study.py).

What a camera at ISO 1600 to 6400 leaves in the JPEG it writes, measured on real pairs (a camera's photo
beside the mean of many shots of the same scene):
- luma grain soft over about two pixels: its neighbours one pixel apart correlate at 0.45 to 0.65, two
  apart at 0.0 to 0.2, and a slight negative ring where the camera sharpened; a small kernel spread by
  the demosaicking, not a wide blur;
- strongest in the mid-tones (luma 60 to 100 of 255) and falling to a third to a half of that in the
  shadows and to a fifth to two fifths in the highlights;
- chroma noise smoothed into blotches (a Gaussian of 1.2 to 2.5 pixels fits its correlation) at 30 to
  80 % of the luma's level, flatter against brightness;
- then the camera's JPEG of high quality, with its chroma halved in one or both directions or not.

The scene under the grain matters as much as the grain: a camera's photo at full size is soft at the
scale of single pixels (the lens, the demosaicking and the camera's noise reduction), far softer than
the wallpapers the network learns from, which are used reduced. On such soft photos, grain of two
pixels cannot be the scene's own detail; on sharp ones it may be. So the clean patch is first softened
as a camera's photo is (soften), and the network learns the pair as it would meet it.
"""

import cv2
import numpy as np

from . import camera

LUMA_SIGMA = (2.0, 12.0)  # the level in the mid-tones, of 255, log-uniform
# The demosaicker's spread of the luma grain: a kernel [a, 1, a] per direction, a little narrower across
# the rows for some cameras, and for half of the photos the camera's sharpening on top.
LUMA_SPREAD = (0.2, 0.6)
LUMA_SPREAD_ACROSS = (0.75, 1.1)
SHARPENING_SHARE = 0.5
SHARPENING = (0.1, 0.6)
CHROMA_BLUR = (1.2, 2.5)  # pixels
CHROMA_LEVEL = (0.3, 0.8)  # of the luma's level
# Brightness profile: level ∝ b^p (1 - b)^q with b the luma in 0..1, its peak at p / (p + q).
PROFILE_RISE = (0.3, 0.6)
PROFILE_FALL = (0.7, 1.3)
PROFILE_FLOOR = 0.12
JPEG_SHARE = 0.8
JPEG_QUALITY = (88, 98)
# Chroma subsampling of the camera's JPEG: none (4:4:4), across only (4:2:2), both ways (4:2:0).
JPEG_SUBSAMPLING = {0: 0.2, 1: 0.5, 2: 0.3}
SOFTNESS = (0.3, 1.0)  # Gaussian sigma in pixels of a camera's photo at full size


def soften(patch, rng, softness=SOFTNESS):
    """An 8-bit RGB patch as soft as a camera's photo at full size."""
    sigma = rng.uniform(*softness)
    blurred = cv2.GaussianBlur(patch.astype(np.float32), (0, 0), sigma, borderType=cv2.BORDER_REFLECT)
    return np.clip(np.rint(blurred), 0, 255).astype(np.uint8)


def unit_field(values):
    return values / max(float(values.std()), 1e-6)


def luma_field(shape, rng):
    spread = rng.uniform(*LUMA_SPREAD)
    across = spread * rng.uniform(*LUMA_SPREAD_ACROSS)
    field = cv2.sepFilter2D(rng.standard_normal(shape).astype(np.float32), -1,
                            np.array([spread, 1.0, spread], np.float32), np.array([across, 1.0, across], np.float32),
                            borderType=cv2.BORDER_REFLECT)
    if rng.random() < SHARPENING_SHARE:
        amount = rng.uniform(*SHARPENING)
        field = field + amount * (field - cv2.GaussianBlur(field, (0, 0), 1.0, borderType=cv2.BORDER_REFLECT))
    return unit_field(field)


def chroma_field(shape, rng):
    return unit_field(cv2.GaussianBlur(rng.standard_normal(shape).astype(np.float32), (0, 0),
                                       rng.uniform(*CHROMA_BLUR), borderType=cv2.BORDER_REFLECT))


def brightness_profile(clean, rng):
    """The grain's level against the scene's luma, 1 at its peak."""
    luma = np.clip((clean.astype(np.float32) @ camera.RGB_TO_YCC[0]) / 255.0, 1e-3, 1.0 - 1e-3)
    rise, fall = rng.uniform(*PROFILE_RISE), rng.uniform(*PROFILE_FALL)
    peak = rise / (rise + fall)
    profile = (luma / peak) ** rise * ((1.0 - luma) / (1.0 - peak)) ** fall
    return np.clip(profile, PROFILE_FLOOR, 1.0)


def grain_noisy(clean, rng, luma_sigma=LUMA_SIGMA):
    """A clean 8-bit RGB photo as a camera's own JPEG would carry it: the grain above, rounded to 8 bits,
    and for most a JPEG of high quality."""
    values = clean.astype(np.float32)
    level = float(np.exp(rng.uniform(*np.log(luma_sigma))))
    profile = brightness_profile(clean, rng)
    grain = np.empty_like(values)
    grain[:, :, 0] = level * profile * luma_field(values.shape[:2], rng)
    chroma_profile = 0.5 + 0.5 * profile
    for channel in (1, 2):
        grain[:, :, channel] = (level * rng.uniform(*CHROMA_LEVEL) * chroma_profile
                                * chroma_field(values.shape[:2], rng))
    noisy = np.clip(np.rint(values + grain @ camera.YCC_TO_RGB.T), 0, 255).astype(np.uint8)
    if rng.random() < JPEG_SHARE:
        subsampling = int(rng.choice(list(JPEG_SUBSAMPLING), p=list(JPEG_SUBSAMPLING.values())))
        noisy = camera.jpeg(noisy, int(rng.integers(JPEG_QUALITY[0], JPEG_QUALITY[1] + 1)), subsampling != 0,
                            max(subsampling, 1))
    return noisy
