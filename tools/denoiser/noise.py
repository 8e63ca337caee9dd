"""The noise the network learns to remove, and the fixed noise the quality benchmark adds.

Training noise, drawn per patch:
- for BODY_SHARE of the patches, a camera's own JPEG (camera.random_camera_body): the camera below with
  the camera's own processing of the noise, and a JPEG of high quality (tried; not drawn);
- for a share of them (Mix, which each training phase sets), the grain of a camera's own JPEG as real
  cameras' photos carry it (grain.py), on the clean patch softened as a camera's photo at full size is,
  with the softened patch as the target;
- for another share, a camera's noise as it leaves the sensor (camera.py): Poisson-Gaussian noise on a
  Bayer mosaic of the photo turned back into raw light, developed again, for most with a JPEG; a quarter
  of these are seen at half the size, where the grain is finer;
- for a few, no noise at all, so that clean detail stays as it is: sharp, and softened as above;
- for the rest, Gaussian noise with a sigma from 0 to 55 (of 255), independent per channel;
- for a share of the patches, signal-dependent (Poisson-Gaussian) noise instead, whose variance grows
  with the brightness as a camera sensor's does;
- the result clipped and rounded to 8 bits, as a photo file holds it;
- for a share of the patches, mild JPEG compression on top, as a camera or phone writes its photos.
"""

from typing import NamedTuple

import cv2
import numpy as np

from . import camera, grain

# A camera's own JPEG through the simulated sensor with the camera's noise processing: tried from the
# shipped network at 0.3 of the patches, it lowered the validation on real cameras' photos (the model
# card), so it is not drawn.
BODY_SHARE = 0.0


class Mix(NamedTuple):
    """The shares of the patches that carry each kind of noise; Gaussian noise takes the rest."""
    grain: float  # the grain of real cameras' JPEGs on softened scenes: what the network failed on
    camera: float
    clean: float
    soft_clean: float  # of the clean patches: a camera's soft photo without grain stays as it is


# The camera phases', before the grain was fitted.
CAMERA_MIX = Mix(grain=0.0, camera=0.5, clean=0.08, soft_clean=0.0)
MIX = Mix(grain=0.42, camera=0.36, clean=0.11, soft_clean=0.35)
REDUCED_SHARE = 0.25  # of the camera's patches
MAX_SIGMA = 55.0
POISSON_SHARE = 0.3
JPEG_SHARE = 0.25
JPEG_QUALITY = (75, 95)


def to_8bit(values):
    return np.clip(np.rint(values), 0, 255).astype(np.uint8)


def gaussian_noisy(clean, sigma, rng):
    """clean: uint8 H × W × 3. Gaussian noise of sigma (of 255), clipped and rounded to 8 bits."""
    return to_8bit(clean.astype(np.float32) + rng.normal(0.0, sigma, clean.shape).astype(np.float32))


def training_noisy(clean, rng):
    """One randomly degraded copy of an 8-bit RGB patch, as the network sees photos in use."""
    values = clean.astype(np.float32)
    sigma = rng.uniform(0.0, MAX_SIGMA)
    if rng.random() < POISSON_SHARE:
        # Variance a·x + b (x in 0..255): the sigma reached at mid-grey is split between a shot-noise
        # part a·x and a read-noise part b.
        shot_share = rng.uniform(0.3, 1.0)
        a = shot_share * sigma * sigma / 127.5
        b = (1.0 - shot_share) * sigma * sigma
        std = np.sqrt(a * values + b)
        noisy = values + rng.standard_normal(clean.shape).astype(np.float32) * std
    else:
        noisy = values + rng.normal(0.0, sigma, clean.shape).astype(np.float32)
    noisy = to_8bit(noisy)
    if rng.random() < JPEG_SHARE:
        quality = int(rng.integers(JPEG_QUALITY[0], JPEG_QUALITY[1] + 1))
        ok, encoded = cv2.imencode(".jpg", noisy[:, :, ::-1], [cv2.IMWRITE_JPEG_QUALITY, quality])
        if ok:
            noisy = cv2.imdecode(encoded, cv2.IMREAD_COLOR)[:, :, ::-1]
    return noisy


def random_crop(image, size, rng):
    top = int(rng.integers(0, image.shape[0] - size + 1))
    left = int(rng.integers(0, image.shape[1] - size + 1))
    return image[top:top + size, left:left + size]


def orient(patch, rng):
    """The patch in one of its eight orientations, at random."""
    patch = np.rot90(patch, int(rng.integers(4)))
    if rng.random() < 0.5:
        patch = patch[:, ::-1]
    return np.ascontiguousarray(patch)


def training_pair(image, size, rng, mix=MIX):
    """(noisy, target) patches of size × size from a random place of an 8-bit RGB photo, in a random
    orientation, drawn by the shares of mix. The target is the clean patch, or for a camera's noise what
    that camera makes of it in perfect light."""
    choice = rng.random()
    if choice < BODY_SHARE:
        patch = orient(random_crop(image, size, rng), rng)
        return camera.photograph(patch, camera.random_camera_body(rng), rng)
    choice -= BODY_SHARE
    if choice < mix.grain:
        patch = grain.soften(orient(random_crop(image, size, rng), rng), rng)
        return grain.grain_noisy(patch, rng), patch
    choice -= mix.grain
    reduced = choice < mix.camera * REDUCED_SHARE
    patch = orient(random_crop(image, 2 * size if reduced else size, rng), rng)
    if reduced:
        return camera.photograph_reduced(patch, camera.random_camera(rng), rng)
    if choice < mix.camera:
        return camera.photograph(patch, camera.random_camera(rng), rng)
    if choice < mix.camera + mix.clean:
        if rng.random() < mix.soft_clean:
            patch = grain.soften(patch, rng)
        return patch, patch
    return training_noisy(patch, rng), patch
