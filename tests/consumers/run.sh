#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs Zelmor's icons through real consumers and compares what they draw with
# every entry as shown (zelmor-cli --extract), over white and over black,
# within 2 levels: user32 under Wine (CreateIconFromResourceEx and DrawIconEx
# per entry, LoadImageW from the file at 16, 32, 48 and 256) and Chromium (an
# <img> at 256 and 16 CSS px). Wine starts once, in a scratch prefix.
# Usage: tests/consumers/run.sh [BUILD_DIR]   (default build/ci)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."
cli=$PWD/${1:-build/ci}/cli/zelmor-cli
started=$(date +%s)

for tool in x86_64-w64-mingw32-gcc wine chromium python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "consumers: $tool is missing; scripts/install-deps.sh installs it" >&2
    exit 1
  fi
done

work=$(mktemp -d)
# shellcheck source=tests/consumers/wine_prefix.sh
source "$here/wine_prefix.sh"
cleanup() {
  wine_prefix_stop
  rm -rf "$work"
}
trap cleanup EXIT

# The icons: a picture with a soft, coloured edge at every depth, PNG
# entries, two depths per size, and the overlay engine's output.
python3 "$here/consumers.py" picture "$work/soft.png"
sizes=16,32,48,256
icons=()
for depth in 4 8 24 32; do
  "$cli" "$work/soft.png" -s "$sizes" -d "$depth" -o "$work/depth$depth.ico" >/dev/null
  icons+=("$work/depth$depth.ico")
done
"$cli" "$work/soft.png" -s "$sizes" --png 256 -o "$work/png.ico" >/dev/null
"$cli" "$work/soft.png" -s "$sizes" -d 32,8 -o "$work/mixed.ico" >/dev/null
"$cli" "$work/depth8.ico" -l 2-4 --seed 7 -o "$work/overlay.ico" >/dev/null
icons+=("$work/png.ico" "$work/mixed.ico" "$work/overlay.ico")

mkdir -p "$work/raw"
for f in "${!icons[@]}"; do
  mkdir -p "$work/extracted-$f"
  "$cli" --extract "$work/extracted-$f" "${icons[$f]}" >"$work/extracted-$f.txt"
done

# user32: one probe process draws every icon.
x86_64-w64-mingw32-gcc -municode -O1 -Wall -o "$work/icon_probe.exe" "$here/icon_probe.c" \
  -luser32 -lgdi32
wine_started=$(date +%s)
wine_prefix_start "$work/prefix"
echo "consumers: Wine prefix ready in $(($(date +%s) - wine_started)) s"
windows_icons=()
for icon in "${icons[@]}"; do
  windows_icons+=("$(wine_path "$icon")")
done
wine_run "$work/icon_probe.exe" "$(wine_path "$work/raw")" "${windows_icons[@]}" \
  >"$work/probe.txt"
wine_prefix_stop

# Chromium: one page, one screenshot.
geometry=$(python3 "$here/consumers.py" page "$work/page.html" "${icons[@]}")
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --force-device-scale-factor=1 \
  --allow-file-access-from-files --user-data-dir="$work/chromium" \
  --window-size="${geometry/x/,}" --screenshot="$work/shot.png" "file://$work/page.html" \
  >/dev/null 2>&1

python3 "$here/consumers.py" check "$work" "${icons[@]}"
echo "consumers: done in $(($(date +%s) - started)) s"
