#!/usr/bin/python3
"""The simulated camera's development keeps the scene where it is, with every demosaicker."""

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
from denoiser import camera  # noqa: E402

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


if __name__ == "__main__":
    unittest.main()
