#!/usr/bin/env bash
# Cross-builds for 64-bit Windows with MinGW-w64 into build-windows/: the libraries that need neither
# Qt nor libvips, their tests and the Windows runtime files. scripts/bootstrap.sh installs what this
# needs (the cross compiler, GoogleTest's sources, Wine) and fetches the runtime first.
#
#   scripts/build_windows.sh
#   WINDOWS_BUILD_DIR=... LINUX_BUILD_DIR=... scripts/build_windows.sh
#
# LINUX_BUILD_DIR (default build/) is the Linux build whose tiling results the Windows tests compare.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${WINDOWS_BUILD_DIR:-$ROOT/build-windows}"
LINUX_BUILD_DIR="${LINUX_BUILD_DIR:-$ROOT/build}"

if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
    printf '[build_windows] configuring %s\n' "$BUILD_DIR"
    launcher=()
    command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchains/mingw-w64-x86_64.cmake" \
        -DLUMIVANE_ONNXRUNTIME_ROOT="$ROOT/.deps/onnxruntime" \
        -DLUMIVANE_LINUX_BUILD_DIR="$LINUX_BUILD_DIR" "${launcher[@]}"
fi
cmake --build "$BUILD_DIR" -j"$(nproc)"
