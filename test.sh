#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test through CTest; then the sanitizer runs: the
# whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), and the tests of
# the threads (the denoise job, the save, the UI scheduler; the image layer's save and blend) under
# ThreadSanitizer (build-tsan/). Arguments go to every ctest run (e.g. -R Name).
#
#   LUMIVANE_SANITIZERS=0 ./test.sh     the main build and its tests only
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
CTEST_ARGS=(--output-on-failure -j"$(nproc)" --timeout 300)
# The test programs whose tests run under ThreadSanitizer (CTest labels, one per test program).
THREAD_TEST_LABELS='^(workspace_ui|shell_ui|imaging|engine)$'
THREAD_TEST_TARGETS="workspace_ui_tests shell_ui_tests imaging_tests engine_tests"

"$ROOT/scripts/bootstrap.sh"
export QT_QPA_PLATFORM=offscreen
(cd "$ROOT/build" && ctest "${CTEST_ARGS[@]}" "$@")

if [[ "${LUMIVANE_SANITIZERS:-1}" != 0 ]]; then
    echo "[test] AddressSanitizer and UndefinedBehaviorSanitizer: every test (build-asan)"
    BUILD_DIR="$ROOT/build-asan" SANITIZE=address "$ROOT/scripts/bootstrap.sh"
    (cd "$ROOT/build-asan" && ctest "${CTEST_ARGS[@]}" "$@")

    echo "[test] ThreadSanitizer: the tests of the threads (build-tsan)"
    BUILD_DIR="$ROOT/build-tsan" SANITIZE=thread BUILD_TARGETS="$THREAD_TEST_TARGETS" "$ROOT/scripts/bootstrap.sh"
    (cd "$ROOT/build-tsan" && ctest "${CTEST_ARGS[@]}" -L "$THREAD_TEST_LABELS" "$@")
fi
