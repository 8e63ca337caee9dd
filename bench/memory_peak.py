#!/usr/bin/python3
"""Peak resident memory of lumivane-denoise by the photo's file format, by the result's, and for the
runtime and the model, measured in one run; the batch tool's and the window's memory check
(src/workspace/memory_estimate.h) take their figures from here.

    /usr/bin/python3 bench/memory_peak.py                    24 and 100 megapixels
    /usr/bin/python3 bench/memory_peak.py --megapixels 24    one size only

Each measurement is one lumivane-denoise process, its peak resident set size taken from the kernel
when it ends (wait4). The photo is a gradient with a camera's noise on it, which keeps the encoders
as busy as a real photo does. The photo is written as BMP and denoised to JPEG (the BMP's cost);
that JPEG, the cheapest photo to decode, is denoised to each result format (the result's cost, and
with JPEG the JPEG's), and each of those files to JPEG, the cheapest result (the photo's cost); all
with the identity test model, whose runs cost next to nothing. A 16-bit PNG of the same photo (its
samples spread over 16 bits) is denoised to each result format, and the 16-bit TIFF it gives to
JPEG: a 16-bit photo keeps its 16 bits to the end. A strength between the ends adds the blend, an
image of its own: the 16-bit photo is measured at strength 50 as well, and one 8-bit photo. The fixed cost is measured
on a 64 x 64 photo: the runtime with the identity model, and each model's session and tile run on
top. Per megapixel figures are the peak less the identity model's fixed cost, divided by the
megapixels.

Damaged files that claim a huge size in a header with next to no data behind it (a JPEG of
10000 x 10000 and a PNG of 60000 x 60000) must fail fast, without taking the memory they claim: their
peak and time come first (goal: at most 1 GiB and 10 s each).
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = {24: (6000, 4000), 100: (12247, 8165)}
FORMATS = ("png", "jpg", "webp", "tif")
MIB = 1024.0 * 1024.0


def parse_arguments():
    build_dir = os.environ.get("BUILD_DIR", os.path.join(ROOT, "build"))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=build_dir, help="build directory (default: $BUILD_DIR or build/)")
    parser.add_argument("--megapixels", type=int, choices=sorted(SIZES), action="append",
                        help="photo sizes to measure (default: all)")
    arguments = parser.parse_args()
    arguments.tool = os.path.join(arguments.build_dir, "bin", "lumivane-denoise")
    arguments.models = os.path.join(arguments.build_dir, "test-models")
    arguments.shipped = os.path.join(arguments.build_dir, "bin", "models", "lumivane-denoiser.onnx")
    for path in (arguments.tool, os.path.join(arguments.models, "identity_open.onnx")):
        if not os.path.isfile(path):
            parser.error(f"no {path}: build lumivane-denoise and lumivane_test_models first")
    return arguments


def write_bmp(path, rgb):
    """A 24-bit bottom-up BMP, written directly (no encoder needed for 100 megapixels)."""
    height, width, _ = rgb.shape
    stride = (width * 3 + 3) // 4 * 4
    header = bytearray(54)
    header[0:2] = b"BM"
    header[2:6] = (54 + stride * height).to_bytes(4, "little")
    header[10:14] = (54).to_bytes(4, "little")
    header[14:18] = (40).to_bytes(4, "little")
    header[18:22] = width.to_bytes(4, "little")
    header[22:26] = height.to_bytes(4, "little")
    header[26:28] = (1).to_bytes(2, "little")
    header[28:30] = (24).to_bytes(2, "little")
    header[34:38] = (stride * height).to_bytes(4, "little")
    with open(path, "wb") as stream:
        stream.write(header)
        padding = bytes(stride - width * 3)
        for row in rgb[::-1]:
            stream.write(row[:, ::-1].tobytes())
            stream.write(padding)


def write_png16(path, rgb):
    """A 16-bit RGB PNG, written directly (Pillow writes no 16-bit colour PNG): each 8-bit sample s
    becomes 257 * s plus a little noise of its own in the low byte, so that every bit is used."""
    height, width, _ = rgb.shape
    rng = np.random.default_rng(16)

    def chunk(kind, data):
        body = kind + data
        return len(data).to_bytes(4, "big") + body + zlib.crc32(body).to_bytes(4, "big")

    compressor = zlib.compressobj(1)
    with open(path, "wb") as stream:
        stream.write(b"\x89PNG\r\n\x1a\n")
        stream.write(chunk(b"IHDR", width.to_bytes(4, "big") + height.to_bytes(4, "big") + bytes([16, 2, 0, 0, 0])))
        for top in range(0, height, 256):
            rows = rgb[top:top + 256].astype(np.uint32) * 257
            low = rng.integers(0, 256, rows.shape, dtype=np.uint32)
            samples = np.clip(rows - 128 + low, 0, 65535).astype(">u2")
            filtered = np.concatenate([np.zeros((samples.shape[0], 1), np.uint8),
                                       samples.reshape(samples.shape[0], -1).view(np.uint8)], axis=1)
            data = compressor.compress(filtered.tobytes())
            if data:
                stream.write(chunk(b"IDAT", data))
        stream.write(chunk(b"IDAT", compressor.flush()))
        stream.write(chunk(b"IEND", b""))


def photo(width, height):
    rng = np.random.default_rng(20261218)
    rgb = np.empty((height, width, 3), np.uint8)
    ramp = (np.arange(width) * 200 // max(1, width - 1)).astype(np.int16)
    for top in range(0, height, 512):
        rows = min(512, height - top)
        noise = rng.integers(-12, 13, (rows, width, 3), dtype=np.int16)
        base = ramp[None, :, None] + (np.arange(top, top + rows) * 40 // height)[:, None, None]
        rgb[top:top + rows] = np.clip(base + noise, 0, 255).astype(np.uint8)
    return rgb


def run_tool(arguments, model, source, target, strength=None):
    """The exit status, the peak resident memory in MiB, the seconds and the error text of one run."""
    options = ["--strength", str(strength)] if strength is not None else []
    started = time.monotonic()
    process = subprocess.Popen([arguments.tool, "--model", model, *options, source, target],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - started
    error = process.stderr.read().decode()
    process.stderr.close()
    return os.waitstatus_to_exitcode(status), usage.ru_maxrss / 1024.0, seconds, error


def header_only_jpeg(jpeg, width, height):
    """The JPEG's segments up to its scan header, with the frame claiming width x height, and an end."""
    out = bytearray(jpeg[:2])
    at = 2
    while at + 4 <= len(jpeg):
        marker = jpeg[at + 1]
        length = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        segment = bytearray(jpeg[at:at + 2 + length])
        if marker in (0xC0, 0xC1, 0xC2):
            segment[5:9] = struct.pack(">HH", height, width)
        out += segment
        if marker == 0xDA:
            break
        at += 2 + length
    return bytes(out) + b"\xff\xd9"


