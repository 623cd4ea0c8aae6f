#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# .cur files from a PNG and from an SVG master: Pillow reads them, and user32
# under Wine loads each size as a cursor (LoadImageW with IMAGE_CURSOR and
# LR_LOADFROMFILE) with the hotspot written, through a small probe built with
# MinGW and run in a scratch Wine prefix.
set -euo pipefail
cli=$1
here=$(dirname "$0")
. "$here/masters.sh"
. "$here/wine_prefix.sh"
need x86_64-w64-mingw32-gcc
need_pillow
need wine
work=$(mktemp -d)
trap 'wine_prefix_stop; rm -rf "$work"' EXIT
make_masters "$work"

x86_64-w64-mingw32-gcc -municode -O1 -o "$work/cursor_probe.exe" "$here/cursor_probe.c" -luser32 -lgdi32

# A prefix of our own, so nothing of the user's Wine is touched.
wine_prefix_start "$work/prefix"

check() {  # master hotspot-option expected-lines...
  local master=$1 hotspot=$2
  shift 2
  local out="$work/from-${master#*.}.cur"
  "$cli" "$work/$master" -o "$out" -s 48,32,16 -d 32,8 --hotspot "$hotspot" >/dev/null
  /usr/bin/python3 - "$out" <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1])
assert image.format == "CUR", image.format
image.load()
assert image.size == (48, 48), image.size
middle = image.convert("RGBA").getpixel((24, 24))
assert middle[3] == 255 and abs(middle[0] - 200) <= 2, middle
PY
  local got
  got=$(cd "$work" && timeout 300 "$WINE" ./cursor_probe.exe "$(basename "$out")" 48 32 16 2>/dev/null | tr -d '\r')
  local expected
  expected=$(printf '%s\n' "$@")
  if [ "$got" != "$expected" ]; then
    echo "user32 read $out as:"; echo "$got"; echo "expected:"; echo "$expected"
    exit 1
  fi
}

# 256 px master: (200, 100) lands at 37.5 -> 38, 18.75 -> 19 at 48 px.
check master.png 200,100 \
  'hotspot 38 19 size 48 48 cursor 1' \
  'hotspot 25 13 size 32 32 cursor 1' \
  'hotspot 13 6 size 16 16 cursor 1'
# 64 px vector: the far corner is kept inside every image.
check master.svg 64,0 \
  'hotspot 47 0 size 48 48 cursor 1' \
  'hotspot 31 0 size 32 32 cursor 1' \
  'hotspot 15 0 size 16 16 cursor 1'
echo "cur: Pillow and user32 read both cursors with their hotspots"
