#!/usr/bin/env bash
# Completes lumivane-denoise's command lines through bash-completion as an interactive bash would.
#   completion_test.sh COMPLETION_FILE
set -euo pipefail
COMPLETION="$1"
FRAMEWORK=/usr/share/bash-completion/bash_completion
if [[ ! -f "$FRAMEWORK" ]]; then
    echo "no bash-completion at $FRAMEWORK (Debian: bash-completion)"
    exit 77
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/folder"
touch "$WORK/a.png" "$WORK/b.JPG" "$WORK/notes.txt" "$WORK/net.onnx"

# Prints the completions of the command line (the cursor at its end), sorted, on one line.
complete_line() {
    (
        cd "$WORK"
        # shellcheck disable=SC1090
        source "$FRAMEWORK"
        # shellcheck disable=SC1090
        source "$COMPLETION"
        COMP_LINE="$1"
        COMP_POINT=${#COMP_LINE}
        read -r -a COMP_WORDS <<< "$COMP_LINE"
        [[ "$COMP_LINE" == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _lumivane_denoise lumivane-denoise "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        [[ ${#COMPREPLY[@]} -eq 0 ]] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
    )
}

status=0
expect() {  # command line, expected completions
    local got
    got="$(complete_line "$1")"
    if [[ "$got" != "$2" ]]; then
        echo "'$1': expected '$2', got '$got'"
        status=1
    fi
}

expect "lumivane-denoise --fo" "--format "
expect "lumivane-denoise --m" "--max-megapixels --model "
expect "lumivane-denoise --format " "jpg png tif webp "
expect "lumivane-denoise --format w" "webp "
expect "lumivane-denoise --model " "folder net.onnx "
expect "lumivane-denoise --output-dir " "folder "
expect "lumivane-denoise --strength " ""
expect "lumivane-denoise " "a.png b.JPG folder "
exit "$status"
