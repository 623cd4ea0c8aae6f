#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: test-install.sh [BUILD_DIR]   (default build/ci, already built)
# Installs the build into a scratch DESTDIR and checks every installed file
# with its own validator, then builds the Debian package and runs lintian on
# it. As root with ZELMOR_TEST_DPKG=1 (CI sets CI=true, which counts too) the
# package is also installed into the system, run, and removed again.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
id=io.github.zelmor.Zelmor
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
step() { printf '== %s\n' "$*"; }
fail() { printf 'test-install: %s\n' "$*" >&2; exit 1; }

step "cmake --install into a DESTDIR"
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr
expected=(
  bin/Zelmor bin/zelmor-cli libexec/zelmor/zelmor-svg-draw
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/zelmor-cli.1.gz share/man/man1/Zelmor.1.gz
  share/bash-completion/completions/zelmor-cli share/zsh/vendor-completions/_zelmor-cli
  share/doc/zelmor/copyright share/doc/zelmor/changelog.gz
)
sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
  [ -f "$usr/$file" ] || fail "not installed: $file"
done

step "desktop entry"
desktop-file-validate "$usr/share/applications/$id.desktop"
exec_line=$(sed -n 's/^Exec=//p' "$usr/share/applications/$id.desktop")
[ "$exec_line" = "Zelmor %f" ] || fail "unexpected Exec line: $exec_line"
grep -q "^Icon=$id\$" "$usr/share/applications/$id.desktop" || fail "the Icon is not $id"

step "AppStream metainfo"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml"
version=$("$usr/bin/zelmor-cli" --version | awk '{print $2}')
grep -q "<release version=\"$version\"" "$usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo has no release $version"

step "man pages"
for page in zelmor-cli Zelmor; do
  warnings=$(zcat "$usr/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "groff warns about the man page of $page: $warnings"
done
tests/packaging/help_coverage.sh "$usr/bin/zelmor-cli" "$usr/share/man/man1/zelmor-cli.1.gz" \
  "$usr/share/bash-completion/completions/zelmor-cli" \
  "$usr/share/zsh/vendor-completions/_zelmor-cli" "$PWD"

step "theme icons, read by Pillow and rsvg-convert"
/usr/bin/python3 - "$usr/share/icons/hicolor" "$id" "${sizes[@]}" <<'PY'
import sys
from PIL import Image
folder, name, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
for size in sizes:
    path = f"{folder}/{size}x{size}/apps/{name}.png"
    with Image.open(path) as image:
        image.load()
        if image.format != "PNG" or image.size != (size, size) or image.mode != "RGBA":
            sys.exit(f"{path}: {image.format} {image.size} {image.mode}, not a {size} px RGBA PNG")
        if image.getextrema()[3][1] == 0:
            sys.exit(f"{path}: fully transparent")
PY
rsvg-convert -w 64 -h 64 -o "$scratch/scalable.png" \
  "$usr/share/icons/hicolor/scalable/apps/$id.svg"

step "shell completions"
bash -c '
  source /usr/share/bash-completion/bash_completion
  source "$1"
  COMP_WORDS=(zelmor-cli --fit c); COMP_CWORD=2
  COMP_LINE="zelmor-cli --fit c"; COMP_POINT=${#COMP_LINE}
  _zelmor_cli
  [ "${COMPREPLY[*]}" = "contain cover" ] || { echo "bash completes --fit c to: ${COMPREPLY[*]}" >&2; exit 1; }
' bash "$usr/share/bash-completion/completions/zelmor-cli"
if command -v zsh >/dev/null; then
  zsh -n "$usr/share/zsh/vendor-completions/_zelmor-cli"
else
  echo "zsh is not installed; its completion was not parsed"
fi

step "the installed programs, headless"
picture=$scratch/picture.png
"$usr/bin/zelmor-cli" --help >/dev/null
# SVG is drawn by the installed helper, which the command finds from its own folder.
"$usr/bin/zelmor-cli" res/zelmor.svg -s 16,256 -o "$scratch/from-svg.ico" >/dev/null ||
  fail "the installed zelmor-cli cannot draw an SVG"
/usr/bin/python3 -c 'import sys; from PIL import Image; Image.new("RGBA", (8, 8), (0, 128, 255, 255)).save(sys.argv[1])' "$picture"
# The dialog stays open until closed: still running after a few seconds is
# the success; anything ending it sooner is a failure.
run_dialog() {  # BINARY
  local status=0
  QT_QPA_PLATFORM=offscreen timeout 4 "$1" "$picture" >"$scratch/dialog.log" 2>&1 || status=$?
  [ "$status" -eq 124 ] || { cat "$scratch/dialog.log" >&2; fail "$1 $picture ended with status $status"; }
}
run_dialog "$usr/bin/Zelmor"

step "Debian package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/deb" >/dev/null
deb=$(ls "$scratch"/deb/zelmor_"$version"_*.deb)
dpkg-deb -f "$deb" Package Version Section Maintainer Depends
[ "$(dpkg-deb -f "$deb" Section)" = graphics ] || fail "the package's section is not graphics"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 librsvg2-2 liblcms2-2 libheif1 qt6-image-formats-plugins fonts-wqy-microhei; do
  grep -q "\b$library\b" <<<"$depends" || fail "the package does not depend on $library"
done
contents=$(dpkg-deb -c "$deb")
for file in "${expected[@]}"; do
  grep -q "\./usr/$file\$" <<<"$contents" || fail "not in the package: /usr/$file"
done
lintian --tag-display-limit 0 "$deb" | tee "$scratch/lintian.txt"
if grep -q '^E:' "$scratch/lintian.txt"; then
  fail "lintian reports errors"
fi

if [ "$(id -u)" -eq 0 ] && { [ "${ZELMOR_TEST_DPKG:-}" = 1 ] || [ "${CI:-}" = true ]; }; then
  step "dpkg -i, run, dpkg -r"
  if dpkg-query -W -f='${Status}' zelmor 2>/dev/null | grep -q 'install ok installed'; then
    echo "zelmor is installed on this system already; left alone"
  else
    trap 'dpkg -r zelmor >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
    dpkg -i "$deb"
    [ "$(/usr/bin/zelmor-cli --version)" = "zelmor-cli $version" ] || fail "the installed zelmor-cli does not say its version"
    /usr/bin/zelmor-cli res/zelmor.svg -s 48 -o "$scratch/installed.ico" >/dev/null ||
      fail "the installed zelmor-cli cannot draw an SVG"
    run_dialog "/usr/bin/${exec_line%% *}"
    man -w zelmor-cli | grep -q '^/usr/share/man/man1/zelmor-cli.1.gz$' || fail "man does not find zelmor-cli"
    dpkg -r zelmor
    [ ! -e /usr/bin/zelmor-cli ] || fail "dpkg -r left /usr/bin/zelmor-cli"
  fi
fi
step "install checks passed"
