#!/usr/bin/env bash
# Takes screenshots of the window as a user sees it, under Xvfb at 1920x1080 and 1366x768: no photo,
# a photo fitted, the photo at 100 % after a drag, and integrated mode in Italian.
#
#   tools/screenshots.sh                      builds with ./run.sh's set-up and uses build/bin
#   BUILD_DIR=build-x tools/screenshots.sh    uses an existing build in build-x/bin
#   OUT=/tmp/shots tools/screenshots.sh       where the PNGs go (default .run/screenshots)
#
# Needs Xvfb, ImageMagick's import, xdotool and python3-pil (scripts/bootstrap.sh installs them).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${OUT:-$ROOT/.run/screenshots}"
PYTHON=/usr/bin/python3
if [[ -z "${BUILD_DIR:-}" ]]; then
    "$ROOT/scripts/bootstrap.sh"
    BUILD_DIR="$ROOT/build"
fi
BIN="$BUILD_DIR/bin/lumivane"
[[ -x "$BIN" ]] || { echo "no program at $BIN" >&2; exit 1; }
mkdir -p "$OUT"
export APPDATA="$OUT/AppData"  # fresh per-user folders, the user's own stay untouched
rm -rf "$APPDATA"
mkdir -p "$APPDATA"

PHOTO="$OUT/sample_photo.png"
"$PYTHON" - "$PHOTO" <<'PY'
# A 3000 x 2000 "photo": a sky gradient, hills, a sun and sensor-like noise.
import random, sys
from PIL import Image, ImageDraw, ImageFilter
w, h = 3000, 2000
img = Image.new("RGB", (w, h))
d = ImageDraw.Draw(img)
for y in range(h):
    t = y / h
    d.line([(0, y), (w, y)], fill=(int(40 + 150 * t), int(90 + 90 * t), int(200 - 60 * t)))
d.ellipse((2100, 250, 2500, 650), fill=(255, 214, 120))
d.polygon([(0, 1400), (700, 900), (1500, 1350), (2300, 1000), (3000, 1450), (3000, 2000), (0, 2000)], fill=(46, 110, 70))
d.polygon([(0, 1650), (900, 1300), (1900, 1700), (3000, 1500), (3000, 2000), (0, 2000)], fill=(30, 80, 52))
for i in range(0, w, 150):
    d.rectangle((i, 1750, i + 60, 1900), fill=(120 + i % 100, 70, 50))
img = img.filter(ImageFilter.GaussianBlur(1.2))
random.seed(7)
noise = Image.effect_noise((w, h), 28).convert("RGB")
img = Image.blend(img, noise, 0.18)
img.save(sys.argv[1])
PY

pick_display() {
    local n
    for n in $(seq 91 120); do
        [[ -e "/tmp/.X$n-lock" ]] || { echo ":$n"; return; }
    done
    echo "no free X display" >&2
    exit 1
}

XVFB_PID=""
APP_PID=""
stop_app() {
    if [[ -n "$APP_PID" ]]; then
        kill "$APP_PID" 2> /dev/null || true
        wait "$APP_PID" 2> /dev/null || true
        APP_PID=""
    fi
}
stop_all() {
    stop_app
    if [[ -n "$XVFB_PID" ]]; then
        kill "$XVFB_PID" 2> /dev/null || true
        wait "$XVFB_PID" 2> /dev/null || true
        XVFB_PID=""
    fi
}
trap stop_all EXIT

# Starts the program with arguments and waits until its window is shown and has settled.
start_app() {
    "$BIN" "$@" > "$OUT/program.log" 2>&1 &
    APP_PID=$!
    xdotool search --sync --onlyvisible --pid "$APP_PID" > /dev/null
    sleep 3
}

shoot() {  # name
    import -window root "$OUT/$1.png"
    echo "[screenshots] $OUT/$1.png"
}

# The centre of the 100 % segment: the view selector is the second selector in the sidebar, whose
# selected (blue) segment is "fit" on the left; "100 %" is the segment right of it.
actual_size_segment() {  # screenshot
    "$PYTHON" - "$1" <<'PY'
import sys
from PIL import Image
img = Image.open(sys.argv[1]).convert("RGB")
w, h = img.size
blue = (31, 106, 165)
rows = []
for y in range(62, h):
    xs = [x for x in range(0, 330, 2) if img.getpixel((x, y)) == blue]
    if len(xs) > 10:
        rows.append((y, min(xs), max(xs)))
# Group consecutive rows into blobs (one per selected segment).
blobs, current = [], []
for row in rows:
    if current and row[0] > current[-1][0] + 1:
        blobs.append(current)
        current = []
    current.append(row)
if current:
    blobs.append(current)
if len(blobs) < 2:
    sys.exit("view selector not found")
view = blobs[1]
y = (view[0][0] + view[-1][0]) // 2
left, right = view[0][1], view[0][2]
print(right + (right - left) // 2 + 6, y)
PY
}

for size in 1920x1080 1366x768; do
    DISPLAY="$(pick_display)"
    export DISPLAY
    Xvfb "$DISPLAY" -screen 0 "${size}x24" -nolisten tcp > /dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
    width="${size%x*}"
    height="${size#*x}"

    start_app
    shoot "$size-1-no-photo"
    stop_app

    start_app --input "$PHOTO"
    sleep 2
    shoot "$size-2-photo-fit"
    read -r seg_x seg_y < <(actual_size_segment "$OUT/$size-2-photo-fit.png")
    xdotool mousemove "$seg_x" "$seg_y" click 1
    sleep 1
    # Drag the photo from the middle of the canvas up and to the left.
    cx=$(((330 + width) / 2))
    cy=$(((62 + height) / 2 + 60))
    xdotool mousemove "$cx" "$cy" mousedown 1
    for step in $(seq 1 12); do
        xdotool mousemove "$((cx - step * 25))" "$((cy - step * 12))"
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 1
    shoot "$size-3-photo-100-dragged"
    stop_app

    start_app --integrated --language IT --input "$PHOTO"
    sleep 2
    shoot "$size-4-integrated-it"
    stop_app

    kill "$XVFB_PID" 2> /dev/null || true
    wait "$XVFB_PID" 2> /dev/null || true
    XVFB_PID=""
done
