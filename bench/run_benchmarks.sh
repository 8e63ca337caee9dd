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
