#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (as root) and builds Lumivane into build/.
# Idempotent: with everything in place it goes straight to an incremental build.
#
#   scripts/bootstrap.sh            install what is missing, configure, build everything (the tests' set-up)
#   PURPOSE=run scripts/bootstrap.sh
#                                   only what running the two programs needs: no test tools, no
#                                   test programs (./run.sh); PURPOSE=test is the default (./test.sh)
#   PURPOSE=package scripts/bootstrap.sh
#                                   what running needs, the man pages and the tools that make the
#                                   Debian package (scripts/install_package.sh)
#   BUILD_DIR=build-asan SANITIZE=address scripts/bootstrap.sh
#                                   build into another folder, with sanitizers (address or thread)
#   BUILD_TARGETS="a b" scripts/bootstrap.sh    build only these targets (and what they need)
#   WARNINGS_AS_ERRORS=ON scripts/bootstrap.sh  compiler warnings fail the build (as in CI); OFF by default
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEPS="$ROOT/.deps"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
SANITIZE="${SANITIZE:-}"
BUILD_TARGETS="${BUILD_TARGETS:-}"
WARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}"
PURPOSE="${PURPOSE:-test}"
if [[ "$PURPOSE" != run && "$PURPOSE" != test && "$PURPOSE" != package ]]; then
    echo "PURPOSE must be run, test or package, not $PURPOSE" >&2
    exit 1
fi

# Debian packages that building and running the programs need.
RUN_PACKAGES=(
    build-essential cmake ninja-build pkg-config git ca-certificates ccache
    qt6-base-dev qt6-image-formats-plugins qt6-qpa-plugins qt6-translations-l10n libgl-dev
    libvips-dev libexif-dev libjpeg-dev zlib1g-dev libdeflate-dev nlohmann-json3-dev libfmt-dev fonts-dejavu-core
)
# What making the Debian package adds: the man pages' generator and dpkg-shlibdeps.
PACKAGE_PACKAGES=(help2man dpkg-dev)
# What the tests add: GoogleTest and the benchmarks' library, the model generators, the format check,
# the X test tools, the Windows cross build under Wine, and the checks of the installation (desktop
# entry, AppStream metadata, man pages, the package).
TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    python3 python3-onnx python3-numpy python3-pil clang-format
    xvfb x11-utils xauth imagemagick xdotool
    g++-mingw-w64-x86-64 googletest wine64
    "${PACKAGE_PACKAGES[@]}" desktop-file-utils appstream man-db shared-mime-info bash-completion
)
DEBIAN_PACKAGES=("${RUN_PACKAGES[@]}")
[[ "$PURPOSE" == test ]] && DEBIAN_PACKAGES+=("${TEST_PACKAGES[@]}")
[[ "$PURPOSE" == package ]] && DEBIAN_PACKAGES+=("${PACKAGE_PACKAGES[@]}")
# The programs, their resources and the shipped denoiser: all that running needs of the build.
RUN_TARGETS="lumivane lumivane-denoise lumivane_runtime_files lumivane_shipped_model"
# What the package adds: the man pages.
PACKAGE_TARGETS="$RUN_TARGETS lumivane_man_pages"

# ONNX Runtime headers: Debian's libonnxruntime-dev from the trixie suite (Debian 12 lacks it).
ORT_DEV_PACKAGE="libonnxruntime-dev"
ORT_DEV_VERSION="1.21.0+dfsg-1"
ORT_DEV_SHA256="14f7d959d5deacbcf1504830d4189f91fc67382b399ed9ae9d3aa9c4050ced08"

# ONNX Runtime library: the linux x64 build inside the npm package onnxruntime-node.
ORT_NPM_PACKAGE="onnxruntime-node@1.30.0"
ORT_NPM_TARBALL="onnxruntime-node-1.30.0.tgz"
ORT_NPM_SHA256="6e3390d6b783e7be946fad629292799da28d0b42f84856e50d2c1b0383291e75"
# Each runtime file the build uses, as "member of the tarball" and its SHA-256: the linux x64 library,
# and for the Windows cross build the runtime with DirectML, which its DirectML provider loads.
ORT_FILES=(
    "package/bin/napi-v6/linux/x64/libonnxruntime.so.1 ffb75a925ba05e47b235bb66e3e3911714a80b328a9c9425539feb204aa32a23"
    "package/bin/napi-v6/win32/x64/onnxruntime.dll 508c362f5673483dd3a086379c392795b2e42d10d5e6f3f90ebd7ac21c97af67"
    "package/bin/napi-v6/win32/x64/DirectML.dll 234e8898778cdec88d3cb0539508273494082812c968699f3de665a018971625"
)

