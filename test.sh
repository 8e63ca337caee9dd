#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test through CTest: the Linux build, then the
# Windows cross build under Wine (tests named wine_*).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/bootstrap.sh"
export QT_QPA_PLATFORM=offscreen
status=0
(cd "$ROOT/build" && ctest --output-on-failure -j"$(nproc)" --timeout 300 "$@") || status=$?

# The Qt-free libraries, the engine and the platform layer built for Windows and run under Wine; its
# tiling results are compared with those of the Linux build above.
"$ROOT/scripts/build_windows.sh"
(cd "$ROOT/build-windows" && ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@") || status=$?
exit "$status"
