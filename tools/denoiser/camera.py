"""A camera's noise, made from a clean photo by running it backwards and forwards through a camera.

A camera's noise is not independent per pixel: the sensor adds shot noise (growing with the light)
and read noise to a raw Bayer mosaic; demosaicking spreads each sample over two or three pixels and
between the colours; the white balance amplifies red and blue more than green; the colour matrix
mixes the channels' noise; the tone curve and gamma bend it; sharpening and the JPEG (often with
4:2:0 chroma) smear it into coloured blotches. So the clean photo is first turned back into linear
raw light (inverse tone curve, inverse colour matrix, inverse white balance), mosaicked, given
Poisson-Gaussian noise, and developed again with one of OpenCV's three demosaickers.

The reference of a noisy photo is the same development of the same mosaic without the noise, the
noise reduction and the JPEG: what that camera would have made of the scene in perfect light.
"""

import dataclasses
import functools
import io

import cv2
import numpy as np
from PIL import Image

# OpenCV names a Bayer pattern by the second row's first two samples; this is the code that develops
# the RGGB mosaic that mosaic() samples (red at the top left).
DEMOSAICKERS = {
    "bilinear": cv2.COLOR_BayerBG2RGB,
    "vng": cv2.COLOR_BayerBG2RGB_VNG,
    "edge-aware": cv2.COLOR_BayerBG2RGB_EA,
}

# Colour matrices from camera RGB to linear sRGB, each row summing to 1 (white stays white): the
# spread of a few common sensors, mixed at random for every photo.
CAMERA_TO_SRGB = np.array([
    [[1.75, -0.62, -0.13], [-0.22, 1.56, -0.34], [0.02, -0.52, 1.50]],
    [[1.62, -0.50, -0.12], [-0.18, 1.45, -0.27], [0.04, -0.60, 1.56]],
    [[1.90, -0.80, -0.10], [-0.25, 1.60, -0.35], [0.05, -0.45, 1.40]],
    [[1.48, -0.37, -0.11], [-0.15, 1.38, -0.23], [0.00, -0.42, 1.42]],
], dtype=np.float32)


@dataclasses.dataclass
class Camera:
    """One camera's development of one photo. shot and read set the sensor noise: its variance at a
    linear raw value x is shot·x + read², in units of the full scale."""
    shot: float
    read: float
    red_gain: float = 2.0
    blue_gain: float = 1.7
    exposure_gain: float = 1.0
    camera_to_srgb: np.ndarray = dataclasses.field(default_factory=lambda: np.eye(3, dtype=np.float32))
    demosaicker: str = "edge-aware"
    tone_curve: bool = False  # an S-shaped tone curve before the sRGB gamma, as many cameras apply
    sharpening: float = 0.0  # unsharp-mask amount, on the noisy and the reference development alike
    noise_reduction: float = 0.0  # a light in-camera blur of the noisy development, 0..1
    jpeg_quality: int = 0  # 0: no JPEG
    chroma_subsampling: bool = True  # JPEG 4:2:0 rather than 4:4:4
    # A camera's own processing of the noise, which real cameras' JPEGs show: chroma noise smoothed into
    # blotches a few pixels wide and turned down (chroma_blur pixels, chroma_gain), luma grain softened
    # over about two pixels (luma_blur pixels). Edge-aware in the camera, so the scene keeps its edges:
    # here it acts on the noise alone.
    jpeg_subsampling: int = 2  # PIL's code when chroma_subsampling holds: 2 for 4:2:0, 1 for 4:2:2
    chroma_blur: float = 0.0
    chroma_gain: float = 1.0
    luma_blur: float = 0.0
    # The reference through the same JPEG, for measuring the noise alone. Not for training: a target
    # whose chroma the JPEG halved teaches the network to halve the chroma of every photo.
    jpeg_reference: bool = False


def read_noise_for(shot, rng=None):
    """The read noise that goes with a shot noise on real sensors: the two grow together with the ISO
    (a log-linear fit of measured sensors, with some scatter when rng is given)."""
    scatter = rng.normal(0.0, 0.25) if rng is not None else 0.0
    return float(np.sqrt(np.exp(2.18 * np.log(shot) + 1.20 + scatter)))


