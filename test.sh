#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test through CTest, in four stages:
#   1. the Linux build (build/), where a compiler warning fails the build, and a check of the
#      sources' format (scripts/check_format.sh);
#   2. the Windows cross build of the Qt-free libraries, the engine and the platform layer, run under
#      Wine (build-windows/, tests named wine_*), its tiling compared with the Linux build's;
#   3. the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/);
#   4. the tests of the threads listed below under ThreadSanitizer (build-tsan/).
# Arguments go to every ctest run (e.g. -R Name). Every stage runs; the status is that of the worst.
#
#   LUMIVANE_SANITIZERS=0 ./test.sh     stages 1 and 2 only
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
CTEST_ARGS=(--output-on-failure -j"$(nproc)" --timeout 300)
# The test programs whose tests run under ThreadSanitizer (CTest labels, one per test program): the
# UI scheduler's, and the denoise and save jobs' on their own and in the window.
THREAD_TEST_LABELS='^(shell_ui|workspace|workspace_ui)$'
THREAD_TEST_TARGETS="shell_ui_tests workspace_tests workspace_ui_tests"

# The warnings fail the Linux build only: the sanitizers' instrumentation changes what GCC's
# flow-based warnings (-Wnull-dereference, -Wmaybe-uninitialized) see, so those builds only show them.
WARNINGS_AS_ERRORS=ON "$ROOT/scripts/bootstrap.sh"
export QT_QPA_PLATFORM=offscreen
status=0

# After the first bootstrap, which installs clang-format.
echo "[test] Format: clang-format over src/, tests/ and bench/"
"$ROOT/scripts/check_format.sh" || status=$?

(cd "$ROOT/build" && ctest "${CTEST_ARGS[@]}" "$@") || status=$?

echo "[test] Windows: the cross build under Wine (build-windows)"
"$ROOT/scripts/build_windows.sh"
(cd "$ROOT/build-windows" && ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@") || status=$?

if [[ "${LUMIVANE_SANITIZERS:-1}" != 0 ]]; then
    echo "[test] AddressSanitizer and UndefinedBehaviorSanitizer: every test (build-asan)"
    BUILD_DIR="$ROOT/build-asan" SANITIZE=address "$ROOT/scripts/bootstrap.sh"
    (cd "$ROOT/build-asan" && ctest "${CTEST_ARGS[@]}" "$@") || status=$?

    echo "[test] ThreadSanitizer: the tests of the threads (build-tsan)"
    BUILD_DIR="$ROOT/build-tsan" SANITIZE=thread BUILD_TARGETS="$THREAD_TEST_TARGETS" "$ROOT/scripts/bootstrap.sh"
    (cd "$ROOT/build-tsan" && ctest "${CTEST_ARGS[@]}" -L "$THREAD_TEST_LABELS" "$@") || status=$?
fi
exit "$status"
