#!/usr/bin/env bash
# Runs a Windows program under Wine, in the given Wine prefix, which is made on first use.
#
#   scripts/run_under_wine.sh [--end-server] PREFIX PROGRAM.exe [ARGUMENTS...]
#
# --end-server stops the prefix's Wine server after the program, for runs on an X server of their own
# that ends with them.
#
# Debian's wine64 keeps its 64-bit launcher in the package's library folder, not on PATH.
set -euo pipefail

end_server=false
if [[ "${1:-}" == --end-server ]]; then
    end_server=true
    shift
fi
prefix="$1"
shift

find_wine() {
    local candidate
    for candidate in "${LUMIVANE_WINE:-}" /usr/lib/wine/wine64 \
        $(dpkg -L wine64 2> /dev/null | grep '/wine64$' || true) "$(command -v wine64 || true)"; do
        if [[ -n "$candidate" && -x "$candidate" ]]; then
            printf '%s' "$candidate"
            return
        fi
    done
    echo "wine64 not found (Debian: apt-get install wine64)" >&2
    exit 127
}

wine="$(find_wine)"
wineserver="$(dirname "$wine")/wineserver64"
[[ -x "$wineserver" ]] || wineserver="$(dirname "$wine")/wineserver"
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No Mono and no Gecko: nothing here needs them, and their installers would ask on first use.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Tests start in parallel; only the first makes the prefix, the others wait for it.
if [[ ! -f "$prefix/system.reg" ]]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [[ ! -f "$prefix/system.reg" ]]; then
            "$wine" wineboot --init > /dev/null 2>&1
            "$wineserver" --wait 2> /dev/null || true
        fi
    ) 9> "$prefix.lock"
fi

if ! $end_server; then
    exec "$wine" "$@"
fi
status=0
"$wine" "$@" || status=$?
"$wineserver" --kill 2> /dev/null || true
exit "$status"
