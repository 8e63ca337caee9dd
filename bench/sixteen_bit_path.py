#!/usr/bin/python3
"""The 16-bit path's time and peak memory next to the 8-bit path's: the same 24-megapixel photo as an
8-bit and as a 16-bit file, each through the whole of lumivane-denoise (decoding, the tiles, the blend
at strength 50, encoding) with the identity test model, whose runs cost next to nothing, so that the
figures are the path's own. PNG to PNG and TIFF to TIFF; best of three runs for the time, the peak
resident memory from the kernel (wait4).

    /usr/bin/python3 bench/sixteen_bit_path.py      (BUILD_DIR=... or --build-dir for another build)
"""

import os
import subprocess
import sys
import tempfile
import time

from memory_peak import SIZES, parse_arguments, photo, write_bmp, write_png16

RUNS = 3


def run(arguments, model, source, target):
    """Wall time and peak MiB of one run of the tool at strength 50."""
    start = time.monotonic()
    process = subprocess.Popen([arguments.tool, "--model", model, "--strength", "50", source, target],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - start
    error = process.stderr.read().decode()
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"lumivane-denoise failed on {source}:\n{error}")
    return seconds, usage.ru_maxrss / 1024.0


def best(arguments, model, source, target):
    runs = [run(arguments, model, source, target) for _ in range(RUNS)]
    return min(seconds for seconds, _ in runs), max(peak for _, peak in runs)


def main():
    arguments = parse_arguments()
    identity = os.path.join(arguments.models, "identity_open.onnx")
    width, height = SIZES[24]
    with tempfile.TemporaryDirectory(prefix="lumivane-depth-") as folder:
        rgb = photo(width, height)
        bmp = os.path.join(folder, "photo.bmp")
        write_bmp(bmp, rgb)
        inputs = {}
        for extension in ("png", "tif"):
            inputs[("8-bit", extension)] = os.path.join(folder, f"photo8.{extension}")
            # The identity model at strength 50 gives the photo itself back.
            run(arguments, identity, bmp, inputs[("8-bit", extension)])
        deep = os.path.join(folder, "photo16.png")
        write_png16(deep, rgb)
        inputs[("16-bit", "png")] = deep
        inputs[("16-bit", "tif")] = os.path.join(folder, "photo16.tif")
        run(arguments, identity, deep, inputs[("16-bit", "tif")])
        for extension in ("png", "tif"):
            figures = {}
            for depth in ("8-bit", "16-bit"):
                figures[depth] = best(arguments, identity, inputs[(depth, extension)],
                                      os.path.join(folder, f"out.{extension}"))
            (time8, peak8), (time16, peak16) = figures["8-bit"], figures["16-bit"]
            name = {"png": "PNG", "tif": "TIFF"}[extension]
            print(f"24 MP, {name} to {name}, strength 50, identity model: "
                  f"8-bit {time8:.2f} s, {peak8:.0f} MiB; 16-bit {time16:.2f} s, {peak16:.0f} MiB "
                  f"(time x {time16 / time8:.2f}, memory x {peak16 / peak8:.2f})", flush=True)


if __name__ == "__main__":
    sys.exit(main())
