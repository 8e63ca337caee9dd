#!/usr/bin/env bash
# Sets up what is missing, builds, and starts Lumivane (./run.sh [PHOTO]).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/bootstrap.sh"
exec "$ROOT/scripts/run_lumivane.sh" "$@"
