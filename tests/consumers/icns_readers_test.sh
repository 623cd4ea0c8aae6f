#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# .icns files from a PNG and from an SVG master, read by Pillow (every size of
# the family, each picture's middle red and its corner transparent) and listed
# by libicns' icns2png without an error.
set -euo pipefail
cli=$1
here=$(dirname "$0")
. "$here/masters.sh"
need icns2png
need_pillow
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_masters "$work"

for master in master.png master.svg; do
  out="$work/from-${master#*.}.icns"
  "$cli" "$work/$master" -o "$out" >/dev/null 2>"$work/err"
  listing=$(icns2png -l "$out" 2>/dev/null) || { echo "icns2png -l failed on $out"; exit 1; }
  for type in 'TOC ' icp4 icp5 icp6 ic07 ic08 ic09 ic10 ic11 ic12 ic13 ic14; do
    grep -q "'$type'" <<<"$listing" || { echo "icns2png does not list '$type' in $out"; exit 1; }
  done
  grep -q '^12 elements total' <<<"$listing" || { echo "icns2png counts other than 12 elements"; exit 1; }
  /usr/bin/python3 - "$out" <<'PY'
import sys
from PIL import Image
path = sys.argv[1]
image = Image.open(path)
expected = {(16, 16, 1), (16, 16, 2), (32, 32, 1), (32, 32, 2), (64, 64, 1), (128, 128, 1),
            (128, 128, 2), (256, 256, 1), (256, 256, 2), (512, 512, 1), (512, 512, 2)}
# Pillow names each element by points and scale: ic12, 64 px, is (32, 32, 2).
sizes = set(image.info["sizes"])
assert sizes == expected, f"{path}: Pillow sees {sorted(sizes)}"
for size in sorted(sizes):
    image.size = size
    image.load()
    side = size[0] * size[2]
    assert image.im.size == (side, side), f"{path} {size}: {image.im.size}"
    middle = image.getpixel((side // 2, side // 2))
    corner = image.getpixel((0, 0))
    assert middle[3] == 255 and abs(middle[0] - 200) <= 2 and abs(middle[1] - 40) <= 2, \
        f"{path} {size}: middle {middle}"
    assert corner[3] == 0, f"{path} {size}: corner {corner}"
PY
done
echo "icns: Pillow and icns2png read both families"
