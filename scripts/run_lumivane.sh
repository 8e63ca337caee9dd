#!/usr/bin/env bash
# Starts the built program. A project-local APPDATA keeps the user's own folders untouched.
#
#   ./run.sh [PHOTO]       the window (opening PHOTO)
#   ./run.sh PHOTO...      without a display: denoises each PHOTO with lumivane-denoise instead
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="$ROOT/build/bin"
export APPDATA="${LUMIVANE_APPDATA:-$ROOT/.run/AppData}"
mkdir -p "$APPDATA"

# Without a model of one's own, the demo denoiser (an edge-preserving filter, not a neural network)
# stands in for the network, so that denoising works on a first run.
MODEL_DIR="$APPDATA/IN-VRELSOFT-TI/AI-Bibliothek"
DEMO_MODEL="$BIN/models/lumivane-demo-bilateral.onnx"
if [[ -f "$DEMO_MODEL" ]] && ! compgen -G "$MODEL_DIR/*.[oO][nN][nN][xX]" > /dev/null; then
    mkdir -p "$MODEL_DIR"
    cp "$DEMO_MODEL" "$MODEL_DIR/SCUNet-GAN.onnx"
    echo "[run] installed the demo denoiser as $MODEL_DIR/SCUNet-GAN.onnx (replace it with a real model file)"
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    if [[ $# -eq 0 ]]; then
        echo "[run] no display: give a photo to denoise it without the window: ./run.sh PHOTO" >&2
        exit 2
    fi
    RESULTS="$ROOT/.run/results"
    echo "[run] no display: denoising with lumivane-denoise and the model in $MODEL_DIR"
    status=0
    "$BIN/lumivane-denoise" --output-dir "$RESULTS" -- "$@" || status=$?
    if [[ $status -eq 0 ]]; then
        echo "[run] done: the results are in $RESULTS"
    else
        echo "[run] lumivane-denoise ended with status $status (results so far are in $RESULTS)" >&2
    fi
    exit "$status"
fi

if [[ $# -gt 0 ]]; then
    exec "$BIN/lumivane" --input "$1"
fi
exec "$BIN/lumivane"
