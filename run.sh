#!/usr/bin/env bash
# Sets up what is missing, builds, and starts Lumivane (./run.sh [PHOTO]).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Only what running needs: ./test.sh adds the test tools and the test programs.
PURPOSE=run "$ROOT/scripts/bootstrap.sh"
exec "$ROOT/scripts/run_lumivane.sh" "$@"
