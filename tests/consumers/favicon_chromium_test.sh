#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The web's icon set from a PNG and from an SVG master: the manifest's icons
# exist with the sizes it states, and headless Chromium draws every file the
# printed <link> lines and the manifest name as an <img> (the middle red, not a
# broken-image mark over the page's green).
set -euo pipefail
cli=$1
here=$(dirname "$0")
. "$here/masters.sh"
need chromium
need_pillow
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_masters "$work"

for master in master.png master.svg; do
  site="$work/site-${master#*.}"
  mkdir "$site"
  "$cli" --favicon "$site" "$work/$master" --background 3366CC >"$work/links"
  # Every file the lines and the manifest name, one per line.
  /usr/bin/python3 - "$site" "$work/links" >"$work/files" <<'PY'
import json, re, sys
from PIL import Image
site, links = sys.argv[1], open(sys.argv[2]).read()
files = []
for rel, href in re.findall(r'<link rel="([^"]+)" href="([^"]+)"', links):
    if rel == "manifest":
        manifest = json.load(open(f"{site}/{href}"))
        for icon in manifest["icons"]:
            if icon["type"] == "image/png":
                w, h = map(int, icon["sizes"].split("x"))
                assert Image.open(f"{site}/{icon['src']}").size == (w, h), icon
            files.append(icon["src"])
    else:
        files.append(href)
assert "favicon.ico" in files and "apple-touch-icon.png" in files, files
print("\n".join(dict.fromkeys(files)))
PY
  {
    echo '<!doctype html><html><head>'
    cat "$work/links"
    echo '<style>body{margin:0;background:#00ff00}img{position:absolute;top:0;width:64px;height:64px}</style>'
    echo '</head><body>'
    n=0
    while read -r file; do
      echo "<img src=\"$file\" style=\"left:$((n * 64))px\">"
      n=$((n + 1))
    done <"$work/files"
    echo '</body></html>'
  } >"$site/index.html"
  count=$(wc -l <"$work/files")
  timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
    --user-data-dir="$work/profile" --window-size=$((count * 64)),64 \
    --screenshot="$work/shot.png" "file://$site/index.html" >/dev/null 2>&1
  /usr/bin/python3 - "$work/shot.png" "$work/files" <<'PY'
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
for n, name in enumerate(open(sys.argv[2]).read().split()):
    middle = shot.getpixel((n * 64 + 32, 32))
    corner = shot.getpixel((n * 64 + 1, 1))
    assert abs(middle[0] - 200) <= 8 and abs(middle[1] - 40) <= 8 and abs(middle[2] - 10) <= 8, \
        f"{name} not drawn: middle {middle}"
    expected = (0x33, 0x66, 0xCC) if name == "apple-touch-icon.png" else (0, 255, 0)
    assert all(abs(a - b) <= 8 for a, b in zip(corner, expected)), f"{name}: corner {corner}"
PY
done
echo "favicon: Chromium draws every file of both sets"
