#!/usr/bin/python3
"""The simulated camera's development keeps the scene where it is, with every demosaicker, and its own
processing of the noise leaves blotchy chroma and soft grain over the scene it was given. The grain
fitted to real cameras' JPEGs is soft in luma, blotchy in chroma and strongest in the mid-tones."""

import os
import sys
import unittest

try:
    import numpy as np
    import cv2  # noqa: F401  (the camera needs it; without it this test is skipped)
except ImportError:
    print("python3-opencv or python3-numpy is missing: skipped")
    sys.exit(77)  # CTest's skip code, set in tests/CMakeLists.txt

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from denoiser import camera, grain  # noqa: E402

DARK, BRIGHT = 0.1, 0.6
SIZE = 32


def developed_step(demosaicker, edge, vertical):
    """A grey scene, dark before row (or column) edge and bright from it on, through the mosaic and
    the demosaicker: the green channel along the middle column (or row)."""
    scene = np.full((SIZE, SIZE, 3), DARK, dtype=np.float32)
    if vertical:
        scene[:, edge:] = BRIGHT
    else:
        scene[edge:] = BRIGHT
    linear = camera.demosaic(camera.mosaic(scene), demosaicker)
    return linear[SIZE // 2, :, 1] if vertical else linear[:, SIZE // 2, 1]


class DemosaicTest(unittest.TestCase):
    def test_edges_stay_in_place_up_to_the_borders(self):
        # The pixel on either side of the edge may blend; everything further off keeps its level.
        for demosaicker in camera.DEMOSAICKERS:
            for vertical in (False, True):
                for edge in (3, 16, 17, SIZE - 3):
                    with self.subTest(demosaicker=demosaicker, vertical=vertical, edge=edge):
                        line = developed_step(demosaicker, edge, vertical)
                        np.testing.assert_allclose(line[:edge - 1], DARK, atol=0.03)
                        np.testing.assert_allclose(line[edge + 1:], BRIGHT, atol=0.03)

    def test_reference_and_noisy_photo_have_the_photo_size(self):
        photo = np.random.default_rng(1).integers(0, 256, (20, 30, 3), dtype=np.uint8)
        for demosaicker in camera.DEMOSAICKERS:
            with self.subTest(demosaicker=demosaicker):
                settings = camera.Camera(shot=1e-3, read=1e-3, demosaicker=demosaicker, jpeg_quality=90)
                noisy, reference = camera.photograph(photo, settings, np.random.default_rng(2))
                self.assertEqual(noisy.shape, photo.shape)
                self.assertEqual(reference.shape, photo.shape)


class NoiseProcessingTest(unittest.TestCase):
    def noise(self, **processing):
        """The luma and chroma of what the camera adds to a mid-grey photo, as (luma, chroma) fields."""
        photo = np.full((128, 128, 3), 120, dtype=np.uint8)
        settings = camera.Camera(shot=4e-3, read=1e-3, **processing)
        noisy, reference = camera.photograph(photo, settings, np.random.default_rng(3))
        ycc = (noisy.astype(np.float32) - reference) @ camera.RGB_TO_YCC.T
        return ycc[:, :, 0], ycc[:, :, 2]

    @staticmethod
    def neighbours(field):
        return np.corrcoef(field[:, :-2].ravel(), field[:, 2:].ravel())[0, 1]

    def test_chroma_turns_blotchy_and_quieter_and_grain_softer(self):
        luma, chroma = self.noise()
        soft_luma, blotchy_chroma = self.noise(chroma_blur=2.5, chroma_gain=0.6, luma_blur=0.7)
        self.assertLess(blotchy_chroma.std(), 0.5 * chroma.std())
        self.assertGreater(self.neighbours(blotchy_chroma), self.neighbours(chroma) + 0.3)
        self.assertGreater(self.neighbours(soft_luma), self.neighbours(luma) + 0.1)

    def test_the_reference_goes_through_the_cameras_jpeg_only_when_asked(self):
        photo = np.random.default_rng(4).integers(0, 256, (32, 32, 3), dtype=np.uint8)
        for jpeg_reference in (False, True):
            with self.subTest(jpeg_reference=jpeg_reference):
                settings = camera.Camera(shot=0.0, read=0.0, jpeg_quality=90, jpeg_reference=jpeg_reference)
                noisy, reference = camera.photograph(photo, settings, np.random.default_rng(5))
                self.assertEqual(np.array_equal(noisy, reference), jpeg_reference)


class FittedGrainTest(unittest.TestCase):
    @staticmethod
    def residual(clean, seed):
        noisy = grain.grain_noisy(clean, np.random.default_rng(seed))
        return (noisy.astype(np.float32) - clean) @ camera.RGB_TO_YCC.T

    @staticmethod
    def next_pixel_correlation(field):
        return np.corrcoef(field[:, :-1].ravel(), field[:, 1:].ravel())[0, 1]

    def test_luma_is_soft_over_two_pixels_and_chroma_blotchy(self):
        clean = np.full((128, 128, 3), 100, dtype=np.uint8)
        for seed in range(4):
            with self.subTest(seed=seed):
                ycc = self.residual(clean, seed)
                luma, chroma = self.next_pixel_correlation(ycc[:, :, 0]), self.next_pixel_correlation(ycc[:, :, 2])
                # Real cameras' grain: 0.52 to 0.61 one pixel apart; white noise would be 0, a blur 0.8 or more.
                self.assertGreater(luma, 0.25)
                self.assertLess(luma, 0.75)
                self.assertGreater(chroma, luma)

    def test_grain_is_stronger_in_the_mid_tones_than_in_the_highlights(self):
        clean = np.full((128, 256, 3), 90, dtype=np.uint8)
        clean[:, 128:] = 225
        for seed in range(4):
            with self.subTest(seed=seed):
                luma = self.residual(clean, seed)[:, :, 0]
                self.assertGreater(luma[:, 8:120].std(), 1.5 * luma[:, 136:248].std())


if __name__ == "__main__":
    unittest.main()
