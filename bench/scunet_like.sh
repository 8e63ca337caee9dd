#!/usr/bin/env bash
# Runs a Swin-Conv U-Net of the published size (random weights) through lumivane-denoise on a
# 4-megapixel photo: seconds per megapixel, peak memory, and whether every tile came out finite.
# It shows what a user's own SCUNet-GAN.onnx costs on this machine's CPU.
#
#   bench/scunet_like.sh                     2448 x 1632 photo, uses build/
#   bench/scunet_like.sh 600x400             a smaller photo (600 x 400 is two tiles)
#   BUILD_DIR=build-release bench/scunet_like.sh
#   SKIP_BUILD=1 bench/scunet_like.sh        use the build as it is (another build is running in it)
#   CHECK_TORCH=1 bench/scunet_like.sh 600x400
#                                            also compare the result with PyTorch's, tile by tile
#
# On a 2-core machine the full photo takes many minutes: run it with nothing else heavy running.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
SIZE="${1:-2448x1632}"
PYTHON=/usr/bin/python3  # Debian's python3-torch and python3-opencv
MODEL="$BUILD_DIR/bench-models/scunet-like.onnx"
WORK="$BUILD_DIR/bench-scunet"
TILE=512
STEP=448  # the engine's tile less twice its 32-pixel overlap

if [[ ! "$SIZE" =~ ^([0-9]+)x([0-9]+)$ ]]; then
    echo "usage: $0 [WIDTHxHEIGHT]" >&2
    exit 2
fi
width="${BASH_REMATCH[1]}"
height="${BASH_REMATCH[2]}"

if [[ -z "${SKIP_BUILD:-}" ]]; then
    cmake --build "$BUILD_DIR" --target lumivane-denoise lumivane_runtime_files
fi
if [[ ! -f "$MODEL" ]]; then
    echo "== building the Swin-Conv U-Net (a few minutes)"
    "$PYTHON" "$ROOT/tools/make_scunet_like.py" "$MODEL"
fi

mkdir -p "$WORK"
photo="$WORK/photo-${width}x${height}.png"
result="$WORK/denoised-${width}x${height}.png"
run="$WORK/run-${width}x${height}"  # the tool's output and its time -v figures
# A real photograph, cropped to the aspect and then scaled to the size asked for.
"$PYTHON" - "$width" "$height" "$photo" <<'EOF'
import glob, sys
import cv2
width, height, target = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
source = max(glob.glob("/usr/share/wallpapers/Path/contents/images/*.jpg"),
             key=lambda p: cv2.imread(p).size)
image = cv2.imread(source)
h, w = image.shape[:2]
scale = max(width / w, height / h)
crop_h, crop_w = round(height / scale), round(width / scale)
top, left = (h - crop_h) // 2, (w - crop_w) // 2
image = cv2.resize(image[top:top + crop_h, left:left + crop_w], (width, height), interpolation=cv2.INTER_AREA)
cv2.imwrite(target, image)
EOF

rows=$(( (height + STEP - 1) / STEP ))
columns=$(( (width + STEP - 1) / STEP ))
tiles=$(( rows * columns ))
echo "== lumivane-denoise on a ${width} x ${height} photo: ${tiles} tiles of ${TILE} pixels (${rows} x ${columns})"
rm -f "$result"
status=0
/usr/bin/time -v -o "$run.time.txt" "$BUILD_DIR/bin/lumivane-denoise" --model "$MODEL" "$photo" "$result" \
    >"$run.stdout.txt" 2>"$run.stderr.txt" || status=$?
cat "$run.stderr.txt" >&2

elapsed="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$run.time.txt")"
peak_kib="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$run.time.txt")"
seconds="$(awk -v t="$elapsed" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; print s }')"
cpu="$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$run.time.txt")"
share="$(sed -n 's/.*Percent of CPU this job got: //p' "$run.time.txt")"
awk -v s="$seconds" -v c="$cpu" -v p="$share" -v w="$width" -v h="$height" -v t="$tiles" -v k="$peak_kib" 'BEGIN {
    mp = w * h / 1e6
    printf "wall time          %.1f s for %.2f megapixels (CPU time %.1f s, %s of a core)\n", s, mp, c, p
    printf "seconds/megapixel  %.1f\n", s / mp
    printf "seconds/tile       %.1f (whole run over %d tiles, model loading included)\n", s / t, t
    printf "peak memory        %.0f MiB (maximum resident set)\n", k / 1024
}'

failed=0
if [[ "$status" -ne 0 ]]; then
    echo "FAIL: lumivane-denoise exited with status $status"
    failed=1
fi
if grep -q "not-a-number" "$run.stderr.txt"; then
    echo "FAIL: a tile's output held not-a-number values"
    failed=1
else
    echo "finite             no tile gave not-a-number values"
fi
if [[ "$status" -eq 0 ]]; then
    # The weights are random, so the picture is not a photo; it must still be a whole, varied image.
    "$PYTHON" - "$photo" "$result" <<'EOF' || failed=1
import sys
import cv2
photo, result = cv2.imread(sys.argv[1]), cv2.imread(sys.argv[2], cv2.IMREAD_UNCHANGED)
if result is not None and result.ndim == 3 and result.shape[2] == 4:
    # PNG results carry a fully opaque alpha channel.
    if result[..., 3].min() != 255:
        sys.exit("FAIL: the result's alpha channel is not fully opaque")
    result = result[..., :3]
if result is None or result.shape != photo.shape or result.dtype != photo.dtype:
    sys.exit(f"FAIL: the result is {None if result is None else (result.shape, result.dtype)}, "
             f"not {photo.shape} {photo.dtype}")
black = float((result.max(axis=2) == 0).mean())
spread = [float(result[..., c].std()) for c in range(3)]
print(f"result             {result.shape[1]} x {result.shape[0]} 8-bit RGB, channel spread "
      f"{spread[2]:.1f}/{spread[1]:.1f}/{spread[0]:.1f}, {100 * black:.1f}% black")
if min(spread) < 1.0:
    sys.exit("FAIL: the result is flat")
EOF
fi
if [[ -n "${CHECK_TORCH:-}" && "$status" -eq 0 ]]; then
    echo "== PyTorch's result through the same tiling (slow)"
    "$PYTHON" "$ROOT/tools/make_scunet_like.py" --compare "$photo" "$result" || failed=1
fi
exit "$failed"