def random_camera(rng, shot_range=(1e-4, 2e-2)):
    """A camera drawn at random: ISO from low to beyond the benchmark's heaviest, any white balance of
    daylight to tungsten, exposures from a third of a stop over to two thirds under, one of the
    demosaickers, and for most photos a JPEG of quality 70 to 95."""
    shot = float(np.exp(rng.uniform(np.log(shot_range[0]), np.log(shot_range[1]))))
    weights = rng.dirichlet(np.ones(len(CAMERA_TO_SRGB)))
    return Camera(
        shot=shot,
        read=read_noise_for(shot, rng),
        red_gain=float(rng.uniform(1.6, 2.5)),
        blue_gain=float(rng.uniform(1.4, 2.1)),
        exposure_gain=float(rng.uniform(0.8, 1.6)),
        camera_to_srgb=np.tensordot(weights, CAMERA_TO_SRGB, axes=1).astype(np.float32)
        if rng.random() < 0.7 else np.eye(3, dtype=np.float32),
        demosaicker=str(rng.choice(list(DEMOSAICKERS))),
        tone_curve=bool(rng.random() < 0.5),
        sharpening=float(rng.uniform(0.2, 1.0)) if rng.random() < 0.3 else 0.0,
        noise_reduction=float(rng.uniform(0.2, 0.8)) if rng.random() < 0.2 else 0.0,
        jpeg_quality=int(rng.integers(70, 96)) if rng.random() < 0.8 else 0,
        chroma_subsampling=bool(rng.random() < 0.6),
    )


def random_camera_body(rng):
    """A camera of the kind whose own JPEGs people bring: a larger sensor at ISO 800 to 6400, the
    camera's noise processing (smoothed chroma blotches, grain softened over about two pixels, as
    measured on real pairs in bench/real_noise_study.py), light sharpening and a JPEG of quality 88 to
    98, 4:2:2 or 4:2:0."""
    settings = random_camera(rng, shot_range=(5e-4, 1e-2))
    settings.chroma_blur = float(rng.uniform(1.2, 4.0))
    settings.chroma_gain = float(rng.uniform(0.45, 1.0))
    settings.luma_blur = float(rng.uniform(0.5, 0.85))
    settings.noise_reduction = 0.0
    settings.sharpening = float(rng.uniform(0.1, 0.6)) if rng.random() < 0.5 else 0.0
    settings.jpeg_quality = int(rng.integers(88, 99)) if rng.random() < 0.9 else 0
    settings.jpeg_subsampling = 1 if rng.random() < 0.5 else 2
    settings.chroma_subsampling = True
    return settings


# Luma and the two colour differences of an sRGB noise field, and back.
RGB_TO_YCC = np.array([[0.299, 0.587, 0.114], [-0.168736, -0.331264, 0.5], [0.5, -0.418688, -0.081312]],
                      dtype=np.float32)
YCC_TO_RGB = np.linalg.inv(RGB_TO_YCC).astype(np.float32)


def process_noise(noisy, reference, settings):
    """The camera's processing of the noise: what the noisy development adds to the reference, with its
    chroma blurred and turned down and its luma softened."""
    if settings.chroma_blur <= 0 and settings.luma_blur <= 0:
        return noisy
    noise = (noisy.astype(np.float32) - reference.astype(np.float32)) @ RGB_TO_YCC.T
    if settings.luma_blur > 0:
        noise[:, :, 0] = cv2.GaussianBlur(noise[:, :, 0], (0, 0), settings.luma_blur,
                                          borderType=cv2.BORDER_REFLECT)
    if settings.chroma_blur > 0:
        noise[:, :, 1:] = settings.chroma_gain * cv2.GaussianBlur(noise[:, :, 1:], (0, 0), settings.chroma_blur,
                                                                  borderType=cv2.BORDER_REFLECT)
    values = reference.astype(np.float32) + noise @ YCC_TO_RGB.T
    return np.clip(np.rint(values), 0, 255).astype(np.uint8)


def srgb_to_linear(values):
    return np.where(values <= 0.04045, values / 12.92, ((values + 0.055) / 1.055) ** 2.4)


def linear_to_srgb(values):
    values = np.clip(values, 0.0, 1.0)
    return np.where(values <= 0.0031308, values * 12.92, 1.055 * np.power(values, 1 / 2.4) - 0.055)


def tone_curve(values):
    """A smoothstep S-curve, the shape a camera's picture style gives."""
    values = np.clip(values, 0.0, 1.0)
    return 3.0 * values ** 2 - 2.0 * values ** 3


