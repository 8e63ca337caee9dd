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

# Without a model of one's own, the shipped denoiser serves. Its name sorts after any other name that
# the model choice accepts, so a real SCUNet-GAN.onnx, or any other *scunet*.onnx the user adds, comes first.
MODEL_DIR="$APPDATA/IN-VRELSOFT-TI/AI-Bibliothek"
SHIPPED_MODEL="$BIN/models/lumivane-denoiser.onnx"
STAND_IN="$MODEL_DIR/zz-lumivane-denoiser-scunet-stand-in.onnx"
DEMO_MODEL="$BIN/models/lumivane-demo-bilateral.onnx"
# Earlier versions installed the demo filter under the real model's name; the network replaces it.
if [[ -f "$DEMO_MODEL" ]] && cmp -s "$DEMO_MODEL" "$MODEL_DIR/SCUNet-GAN.onnx"; then
    rm -f "$MODEL_DIR/SCUNet-GAN.onnx"
fi
if [[ -f "$SHIPPED_MODEL" ]] && ! compgen -G "$MODEL_DIR/*.[oO][nN][nN][xX]" > /dev/null; then
    mkdir -p "$MODEL_DIR"
    cp "$SHIPPED_MODEL" "$STAND_IN"
    echo "[run] installed the shipped denoiser as $STAND_IN (a SCUNet-GAN.onnx placed there takes precedence)"
elif [[ -f "$SHIPPED_MODEL" && -f "$STAND_IN" ]] && ! cmp -s "$SHIPPED_MODEL" "$STAND_IN"; then
    cp "$SHIPPED_MODEL" "$STAND_IN"  # a newer build's network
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
