#!/usr/bin/env bash
# Runs the benchmarks against a finished build and prints their figures.
#
#   bench/run_benchmarks.sh                 uses build/
#   BUILD_DIR=build-release bench/run_benchmarks.sh
#
# Speed and memory figures come from here, never from the tests. Close other heavy work first.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
cmake --build "$BUILD_DIR" --target bench_engine_denoise lumivane_test_models lumivane_runtime_files

echo "== engine: tiling overhead, memory per megapixel, cancel latency"
"$BUILD_DIR/bench/bench_engine_denoise"

# Image layer: the fitted preview resize and the strength blend against Pillow measured in the same
# run (goal: at most a third of Pillow's time), plus decoding and the three encoders for information;
# then PNG saves of real photographs against Pillow's (goal: no larger, at most half the time). The
# photos come from Debian's wallpaper packages (lomiri-wallpapers, plasma-workspace-wallpapers) and
# python3-skimage; those not installed are left out.
PNG_PHOTOS=(
    /usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg
    /usr/share/backgrounds/seeding_by_Clements_Engelhardt.jpg
    /usr/share/backgrounds/Dragonfly_by_Bolly.jpg
    /usr/share/backgrounds/Bridge_by_Sander_Klootwijk.jpg
    /usr/share/wallpapers/Altai/contents/images/5120x2880.png
    /usr/lib/python3/dist-packages/skimage/data/coffee.png
)
photos=()
for photo in "${PNG_PHOTOS[@]}"; do
    [[ -f "$photo" ]] && photos+=("$photo")
done
cmake --build "$BUILD_DIR" --target bench_imaging
echo "== imaging: libvips adapter against Pillow on a 24-megapixel photo and ${#photos[@]} real photos"
pillow_figures="$(/usr/bin/python3 "$ROOT/bench/pillow_reference.py" "${photos[@]}")"
# shellcheck disable=SC2086 # the figures are separate name=value words
"$BUILD_DIR/bench/bench_imaging" $pillow_figures "${photos[@]}"

# The batch tool's peak memory by the photo's and the result's format, and the runtime's and the
# models' fixed cost: the figures of the memory check (src/workspace/memory_estimate.cpp).
cmake --build "$BUILD_DIR" --target lumivane-denoise lumivane_shipped_model
echo "== batch tool: peak memory by file format, 24 and 100 megapixels"
/usr/bin/python3 "$ROOT/bench/memory_peak.py" --build-dir "$BUILD_DIR"
echo "== batch tool: the 16-bit path's time and memory next to the 8-bit path's, 24 megapixels"
BUILD_DIR="$BUILD_DIR" /usr/bin/python3 "$ROOT/bench/sixteen_bit_path.py"

# The shipped denoiser through the batch tool: quality on the held-out validation photos beside
# non-local means, the demo filter and the noisy input, on Gaussian noise and on a camera's own noise;
# then speed against non-local means on the same photos, a 24-megapixel photo, and the FLOP rate.
cmake --build "$BUILD_DIR" --target lumivane-denoise
echo "== denoiser: quality on the validation photos, Gaussian noise"
/usr/bin/python3 "$ROOT/bench/denoise_quality.py" --build-dir "$BUILD_DIR"
echo "== denoiser: quality on the validation photos, a camera's noise"
/usr/bin/python3 "$ROOT/bench/denoise_camera.py" --build-dir "$BUILD_DIR"
# Real cameras' photos beside the mean of many shots, read where they lie, outside the project.
REAL_PAIRS="$ROOT/../shared/data/real-noise-pairs"
if compgen -G "$REAL_PAIRS/*_real.png" > /dev/null; then
    echo "== denoiser: quality on real cameras' photos"
    /usr/bin/python3 "$ROOT/bench/denoise_real.py" --build-dir "$BUILD_DIR" --pairs "$REAL_PAIRS"
else
    echo "== denoiser: no real cameras' photos at $REAL_PAIRS: skipped"
fi
echo "== denoiser: speed against non-local means, and a 24-megapixel photo"
/usr/bin/python3 "$ROOT/bench/denoise_speed.py" --build-dir "$BUILD_DIR"

# The network the program is made for: a Swin-Conv U-Net of the published size (random weights)
# through the batch tool on a 4-megapixel photo. Several minutes on a 2-core machine.
echo "== a SCUNet-sized network through lumivane-denoise"
SKIP_BUILD=1 BUILD_DIR="$BUILD_DIR" "$ROOT/bench/scunet_like.sh"
