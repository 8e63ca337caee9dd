#!/usr/bin/python3
"""Makes the reference data of the imaging tests with Pillow (Debian's python3-pil).

Writes the Lanczos resize references tests/data/imaging_resize_*.png and prints the blend table
that tests/imaging/blend_test.cpp holds. Run from anywhere: python3 tests/data/imaging_make_fixtures.py
"""
import pathlib

from PIL import Image

HERE = pathlib.Path(__file__).resolve().parent


def pattern(width, height):
    """The test pattern, integer arithmetic only so that the C++ test makes the same pixels:
    a horizontal red ramp, a vertical green ramp and an 8-pixel blue checkerboard."""
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 255) // (width - 1), (y * 255) // (height - 1), 220 if (x // 8 + y // 8) % 2 else 20)
                   for y in range(height) for x in range(width)])
    return image


def resize_fixtures():
    cases = [((480, 320), (105, 70)),  # no block step
             ((480, 320), (48, 32)),   # blocks of 3 first
             ((480, 320), (30, 20)),   # blocks of 5 first
             ((40, 30), (93, 70))]     # enlarged
    for (sw, sh), (tw, th) in cases:
        out = pattern(sw, sh).resize((tw, th), Image.Resampling.LANCZOS, reducing_gap=3.0)
        out.save(HERE / f"imaging_resize_{sw}x{sh}_to_{tw}x{th}.png")


def fnv1a(data):
    value = 0xcbf29ce484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return value


def blend_table():
    """Every (photo, denoised) byte pair blended by Pillow, as a hash per amount, plus single cases
    where single-precision truncation differs from exact arithmetic."""
    a = Image.new("L", (256, 256))
    b = Image.new("L", (256, 256))
    a.putdata([y for y in range(256) for x in range(256)])
    b.putdata([x for y in range(256) for x in range(256)])
    amounts = [0.01, 0.1, 0.29, 0.33, 0.5, 0.57, 0.7, 0.99]
    print("// amount, FNV-1a of Image.blend over all 65536 pairs (photo byte major)")
    for amount in amounts:
        print(f"    {{{amount}, 0x{fnv1a(Image.blend(a, b, amount).tobytes()):016x}ULL}},")
    print("// photo, denoised, amount, Pillow's byte")
    from fractions import Fraction
    for amount in amounts:
        out = Image.blend(a, b, amount).tobytes()
        shown = 0
        for i, value in enumerate(out):
            pa, pb = i // 256, i % 256
            exact = pa + Fraction(amount) * (pb - pa)
            if int(exact) != value and shown < 2:
                print(f"    {{{pa}, {pb}, {amount}, {value}}},")
                shown += 1


if __name__ == "__main__":
    resize_fixtures()
    blend_table()
