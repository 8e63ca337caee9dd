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

# Without a model of one's own in the model folder, both programs use the network shipped beside them
# (build/bin/models). A SCUNet-GAN.onnx, or any other *scunet*.onnx placed there, comes first.
MODEL_DIR="$APPDATA/IN-VRELSOFT-TI/AI-Bibliothek"
DEMO_MODEL="$BIN/models/lumivane-demo-bilateral.onnx"
# Earlier versions installed the demo filter under the real model's name; the network replaces it.
if [[ -f "$DEMO_MODEL" ]] && cmp -s "$DEMO_MODEL" "$MODEL_DIR/SCUNet-GAN.onnx"; then
    rm -f "$MODEL_DIR/SCUNet-GAN.onnx"
fi
# Earlier versions also copied the shipped network there under a name of their own; that copy would
# now hide a newer network.
STAND_IN="$MODEL_DIR/zz-lumivane-denoiser-scunet-stand-in.onnx"
if [[ -f "$STAND_IN" ]]; then
    rm -f "$STAND_IN"
    echo "[run] removed $STAND_IN: the shipped network now serves from beside the program"
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    if [[ $# -eq 0 ]]; then
        echo "[run] no display: give a photo to denoise it without the window: ./run.sh PHOTO" >&2
        exit 2
    fi
    RESULTS="$ROOT/.run/results"
    echo "[run] no display: denoising with lumivane-denoise (the model in $MODEL_DIR, else the shipped network)"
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
