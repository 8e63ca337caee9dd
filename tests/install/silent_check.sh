#!/usr/bin/env bash
# Runs a checking tool and fails when it fails or prints anything (its standard output is dropped
# when it is the checked text itself, as man's is: only what it says on the standard error stream and
# the status count then).
#   silent_check.sh TOOL ARGUMENTS...
set -uo pipefail
if [[ "$(basename "$1")" == man ]]; then
    said="$("$@" 2>&1 > /dev/null)"
else
    said="$("$@" 2>&1)"
fi
status=$?
if [[ $status -ne 0 || -n "$said" ]]; then
    printf '%s\n' "$said"
    echo "$* ended with status $status"
    exit 1
fi