def inverse_tone_curve(values):
    values = np.clip(values, 0.0, 1.0)
    return 0.5 - np.sin(np.arcsin(np.clip(1.0 - 2.0 * values, -1.0, 1.0)) / 3.0)


def unprocess(clean, camera):
    """8-bit sRGB H × W × 3 to linear camera RGB as the sensor saw it, before the white balance."""
    values = clean.astype(np.float32) / 255.0
    if camera.tone_curve:
        values = inverse_tone_curve(values)
    linear = srgb_to_linear(values)
    linear = linear @ np.linalg.inv(camera.camera_to_srgb).T.astype(np.float32)
    gains = np.array([camera.red_gain, 1.0, camera.blue_gain], dtype=np.float32) * camera.exposure_gain
    return np.clip(linear / gains, 0.0, 1.0).astype(np.float32)


def mosaic(linear):
    """The RGGB Bayer samples of linear camera RGB (H and W even)."""
    raw = np.empty(linear.shape[:2], dtype=np.float32)
    raw[0::2, 0::2] = linear[0::2, 0::2, 0]
    raw[0::2, 1::2] = linear[0::2, 1::2, 1]
    raw[1::2, 0::2] = linear[1::2, 0::2, 1]
    raw[1::2, 1::2] = linear[1::2, 1::2, 2]
    return raw


def add_sensor_noise(raw, camera, rng):
    variance = camera.shot * np.clip(raw, 0.0, None) + camera.read ** 2
    return raw + rng.standard_normal(raw.shape).astype(np.float32) * np.sqrt(variance)


# Rows of the mosaic added above and below for VNG: even, so that the Bayer pattern goes on, and more
# than the rows VNG may shift its output by.
VNG_MARGIN = 4


