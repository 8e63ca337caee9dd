#!/usr/bin/env bash
# Checks that the C++ files of src/, tests/ and bench/ (or of the folders given) are formatted as
# .clang-format says; prints clang-format's complaints and fails when a file differs.
#
#   scripts/check_format.sh                 every tracked C++ file of src/, tests/ and bench/
#   scripts/check_format.sh src/engine      only these folders or files
#   CLANG_FORMAT=clang-format-14 scripts/check_format.sh
#
# To format a file instead: clang-format -i FILE
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CLANG_FORMAT="${CLANG_FORMAT:-clang-format}"
cd "$ROOT"

if ! command -v "$CLANG_FORMAT" > /dev/null; then
    echo "check_format: $CLANG_FORMAT not found (Debian: clang-format)" >&2
    exit 1
fi
(($# > 0)) || set -- src tests bench

# Tracked files only, so that build folders and scratch files stay out.
mapfile -t files < <(git ls-files -- "$@" | grep -E '\.(cpp|h|hpp|cc)$')
if ((${#files[@]} == 0)); then
    echo "check_format: no C++ files under $*" >&2
    exit 1
fi

if "$CLANG_FORMAT" --style=file --dry-run --Werror "${files[@]}"; then
    echo "check_format: ${#files[@]} files formatted as .clang-format says ($("$CLANG_FORMAT" --version))"
else
    echo "check_format: the files above differ from .clang-format; run clang-format -i on them" >&2
    exit 1
fi
