#!/usr/bin/env bash
# Starts the built program. A project-local APPDATA keeps the user's own folders untouched.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="$ROOT/build/bin"
export APPDATA="${LUMIVANE_APPDATA:-$ROOT/.run/AppData}"
mkdir -p "$APPDATA"
if [[ $# -gt 0 ]]; then
    exec "$BIN/lumivane" --input "$1"
fi
exec "$BIN/lumivane"
