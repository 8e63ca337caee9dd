#!/usr/bin/python3
"""The validation curve of a training run, drawn from the log that tools/train_denoiser.py writes.

    /usr/bin/python3 tools/plot_validation.py .train/train.log --figure resources/models/grain-phase-validation.png

Reads every "step N: ... validation...: sigma 25 X dB, camera medium Y dB, clean Z dB, real W dB" line
(a resumed run repeats no step; the last line of a step counts) and draws each measure against the step,
one panel each, since their scales differ by several dB. Uses Debian's python3-matplotlib.
"""

import argparse
import re

VALIDATION = re.compile(r"step (\d+):.*validation[^:]*: (.*)$")
MEASURE = re.compile(r"([a-z][a-z0-9 ]*?) ([\d.]+) dB")


def read_log(path):
    """{measure: {step: dB}} of every validation line in the log."""
    curves = {}
    with open(path, encoding="utf-8") as log:
        for line in log:
            match = VALIDATION.search(line)
            if not match:
                continue
            step = int(match.group(1))
            for name, value in MEASURE.findall(match.group(2)):
                curves.setdefault(name.strip(), {})[step] = float(value)
    return curves


def draw(curves, path):
    import matplotlib

    matplotlib.use("Agg")
    from matplotlib import pyplot

    figure, axes = pyplot.subplots(1, len(curves), figsize=(3.2 * len(curves), 3.0), squeeze=False)
    for axis, (name, points) in zip(axes[0], curves.items()):
        steps = sorted(points)
        axis.plot(steps, [points[step] for step in steps], marker="o", markersize=3)
        axis.set_title(name)
        axis.set_xlabel("step")
        axis.set_ylabel("PSNR (dB)")
        axis.grid(alpha=0.3)
    figure.tight_layout()
    figure.savefig(path, dpi=100)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("log", help="the training run's log (.train/train.log)")
    parser.add_argument("--figure", metavar="PNG", help="draw the curves to this PNG file")
    arguments = parser.parse_args()
    curves = read_log(arguments.log)
    steps = sorted({step for points in curves.values() for step in points})
    print("| Step | " + " | ".join(curves) + " |")
    for step in steps:
        print(f"| {step:,} | " + " | ".join(f"{curves[name].get(step, float('nan')):.2f} dB" for name in curves) + " |")
    if arguments.figure:
        draw(curves, arguments.figure)
        print(f"Figure: {arguments.figure}")


if __name__ == "__main__":
    main()