def header_only_png(width, height):
    """An 8-bit RGB PNG header with a few hundred bytes of compressed zeros behind it."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(1801)))
            + chunk(b"IEND", b""))


def huge_headers(arguments, model, folder, small_jpeg):
    with open(small_jpeg, "rb") as stream:
        jpeg = stream.read()
    cases = (("JPEG", "huge.jpg", header_only_jpeg(jpeg, 10000, 10000), "10000 x 10000"),
             ("PNG", "huge.png", header_only_png(60000, 60000), "60000 x 60000"))
    print("| Damaged file | Claims | Bytes | Exit status | Peak (MiB) | Seconds |")
    print("|---|---|---|---|---|---|")
    for name, file_name, data, claims in cases:
        path = os.path.join(folder, file_name)
        with open(path, "wb") as stream:
            stream.write(data)
        status, peak, seconds, _ = run_tool(arguments, model, path, os.path.join(folder, "huge_out.png"))
        print(f"| header-only {name} | {claims} | {len(data)} | {status} | {peak:.0f} | {seconds:.2f} |", flush=True)
        if status == 0:
            raise SystemExit(f"lumivane-denoise took the damaged {file_name} for a photo")
        if os.path.exists(os.path.join(folder, "huge_out.png")):
            raise SystemExit(f"lumivane-denoise wrote a result from the damaged {file_name}")


def peak_mib(arguments, model, source, target, strength=None):
    status, peak, _, error = run_tool(arguments, model, source, target, strength)
    if status != 0:
        raise SystemExit(f"lumivane-denoise failed on {source}:\n{error}")
    return peak


def main():
    arguments = parse_arguments()
    identity = os.path.join(arguments.models, "identity_open.onnx")
    with tempfile.TemporaryDirectory(prefix="lumivane-memory-") as folder:
        small = os.path.join(folder, "small.bmp")
        write_bmp(small, photo(64, 64))
        fixed = peak_mib(arguments, identity, small, os.path.join(folder, "small.jpg"))
        huge_headers(arguments, identity, folder, os.path.join(folder, "small.jpg"))
        print(f"fixed cost (64 x 64 photo, identity model): peak {fixed:.0f} MiB")
        for name in ("heavy_open.onnx", "slow_open.onnx"):
            model = os.path.join(arguments.models, name)
            peak = peak_mib(arguments, model, small, os.path.join(folder, "small.jpg"))
            print(f"  {name} ({os.path.getsize(model) / MIB:.1f} MiB file): {peak:.0f} MiB, "
                  f"{peak - fixed:.0f} above the identity model")
        if os.path.isfile(arguments.shipped):
            peak = peak_mib(arguments, arguments.shipped, small, os.path.join(folder, "small.jpg"))
            print(f"  shipped model ({os.path.getsize(arguments.shipped) / MIB:.1f} MiB file): {peak:.0f} MiB, "
                  f"{peak - fixed:.0f} above the identity model")

        print("| Photo | Result | MP | Peak (MiB) | MiB per MP above the fixed cost |")
        print("|---|---|---|---|---|")
        for megapixels in arguments.megapixels or sorted(SIZES):
            width, height = SIZES[megapixels]
            exact = width * height / 1e6
            source = os.path.join(folder, f"photo{megapixels}.bmp")
            write_bmp(source, photo(width, height))

            def row(photo_format, result_format, peak):
                print(f"| {photo_format} | {result_format} | {exact:.1f} | {peak:.0f} | "
                      f"{(peak - fixed) / exact:.2f} |", flush=True)

            # The photo as a camera's JPEG first: every result is written from it, since its decoding
            # costs least, and every other photo file is then denoised to JPEG, the cheapest result.
            camera = os.path.join(folder, f"camera{megapixels}.jpg")
            row("bmp", "jpg", peak_mib(arguments, identity, source, camera))
            inputs = {"bmp": source}
            for result_format in FORMATS:
                target = os.path.join(folder, f"photo{megapixels}.{result_format}")
                row("jpg", result_format, peak_mib(arguments, identity, camera, target))
                inputs[result_format] = target
            for photo_format, path in inputs.items():
                if photo_format not in ("bmp", "jpg"):
                    row(photo_format, "jpg", peak_mib(arguments, identity, path, os.path.join(folder, "out.jpg")))
            # A strength between the ends adds the blend, an image of its own, to the photo and the
            # denoised image.
            row("jpg, strength 50", "png", peak_mib(arguments, identity, camera, inputs["png"], 50))
            for path in list(inputs.values()) + [camera]:
                os.remove(path)

            # The same photo with 16-bit samples: a PNG to each result format, the TIFF to JPEG.
            deep = os.path.join(folder, f"deep{megapixels}.png")
            write_png16(deep, photo(width, height))
            deep_tiff = os.path.join(folder, f"deep{megapixels}.tif")
            for result_format in FORMATS:
                target = deep_tiff if result_format == "tif" else os.path.join(folder, f"out16.{result_format}")
                row("png 16-bit", result_format, peak_mib(arguments, identity, deep, target))
                row("png 16-bit, strength 50", result_format, peak_mib(arguments, identity, deep, target, 50))
            row("tif 16-bit", "jpg", peak_mib(arguments, identity, deep_tiff, os.path.join(folder, "out.jpg")))
            for path in (deep, deep_tiff):
                os.remove(path)


if __name__ == "__main__":
    sys.exit(main())