log() { printf '[bootstrap] %s\n' "$*"; }

verify_sha256() {  # file expected
    local actual
    actual="$(sha256sum "$1" | cut -d' ' -f1)"
    if [[ "$actual" != "$2" ]]; then
        echo "checksum mismatch for $1: expected $2, got $actual" >&2
        rm -f "$1"
        exit 1
    fi
}

install_debian_packages() {
    local missing=()
    for pkg in "${DEBIAN_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    # npm may come with a Node.js of another origin; Debian's npm is needed only without one.
    command -v npm > /dev/null || missing+=(npm)
    [[ ${#missing[@]} -eq 0 ]] && return
    if [[ $EUID -ne 0 ]]; then
        echo "missing Debian packages (run as root to install): ${missing[*]}" >&2
        exit 1
    fi
    log "installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The mirror the system itself uses for Debian's main archive.
debian_mirror() {
    local uri
    uri="$(grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' | grep -v security | head -n1 || true)"
    if [[ -z "$uri" ]]; then
        uri="$(grep -hsE '^deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
            grep -v security | sed -E 's/\[[^]]*\]//' | awk '{print $2}' | head -n1 || true)"
    fi
    [[ -n "$uri" ]] || { echo "no Debian mirror found in the apt sources" >&2; exit 1; }
    printf '%s' "$uri"
}

install_onnxruntime_headers() {
    local prefix="$DEPS/onnxruntime"
    [[ -f "$prefix/include/onnxruntime_cxx_api.h" ]] && return
    log "fetching $ORT_DEV_PACKAGE $ORT_DEV_VERSION headers (private apt configuration)"
    local apt_dir="$DEPS/apt"
    mkdir -p "$apt_dir"/{lists/partial,cache/archives/partial,etc/sources.list.d,etc/preferences.d,download}
    : > "$apt_dir/status"
    printf 'deb [arch=amd64] %s trixie main\n' "$(debian_mirror)" > "$apt_dir/etc/sources.list"
    cat > "$apt_dir/apt.conf" <<EOF
Dir::State "$apt_dir";
Dir::State::lists "$apt_dir/lists";
Dir::State::status "$apt_dir/status";
Dir::Cache "$apt_dir/cache";
Dir::Etc::sourcelist "$apt_dir/etc/sources.list";
Dir::Etc::sourceparts "$apt_dir/etc/sources.list.d";
Dir::Etc::preferencesparts "$apt_dir/etc/preferences.d";
Dir::Etc::trustedparts "/usr/share/keyrings/";
APT::Architecture "amd64";
APT::Sandbox::User "root";
EOF
    APT_CONFIG="$apt_dir/apt.conf" apt-get update -qq
    (cd "$apt_dir/download" && APT_CONFIG="$apt_dir/apt.conf" apt-get download -qq "$ORT_DEV_PACKAGE=$ORT_DEV_VERSION")
    local deb
    deb="$(ls "$apt_dir/download/${ORT_DEV_PACKAGE}_"*.deb)"
    verify_sha256 "$deb" "$ORT_DEV_SHA256"
    local unpack="$apt_dir/unpacked"
    rm -rf "$unpack" && dpkg-deb -x "$deb" "$unpack"
    mkdir -p "$prefix/include"
    cp -r "$unpack/usr/include/onnxruntime/." "$prefix/include/"
}

has_sha256() {  # file expected
    [[ -f "$1" ]] && [[ "$(sha256sum "$1" | cut -d' ' -f1)" == "$2" ]]
}

install_onnxruntime_library() {
    local lib_dir="$DEPS/onnxruntime/lib" entry member sha missing=()
    for entry in "${ORT_FILES[@]}"; do
        read -r member sha <<< "$entry"
        # The Windows runtime serves only the cross build of the tests.
        [[ "$PURPOSE" != test && "$member" == */win32/* ]] && continue
        has_sha256 "$lib_dir/$(basename "$member")" "$sha" || missing+=("$member")
    done
    [[ ${#missing[@]} -eq 0 ]] && return
    log "fetching $ORT_NPM_PACKAGE (runtime libraries only: ${missing[*]##*/})"
    local npm_dir="$DEPS/npm"
    mkdir -p "$npm_dir" "$lib_dir"
    (cd "$npm_dir" && npm pack --silent "$ORT_NPM_PACKAGE" > /dev/null)
    verify_sha256 "$npm_dir/$ORT_NPM_TARBALL" "$ORT_NPM_SHA256"
    tar -xzf "$npm_dir/$ORT_NPM_TARBALL" -C "$npm_dir" "${missing[@]}"
    for entry in "${ORT_FILES[@]}"; do
        read -r member sha <<< "$entry"
        [[ -f "$npm_dir/$member" ]] || continue
        verify_sha256 "$npm_dir/$member" "$sha"
        mv "$npm_dir/$member" "$lib_dir/$(basename "$member")"
    done
    rm -rf "$npm_dir/package" "$npm_dir/$ORT_NPM_TARBALL"
}

configure_and_build() {
    if [[ "$WARNINGS_AS_ERRORS" != ON && "$WARNINGS_AS_ERRORS" != OFF ]]; then
        echo "WARNINGS_AS_ERRORS must be ON or OFF, not $WARNINGS_AS_ERRORS" >&2
        exit 1
    fi
    if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
        log "configuring $BUILD_DIR ($BUILD_TYPE)"
        local extra=()
        # ccache keeps the objects of every build folder, so a second run rebuilds little.
        command -v ccache > /dev/null && extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        # A sanitizer build serves the tests alone: no benchmarks. A build for running has neither.
        [[ -n "$SANITIZE" ]] && extra+=(-DLUMIVANE_BUILD_BENCHMARKS=OFF)
        [[ "$PURPOSE" != test ]] && extra+=(-DLUMIVANE_BUILD_TESTS=OFF -DLUMIVANE_BUILD_BENCHMARKS=OFF)
        cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
            -DLUMIVANE_ONNXRUNTIME_ROOT="$DEPS/onnxruntime" -DLUMIVANE_SANITIZE="$SANITIZE" \
            -DLUMIVANE_WARNINGS_AS_ERRORS="$WARNINGS_AS_ERRORS" "${extra[@]}"
    elif ! grep -qE "^LUMIVANE_WARNINGS_AS_ERRORS(:[A-Z]+)?=$WARNINGS_AS_ERRORS\$" "$BUILD_DIR/CMakeCache.txt"; then
        # A folder configured before keeps its other settings; only this one follows the caller.
        log "setting LUMIVANE_WARNINGS_AS_ERRORS=$WARNINGS_AS_ERRORS in $BUILD_DIR"
        cmake -S "$ROOT" -B "$BUILD_DIR" -DLUMIVANE_WARNINGS_AS_ERRORS="$WARNINGS_AS_ERRORS"
    fi
    # A folder first set up for running gains the tests (and, without sanitizers, the benchmarks).
    if [[ "$PURPOSE" == test ]] && grep -qE '^LUMIVANE_BUILD_TESTS(:[A-Z]+)?=OFF$' "$BUILD_DIR/CMakeCache.txt"; then
        log "adding the tests to $BUILD_DIR"
        local benchmarks=ON
        [[ -n "$SANITIZE" ]] && benchmarks=OFF
        cmake -S "$ROOT" -B "$BUILD_DIR" -DLUMIVANE_BUILD_TESTS=ON -DLUMIVANE_BUILD_BENCHMARKS="$benchmarks"
    fi
    # A folder configured before help2man was installed finds it now, and with it the man pages.
    if [[ "$PURPOSE" != run ]] && grep -qE '^LUMIVANE_HELP2MAN(:[A-Z]+)?=.*NOTFOUND$' "$BUILD_DIR/CMakeCache.txt"; then
        log "looking for help2man again in $BUILD_DIR"
        cmake -S "$ROOT" -B "$BUILD_DIR"
    fi
    local build_targets="$BUILD_TARGETS"
    [[ -z "$build_targets" && "$PURPOSE" == run ]] && build_targets="$RUN_TARGETS"
    [[ -z "$build_targets" && "$PURPOSE" == package ]] && build_targets="$PACKAGE_TARGETS"
    local targets=()
    [[ -n "$build_targets" ]] && read -r -a targets <<< "$build_targets" && targets=(--target "${targets[@]}")
    cmake --build "$BUILD_DIR" -j"$(nproc)" "${targets[@]}"
}

install_debian_packages
install_onnxruntime_headers
install_onnxruntime_library
configure_and_build
