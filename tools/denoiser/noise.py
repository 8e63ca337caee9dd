"""The noise the network learns to remove, and the fixed noise the quality benchmark adds.

Training noise, drawn per patch:
- for BODY_SHARE of the patches, a camera's own JPEG (camera.random_camera_body): the camera below with
  the camera's own processing of the noise, as real cameras' photos show it, and a JPEG of high quality;
- for GRAIN_SHARE, camera grain on the clean patch (grain_noisy), with the patch itself as the target;
- for half, a camera's noise as it leaves the sensor (camera.py): Poisson-Gaussian noise on a Bayer
  mosaic of the photo turned back into raw light, developed again, for most with a JPEG; a quarter of
  these are seen at half the size, where the grain is finer;
- for a few, no noise at all, so that clean detail stays as it is;
- for the rest, Gaussian noise with a sigma from 0 to 55 (of 255), independent per channel;
- for a share of the patches, signal-dependent (Poisson-Gaussian) noise instead, whose variance grows
  with the brightness as a camera sensor's does;
- the result clipped and rounded to 8 bits, as a photo file holds it;
- for a share of the patches, mild JPEG compression on top, as a camera or phone writes its photos.
"""

import cv2
import numpy as np

from . import camera

# A camera's own JPEG and camera grain on the clean patch: each was tried from the shipped network (at
# 0.3 and 0.25 of the patches) and lowered the validation on real cameras' photos (the model card), so
# neither is drawn until a run shows how the network learns them.
BODY_SHARE = 0.0
GRAIN_SHARE = 0.0
GRAIN_LUMA_SIGMA = (2.0, 12.0)  # of 255, log-uniform
CAMERA_SHARE = 0.5
REDUCED_SHARE = 0.25  # of the camera's patches
CLEAN_SHARE = 0.08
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


def grain_noisy(clean, rng):
    """A camera JPEG's grain on a clean 8-bit RGB patch, as real pairs show it: luma grain soft over
    about two pixels and the same in every channel, stronger in the mid-tones than in the shadows and
    highlights, with weaker chroma blotches a few pixels wide; then, for most, a JPEG of high quality."""
    values = clean.astype(np.float32)
    luma_sigma = float(np.exp(rng.uniform(*np.log(GRAIN_LUMA_SIGMA))))

    def field(blur, shape):
        noise = cv2.GaussianBlur(rng.standard_normal(shape).astype(np.float32), (0, 0), blur,
                                 borderType=cv2.BORDER_REFLECT)
        return noise / max(float(noise.std()), 1e-6)

    brightness = (values @ np.array([0.299, 0.587, 0.114], dtype=np.float32)) / 255.0
    tone = 0.55 + 0.9 * np.sqrt(np.clip(brightness * (1.0 - brightness), 0.0, None))
    grain = np.zeros_like(values)
    grain[:, :, 0] = luma_sigma * tone * field(rng.uniform(0.6, 1.0), values.shape[:2])
    chroma_gain = luma_sigma * rng.uniform(0.3, 0.9)
    grain[:, :, 1:] = chroma_gain * rng.uniform(0.7, 1.3, 2).astype(np.float32) * field(
        rng.uniform(1.0, 4.0), values.shape[:2] + (2,))
    noisy = values + grain @ camera.YCC_TO_RGB.T
    noisy = noisy + rng.uniform(0.0, 0.2) * luma_sigma * rng.standard_normal(values.shape).astype(np.float32)
    noisy = to_8bit(noisy)
    if rng.random() < 0.7:
        noisy = camera.jpeg(noisy, int(rng.integers(85, 99)), rng.random() < 0.7, int(rng.integers(1, 3)))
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


def training_pair(image, size, rng):
    """(noisy, target) patches of size × size from a random place of an 8-bit RGB photo, in a random
    orientation. The target is the clean patch, or for a camera's noise what that camera makes of it
    in perfect light."""
    choice = rng.random()
    if choice < BODY_SHARE:
        patch = orient(random_crop(image, size, rng), rng)
        return camera.photograph(patch, camera.random_camera_body(rng), rng)
    choice -= BODY_SHARE
    if choice < GRAIN_SHARE:
        patch = orient(random_crop(image, size, rng), rng)
        return grain_noisy(patch, rng), patch
    choice -= GRAIN_SHARE
    reduced = choice < CAMERA_SHARE * REDUCED_SHARE
    patch = orient(random_crop(image, 2 * size if reduced else size, rng), rng)
    if reduced:
        return camera.photograph_reduced(patch, camera.random_camera(rng), rng)
    if choice < CAMERA_SHARE:
        return camera.photograph(patch, camera.random_camera(rng), rng)
    if choice < CAMERA_SHARE + CLEAN_SHARE:
        return patch, patch
    return training_noisy(patch, rng), patch
