#!/usr/bin/env bash
# Takes screenshots of the window as a user sees it, under Xvfb: no photo, a photo fitted, the photo at
# 100 % after a drag, integrated mode in Italian and the photo in Spanish (the longest texts). Screens:
# 1920x1080 and 1366x768; the small ones 1024x600 and 1093x614; 1366x768 at 125 % scaling (1093 x 614
# logical pixels) and 2560x1440 at 200 % (1280 x 720), scaled with QT_SCALE_FACTOR. At 200 % the
# 100 % view is checked to show one photo pixel per screen pixel.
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
SCALE=1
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

# Waits (up to 30 s) until the screen shows the sidebar's background left of the canvas, that is
# until the window is painted; a busy machine can take a while.
wait_painted() {
    local probe="$OUT/.probe.png"
    for _ in $(seq 30); do
        import -window root "$probe" 2> /dev/null &&
            "$PYTHON" - "$probe" "$SCALE" <<'PY' && return 0
import sys
from PIL import Image
img = Image.open(sys.argv[1]).convert("RGB")
scale = float(sys.argv[2])
sys.exit(0 if img.getpixel((round(5 * scale), img.height - round(5 * scale))) == (17, 20, 27) else 1)
PY
        sleep 1
    done
    echo "[screenshots] the window was not painted in time" >&2
}

# Starts the program with arguments and waits until its window is shown and has settled.
start_app() {
    QT_SCALE_FACTOR="$SCALE" "$BIN" "$@" > "$OUT/program.log" 2>&1 &
    APP_PID=$!
    xdotool search --sync --onlyvisible --pid "$APP_PID" > /dev/null
    sleep 2
    wait_painted
    sleep 1
}

shoot() {  # name
    import -window root "$OUT/$1.png"
    echo "[screenshots] $OUT/$1.png"
}

# The centre of the 100 % segment: the view selector is the second selector in the sidebar, whose
# selected (blue) segment is "fit" on the left; "100 %" is the segment right of it.
actual_size_segment() {  # screenshot scale
    "$PYTHON" - "$1" "$2" <<'PY'
import sys
from PIL import Image
img = Image.open(sys.argv[1]).convert("RGB")
scale = float(sys.argv[2])
w, h = img.size
blue = (31, 106, 165)
rows = []
for y in range(round(62 * scale), h):
    xs = [x for x in range(0, round(330 * scale), 2) if img.getpixel((x, y)) == blue]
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

# Checks that the canvas shows one photo pixel on one screen pixel: the photo's colour encodes its
# own coordinates, so each screen pixel names the photo pixel it shows.
check_one_to_one() {  # screenshot scale
    "$PYTHON" - "$1" "$2" <<'PY'
import sys
from PIL import Image
img = Image.open(sys.argv[1]).convert("RGB")
scale = float(sys.argv[2])
w, h = img.size
def photo_xy(x, y):
    r, g, b = img.getpixel((x, y))
    if b & 0x80 == 0:
        return None
    return r + 256 * ((b >> 3) & 0x0F), g + 256 * (b & 0x07)
# A patch in the middle of the canvas.
cx, cy = round((330 * scale + w) / 2), round((62 * scale + h) / 2 + 60 * scale)
bad = 0
checked = 0
for y in range(cy - 40, cy + 40):
    for x in range(cx - 40, cx + 40):
        here, right, below = photo_xy(x, y), photo_xy(x + 1, y), photo_xy(x, y + 1)
        if None in (here, right, below):
            continue
        checked += 1
        if right != (here[0] + 1, here[1]) or below != (here[0], here[1] + 1):
            bad += 1
if checked < 1000:
    sys.exit(f"100 % view at {scale:g}: the photo was not found on the canvas")
print(f"[screenshots] 100 % view at {scale:g}: {checked - bad} of {checked} screen pixels show the next photo pixel")
sys.exit(1 if bad else 0)
PY
}

# A photo whose colours encode each pixel's own coordinates (x, y below 4096 and 2048).
CODED="$OUT/coded_photo.png"
"$PYTHON" - "$CODED" <<'PY'
import sys
from PIL import Image
w, h = 3000, 2000
img = Image.new("RGB", (w, h))
img.putdata([(x & 255, y & 255, 0x80 | ((x >> 8) << 3) | (y >> 8)) for y in range(h) for x in range(w)])
img.save(sys.argv[1])
PY

# screen[@scale]: the Xvfb screen in pixels and the scaling of the display.
for screen in 1920x1080 1366x768 1024x600 1093x614 1366x768@1.25 2560x1440@2; do
    size="${screen%@*}"
    SCALE=1
    [[ "$screen" == *@* ]] && SCALE="${screen#*@}"
    name="$size"
    [[ "$SCALE" != 1 ]] && name="$size-at-$(awk -v s="$SCALE" 'BEGIN { printf "%d", s * 100 }')pct"
    DISPLAY="$(pick_display)"
    export DISPLAY
    Xvfb "$DISPLAY" -screen 0 "${size}x24" -nolisten tcp > /dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
    width="${size%x*}"
    height="${size#*x}"
    px() { awk -v v="$1" -v s="$SCALE" 'BEGIN { printf "%d", v * s + 0.5 }'; }  # logical to screen pixels

    start_app
    shoot "$name-1-no-photo"
    stop_app

    start_app --input "$PHOTO"
    sleep 2
    shoot "$name-2-photo-fit"
    read -r seg_x seg_y < <(actual_size_segment "$OUT/$name-2-photo-fit.png" "$SCALE")
    xdotool mousemove "$seg_x" "$seg_y" click 1
    sleep 1
    # Drag the photo from the middle of the canvas up and to the left.
    cx=$(((width + $(px 330)) / 2))
    cy=$(((height + $(px 62)) / 2 + $(px 60)))
    xdotool mousemove "$cx" "$cy" mousedown 1
    for step in $(seq 1 12); do
        xdotool mousemove "$((cx - step * 25))" "$((cy - step * 12))"
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 1
    shoot "$name-3-photo-100-dragged"
    stop_app

    start_app --integrated --language IT --input "$PHOTO"
    sleep 2
    shoot "$name-4-integrated-it"
    stop_app

    start_app --language ES --input "$PHOTO"
    sleep 2
    shoot "$name-5-photo-es"
    stop_app

    if [[ "$SCALE" != 1 ]]; then
        start_app --input "$CODED"
        sleep 2
        shoot "$name-6-coded-fit"
        read -r seg_x seg_y < <(actual_size_segment "$OUT/$name-6-coded-fit.png" "$SCALE")
        xdotool mousemove "$seg_x" "$seg_y" click 1
        sleep 1.5
        shoot "$name-7-coded-100"
        check_one_to_one "$OUT/$name-7-coded-100.png" "$SCALE"
        stop_app
    fi

    kill "$XVFB_PID" 2> /dev/null || true
    wait "$XVFB_PID" 2> /dev/null || true
    XVFB_PID=""
done
