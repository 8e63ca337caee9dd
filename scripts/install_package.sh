#!/usr/bin/env bash
# Makes the Debian package of Lumivane and installs it: the window in the menu (and in "Open with" for
# photos), lumivane and lumivane-denoise on the PATH, their man pages and the shell completion.
#
#   scripts/install_package.sh            set up what is missing, build, make build/lumivane_*.deb and
#                                         install it (as root; otherwise it says how)
#   INSTALL=0 scripts/install_package.sh  make the package only
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
PURPOSE=package BUILD_DIR="$BUILD_DIR" "$ROOT/scripts/bootstrap.sh"

(cd "$BUILD_DIR" && cpack -G DEB)
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")"
package="$(ls "$BUILD_DIR"/lumivane_"$version"_*.deb)"
echo "[package] $package"

[[ "${INSTALL:-1}" == 0 ]] && exit 0
if [[ $EUID -ne 0 ]]; then
    echo "[package] to install it: sudo apt-get install $package"
    exit 0
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y "$package"
echo "[package] installed: start Lumivane from the menu, or run lumivane or lumivane-denoise"