@functools.cache
def vng_row_shift():
    """How many rows OpenCV's VNG shifts its output up by: two in the OpenCV of Debian 12 (a fault
    OpenCV fixed later), which repeats the last rows and moves the picture away from the other
    demosaickers' and the scene's. Measured on a grey step rather than assumed, so that an OpenCV
    without the fault needs no change here."""
    size = 32
    step = np.full((size, size), 0.1, dtype=np.float32)
    step[size // 2:] = 0.6
    developed = cv2.cvtColor(np.rint(np.sqrt(step) * 255.0).astype(np.uint8), DEMOSAICKERS["vng"])
    middle = developed[:, size // 2, 1].astype(np.float32)
    shift = size // 2 - int(np.argmax(middle > 0.5 * (middle[0] + middle[-1])))
    if not 0 <= shift <= VNG_MARGIN:
        raise RuntimeError(f"OpenCV's VNG shifts its output by {shift} rows, more than the margin of {VNG_MARGIN}")
    return shift


def demosaic(raw, demosaicker):
    """Linear camera RGB from the mosaic. VNG takes 8 bits only, so it runs on a square-root encoding
    whose steps are finest in the shadows, as a camera's raw converter keeps them; the mosaic is
    mirrored out by a margin first, so that its rows land where they belong."""
    raw = np.clip(raw, 0.0, 1.0)
    if demosaicker == "vng":
        shift = vng_row_shift()
        padded = np.pad(raw, ((VNG_MARGIN, VNG_MARGIN), (VNG_MARGIN, VNG_MARGIN)), mode="reflect")
        encoded = np.rint(np.sqrt(padded) * 255.0).astype(np.uint8)
        developed = cv2.cvtColor(encoded, DEMOSAICKERS[demosaicker])
        top = VNG_MARGIN - shift
        developed = developed[top:top + raw.shape[0], VNG_MARGIN:VNG_MARGIN + raw.shape[1]]
        return (developed.astype(np.float32) / 255.0) ** 2
    encoded = np.rint(raw * 65535.0).astype(np.uint16)
    return cv2.cvtColor(encoded, DEMOSAICKERS[demosaicker]).astype(np.float32) / 65535.0


def develop(linear, camera, noise_reduction):
    """Linear camera RGB to 8-bit sRGB: white balance, colour matrix, tone, sharpening."""
    gains = np.array([camera.red_gain, 1.0, camera.blue_gain], dtype=np.float32) * camera.exposure_gain
    values = np.clip(linear * gains, 0.0, 1.0) @ camera.camera_to_srgb.T
    values = linear_to_srgb(values)
    if camera.tone_curve:
        values = tone_curve(values)
    values = values.astype(np.float32)
    if noise_reduction > 0:
        values = cv2.bilateralFilter(values, 5, 0.05 + 0.15 * noise_reduction, 1.0 + noise_reduction)
    if camera.sharpening > 0:
        values = values + camera.sharpening * (values - cv2.GaussianBlur(values, (0, 0), 1.0))
    return np.clip(np.rint(values * 255.0), 0, 255).astype(np.uint8)


def jpeg(rgb, quality, chroma_subsampling, subsampling=2):
    """subsampling: PIL's code of the chroma subsampling used when chroma_subsampling holds (2 for
    4:2:0, 1 for 4:2:2)."""
    buffer = io.BytesIO()
    Image.fromarray(rgb).save(buffer, format="JPEG", quality=quality,
                              subsampling=subsampling if chroma_subsampling else 0)
    return np.asarray(Image.open(io.BytesIO(buffer.getvalue())).convert("RGB"))


def photograph(clean, camera, rng):
    """(noisy, reference) of an 8-bit sRGB photo with even sides, as that camera would have made it."""
    raw = mosaic(unprocess(clean, camera))
    reference = develop(demosaic(raw, camera.demosaicker), camera, 0.0)
    noisy = develop(demosaic(add_sensor_noise(raw, camera, rng), camera.demosaicker), camera,
                    camera.noise_reduction)
    return saved(process_noise(noisy, reference, camera), reference, camera)


def saved(noisy, reference, camera):
    """(noisy, reference) as the camera saves the photo: through its JPEG, if it writes one; the
    reference too where the camera says so."""
    if not camera.jpeg_quality:
        return noisy, reference
    noisy = jpeg(noisy, camera.jpeg_quality, camera.chroma_subsampling, camera.jpeg_subsampling)
    if camera.jpeg_reference:
        reference = jpeg(reference, camera.jpeg_quality, camera.chroma_subsampling, camera.jpeg_subsampling)
    return noisy, reference


def photograph_reduced(clean, camera, rng, factor=2):
    """(noisy, reference) at 1/factor of the size: a noisy photo seen smaller, with finer correlated
    grain. The JPEG comes after the reduction, as a photo shared at a smaller size is saved."""
    quality, camera.jpeg_quality = camera.jpeg_quality, 0
    noisy, reference = photograph(clean, camera, rng)
    camera.jpeg_quality = quality
    size = (clean.shape[1] // factor, clean.shape[0] // factor)
    noisy = cv2.resize(noisy, size, interpolation=cv2.INTER_AREA)
    reference = cv2.resize(reference, size, interpolation=cv2.INTER_AREA)
    return saved(noisy, reference, camera)


# The camera-noise benchmark's levels, light to heavy: a phone or camera at low, middle and high ISO
# (the heavy one also underexposed by half a stop and pushed back up).
LEVELS = {
    "light": {"shot": 8e-4, "exposure_gain": 1.0},
    "medium": {"shot": 3e-3, "exposure_gain": 1.0},
    "heavy": {"shot": 1e-2, "exposure_gain": 1.4},
}
BENCHMARK_JPEG_QUALITY = 90


def benchmark_camera(level, index, seed):
    """The fixed camera of photo `index` at a benchmark level: its white balance and colour matrix drawn
    from the seed, the demosaickers taken in turn, a JPEG of quality 90 with 4:2:0 chroma."""
    rng = np.random.default_rng([seed, index])
    weights = rng.dirichlet(np.ones(len(CAMERA_TO_SRGB)))
    settings = LEVELS[level]
    return Camera(
        shot=settings["shot"],
        read=read_noise_for(settings["shot"]),
        red_gain=float(rng.uniform(1.7, 2.3)),
        blue_gain=float(rng.uniform(1.5, 1.9)),
        exposure_gain=settings["exposure_gain"],
        camera_to_srgb=np.tensordot(weights, CAMERA_TO_SRGB, axes=1).astype(np.float32),
        demosaicker=list(DEMOSAICKERS)[index % len(DEMOSAICKERS)],
        tone_curve=index % 2 == 1,
        jpeg_quality=BENCHMARK_JPEG_QUALITY,
        chroma_subsampling=True,
    )
