"""The photographs the denoiser is trained and validated on, all from Debian packages.

Only photographs: the packages' drawings and renderings are left out by name. A few photographs are
held out for validation and the quality benchmark and never trained on. The package
mate-backgrounds is reserved for independent evaluation and never read here.
"""

import glob
import os

import cv2
import numpy as np

PLASMA = "/usr/share/wallpapers"  # plasma-workspace-wallpapers
BACKGROUNDS = "/usr/share/backgrounds"  # lomiri-wallpapers (and -16.04), ukui-wallpapers
SKIMAGE = "/usr/lib/python3/dist-packages/skimage/data"  # python3-skimage

# gnome-backgrounds, sway-backgrounds and lomiri-wallpapers-20.04 were looked through too: Debian 12's
# versions carry renderings and drawings, and one night sky (Infinite-Sea) with heavy noise of its
# own, which cannot serve as a clean target; none of their files is used.
DEBIAN_PACKAGES = ["plasma-workspace-wallpapers", "lomiri-wallpapers", "lomiri-wallpapers-16.04", "ukui-wallpapers",
                   "python3-skimage"]

# Plasma wallpaper folders that hold a photograph (the others are drawings or renderings).
PLASMA_PHOTOS = ["BytheWater", "ColdRipple", "ColorfulCups", "DarkestHour", "EveningGlow", "FallenLeaf", "Grey",
                 "OneStandsOut", "Path", "summer_1am"]
BACKGROUND_PHOTOS = ["Bridge_by_Sander_Klootwijk.jpg", "Dragonfly_by_Bolly.jpg", "Kleiber_by_Lukas_Baubkus.jpg",
                     "Picture_0B_by_freespace.jpg", "Picture_1A_by_freespace.jpg", "Wine_by_Jakkub_Mede.jpg",
                     "aitzgorri_by_Aitzol_Berasategi.jpg", "analogpattern_by_Peter_Nerlich.jpg",
                     "free_by_Peter_Nerlich.jpg", "greentock_by_Peter_Nerlich.jpg",
                     "friends_by_Aitzol_Berasategi.jpg", "life_by_Aitzol_Berasategi.jpg",
                     "picosdeeuropa_by_Aitzol_Berasategi.jpg", "seeding_by_Clements_Engelhardt.jpg",
                     "sunset_by_Aitzol_Berasategi.jpg"]
SKIMAGE_PHOTOS = ["astronaut.png", "chelsea.png", "coffee.png", "motorcycle_left.png", "rocket.jpg"]

# Held out: never trained on.
VALIDATION = {"EveningGlow", "Path", "aitzgorri_by_Aitzol_Berasategi.jpg", "Picture_1A_by_freespace.jpg",
              "seeding_by_Clements_Engelhardt.jpg", "chelsea.png"}
VALIDATION_CROP = 768


def photo_paths():
    """(name, path) of every photograph, in a fixed order."""
    found = []
    for folder in PLASMA_PHOTOS:
        images = glob.glob(os.path.join(PLASMA, folder, "contents", "images", "*"))
        if images:
            found.append((folder, max(images, key=os.path.getsize)))
    found += [(name, os.path.join(BACKGROUNDS, name)) for name in BACKGROUND_PHOTOS]
    found += [(name, os.path.join(SKIMAGE, name)) for name in SKIMAGE_PHOTOS]
    missing = [path for _, path in found if not os.path.exists(path)]
    if missing:
        raise SystemExit(f"missing photos (install {' '.join(DEBIAN_PACKAGES)}): {missing}")
    return found


def load_rgb(path):
    """8-bit RGB; wallpapers wider than 3000 pixels at half size, where their own noise and JPEG traces
    fade, so the network learns from clean targets."""
    image = cv2.imread(path, cv2.IMREAD_COLOR)[:, :, ::-1]
    if image.shape[1] > 3000:
        image = cv2.resize(image, (image.shape[1] // 2, image.shape[0] // 2), interpolation=cv2.INTER_AREA)
    return np.ascontiguousarray(image)


def load_training_photos():
    return [load_rgb(path) for name, path in photo_paths() if name not in VALIDATION]


def validation_photos():
    """(name, centre crop of VALIDATION_CROP²) of each held-out photograph."""
    crops = []
    for name, path in photo_paths():
        if name in VALIDATION:
            image = load_rgb(path)
            size = min(VALIDATION_CROP, image.shape[0], image.shape[1])
            top, left = (image.shape[0] - size) // 2, (image.shape[1] - size) // 2
            crops.append((os.path.splitext(name)[0], np.ascontiguousarray(image[top:top + size, left:left + size])))
    return crops


def validation_crops():
    return [crop for _, crop in validation_photos()]


# Real cameras' photos beside the mean of many shots of the same still scene, kept outside the project
# (shared with the other projects of this workplace). For validation and the benchmarks only: a network
# trained on a few crops would learn them, not cameras.
REAL_NOISE_PAIRS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                                 "shared", "data", "real-noise-pairs"))


def real_noise_pairs(folder=REAL_NOISE_PAIRS):
    """(name, noisy, mean) of every pair in the folder, in name order; none where the folder is absent."""
    names = sorted(os.path.basename(path)[:-len("_real.png")]
                   for path in glob.glob(os.path.join(folder, "*_real.png")))
    return [(name, load_rgb(os.path.join(folder, f"{name}_real.png")),
             load_rgb(os.path.join(folder, f"{name}_mean.png"))) for name in names
            if os.path.exists(os.path.join(folder, f"{name}_mean.png"))]
