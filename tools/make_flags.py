#!/usr/bin/env python3
"""Draws the five language flags of the flag bar as resources/flag_<code>.png.

The bar shows every flag at 42 x 28 device-independent pixels. The pictures are drawn at four times
that size (168 x 112), so that they stay sharp on screens scaled up to 400 %; the program scales them
down smoothly for the screen at hand. Each flag is drawn geometrically on a canvas eight times
larger still and reduced with a Lanczos filter, which gives clean anti-aliased edges.

All flags share the 3:2 shape of the bar's buttons. Spain's flag is drawn without the coat of
arms, as its civil flag is; the Union Jack keeps its proportions of widths at 3:2.

Needs Pillow (Debian: python3-pil). Run from the source tree:  python3 tools/make_flags.py
"""

import argparse
import pathlib

from PIL import Image, ImageDraw

WIDTH, HEIGHT = 168, 112  # 4 x the 42 x 28 at which the bar shows a flag
SUPERSAMPLE = 8

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
GERMAN_RED = (221, 0, 0, 255)
GERMAN_GOLD = (255, 206, 0, 255)
FRENCH_BLUE = (0, 38, 84, 255)
FRENCH_RED = (206, 17, 38, 255)
ITALIAN_GREEN = (0, 146, 70, 255)
ITALIAN_RED = (206, 43, 55, 255)
SPANISH_RED = (170, 21, 27, 255)
SPANISH_YELLOW = (241, 191, 0, 255)
UNION_BLUE = (1, 33, 105, 255)
UNION_RED = (200, 16, 46, 255)


def horizontal_bands(draw, w, h, bands):
    """bands: list of (colour, share of the height)."""
    total = sum(share for _, share in bands)
    top = 0.0
    for colour, share in bands:
        bottom = top + h * share / total
        draw.rectangle([0, round(top), w, round(bottom)], fill=colour)
        top = bottom


def vertical_bands(draw, w, h, colours):
    for index, colour in enumerate(colours):
        left = w * index / len(colours)
        right = w * (index + 1) / len(colours)
        draw.rectangle([round(left), 0, round(right), h], fill=colour)


def band_polygon(start, end, near, far):
    """The strip beside the line start-end between perpendicular distances near and far (signed)."""
    (x0, y0), (x1, y1) = start, end
    length = ((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5
    nx, ny = -(y1 - y0) / length, (x1 - x0) / length
    return [
        (x0 + nx * near, y0 + ny * near),
        (x1 + nx * near, y1 + ny * near),
        (x1 + nx * far, y1 + ny * far),
        (x0 + nx * far, y0 + ny * far),
    ]


def union_jack(draw, w, h):
    # Widths in parts of the height, as on the 1:2 flag (height 30): St Andrew's white 6, St Patrick's
    # red 2 beside the diagonal with 3 of white on the broad side, St George's white 10 and red 6.
    unit = h / 30.0
    centre = (w / 2.0, h / 2.0)
    corners = [(0, 0), (w, 0), (w, h), (0, h)]  # top hoist, top fly, bottom fly, bottom hoist
    draw.rectangle([0, 0, w, h], fill=UNION_BLUE)
    for corner in corners:
        draw.polygon(band_polygon(centre, corner, -3 * unit, 3 * unit), fill=WHITE)
    # The red is counterchanged: turning around the centre, it always lies on the same side of its
    # diagonal, so the broad white is uppermost next to the hoist.
    for corner in corners:
        draw.polygon(band_polygon(centre, corner, 0, -2 * unit), fill=UNION_RED)
    draw.rectangle([0, h / 2 - 5 * unit, w, h / 2 + 5 * unit], fill=WHITE)
    draw.rectangle([w / 2 - 5 * unit, 0, w / 2 + 5 * unit, h], fill=WHITE)
    draw.rectangle([0, h / 2 - 3 * unit, w, h / 2 + 3 * unit], fill=UNION_RED)
    draw.rectangle([w / 2 - 3 * unit, 0, w / 2 + 3 * unit, h], fill=UNION_RED)


def germany(draw, w, h):
    horizontal_bands(draw, w, h, [(BLACK, 1), (GERMAN_RED, 1), (GERMAN_GOLD, 1)])


def spain(draw, w, h):
    horizontal_bands(draw, w, h, [(SPANISH_RED, 1), (SPANISH_YELLOW, 2), (SPANISH_RED, 1)])


def france(draw, w, h):
    vertical_bands(draw, w, h, [FRENCH_BLUE, WHITE, FRENCH_RED])


def italy(draw, w, h):
    vertical_bands(draw, w, h, [ITALIAN_GREEN, WHITE, ITALIAN_RED])


FLAGS = {"de": germany, "en": union_jack, "es": spain, "fr": france, "it": italy}


def render(painter):
    big_w, big_h = WIDTH * SUPERSAMPLE, HEIGHT * SUPERSAMPLE
    image = Image.new("RGBA", (big_w, big_h), (0, 0, 0, 0))
    painter(ImageDraw.Draw(image), big_w, big_h)
    return image.resize((WIDTH, HEIGHT), Image.LANCZOS)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    default_out = pathlib.Path(__file__).resolve().parent.parent / "resources"
    parser.add_argument("--out", type=pathlib.Path, default=default_out, help="folder for flag_<code>.png")
    arguments = parser.parse_args()
    arguments.out.mkdir(parents=True, exist_ok=True)
    for code, painter in FLAGS.items():
        target = arguments.out / f"flag_{code}.png"
        render(painter).save(target, optimize=True)
        print(target)


if __name__ == "__main__":
    main()
