#!/usr/bin/env bash
# Installs the build as a user would and denoises a photo with what was installed: first with
# `cmake --install --prefix`, then from the Debian package that cpack makes, unpacked into a scratch
# root with dpkg -x. Each time the batch tool runs from the links on the PATH, for a new user (an empty
# home, no APPDATA), so the network that ships with the program must serve.
#   package_test.sh BUILD_DIR PHOTO VERSION APP_ID
set -euo pipefail
BUILD="$1"
PHOTO="$2"
VERSION="$3"
APP_ID="$4"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# Checks the installation below ROOT/PREFIX whose files say they live in PREFIX.
check_installation() {  # root prefix
    local root="$1" prefix="$2"
    local base="$root$prefix/lib/lumivane"
    for program in lumivane lumivane-denoise; do
        [[ "$(readlink "$root$prefix/bin/$program")" == "../lib/lumivane/$program" ]] ||
            fail "$prefix/bin/$program is no link to ../lib/lumivane/$program"
        [[ -x "$base/$program" ]] || fail "no program $base/$program"
    done
    for file in libonnxruntime.so.1 languages.json flag_de.png flag_it.png l.png _VREL_icon.ico en.html it.html \
        models/lumivane-denoiser.onnx; do
        [[ -f "$base/$file" ]] || fail "$file is missing from $base"
    done
    local share="$root$prefix/share"
    for file in "applications/$APP_ID.desktop" "metainfo/$APP_ID.metainfo.xml" \
        bash-completion/completions/lumivane-denoise man/man1/lumivane.1 man/man1/lumivane-denoise.1; do
        [[ -f "$share/$file" ]] || fail "share/$file is missing"
    done
    # The icon that the desktop entry names, in the theme: scalable and at the usual sizes.
    local icon
    icon="$(sed -n 's/^Icon=//p' "$share/applications/$APP_ID.desktop" 2> /dev/null)"
    for file in scalable/apps/"$icon".svg {16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256,512x512}/apps/"$icon".png; do
        [[ -f "$share/icons/hicolor/$file" ]] || fail "the entry's icon $file is not in the hicolor theme"
    done
    for page in "$share"/man/man1/lumivane*.1; do
        # A man page spells the hyphens of a path "\-"; the scratch folders' names hold none.
        grep -qF "$prefix/lib/lumivane/models/lumivane\\-denoiser.onnx" "$page" ||
            fail "$page does not name the installed network"
        # The package's pages must format without a word from man; a long scratch prefix would not
        # fit the page's width.
        if [[ "$prefix" == /usr ]]; then
            local warnings
            warnings="$(man --warnings -l "$page" 2>&1 > /dev/null)"
            [[ -z "$warnings" ]] || fail "man --warnings on $page: $warnings"
        fi
    done

    # A new user: an empty home and no APPDATA, started through the link on the PATH.
    local home="$WORK/home-${prefix//\//_}"
    mkdir -p "$home"
    local result="$WORK/result-${prefix//\//_}.png"
    if ! env -u APPDATA HOME="$home" PATH="$root$prefix/bin:/usr/bin:/bin" \
        lumivane-denoise "$PHOTO" "$result"; then
        fail "lumivane-denoise from $root$prefix/bin failed"
    fi
    [[ -s "$result" ]] || fail "no result from lumivane-denoise in $root$prefix"
    [[ -z "$(ls -A "$home")" ]] || fail "the new user's home is no longer empty: $(ls -A "$home")"
    env -u APPDATA HOME="$home" "$root$prefix/bin/lumivane-denoise" --help | grep -qF "$root$prefix/lib/lumivane/models/lumivane-denoiser.onnx" ||
        fail "lumivane-denoise --help does not name the network beside it"
    [[ "$("$root$prefix/bin/lumivane" --version)" == "lumivane $VERSION" ]] || fail "lumivane --version from $root$prefix"
}

echo "== cmake --install --prefix"
cmake --install "$BUILD" --prefix "$WORK/prefix" > "$WORK/install.log" || { cat "$WORK/install.log"; exit 1; }
check_installation "" "$WORK/prefix"

echo "== cpack -G DEB, dpkg -x"
(cd "$WORK" && cpack -G DEB -B "$WORK/package" --config "$BUILD/CPackConfig.cmake" > "$WORK/cpack.log") ||
    { cat "$WORK/cpack.log"; exit 1; }
deb="$(ls "$WORK"/package/lumivane_"$VERSION"_*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for library in libqt6widgets6 libvips42 libc6; do
    [[ "$depends" == *"$library"* ]] || fail "the package does not depend on $library"
done
dpkg-deb -c "$deb" | grep -q '/usr/local' && fail "the package puts files into /usr/local"
dpkg -x "$deb" "$WORK/root"
check_installation "$WORK/root" /usr

[[ $failures -eq 0 ]] || exit 1
echo "the installation and the package work"
