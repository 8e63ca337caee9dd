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
