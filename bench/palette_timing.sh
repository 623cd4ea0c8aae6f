#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times zelmor-cli writing all 8 sizes at 8 bits from a 1024x1024 picture with
# the fixed palette (-d 8) against adaptive palettes (-d 8 --palette adaptive,
# with and without --dither fs). Prints the medians and the ratio against the
# target (adaptive at most twice the fixed palette's time).
#
#   bench/palette_timing.sh [BUILD_DIR] [RUNS] [PHOTO]
#       (default build/release, 20, the RGBA test picture of bench/decode_only;
#        a PHOTO is scaled to 1024x1024 by ImageMagick first)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-20}
photo=${3:-}
cli=$build/cli/zelmor-cli
make_png=$build/bench/decode_only
. bench/common.sh
require_built "$cli" "$make_png"
require_commands hyperfine python3
make_work_folder

if [ -n "$photo" ]; then
  require_commands convert
  convert "$photo" -resize '1024x1024!' "$work/picture.png"
else
  "$make_png" --make "$work/picture.png" 1024
fi
run="$cli $work/picture.png -s all -d 8 -o $work/out.ico"
hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/times.json" \
  -n "fixed" "$run" \
  -n "adaptive" "$run --palette adaptive" \
  -n "adaptive, fs" "$run --palette adaptive --dither fs" >/dev/null
python3 - "$work/times.json" <<'PY'
import json
import statistics
import sys

results = json.load(open(sys.argv[1]))["results"]
medians = [statistics.median(r["times"]) * 1000 for r in results]
print(f"1024x1024 picture, -s all -d 8, {len(results[0]['times'])} runs each")
print("| palette | median ms | min ms | max ms |")
print("|---------|-----------|--------|--------|")
for r, median in zip(results, medians):
    print(f"| {r['command']:<12} | {median:9.1f} | {min(r['times']) * 1000:6.1f} "
          f"| {max(r['times']) * 1000:6.1f} |")
ratio = medians[1] / medians[0]
print(f"adaptive / fixed: {ratio:.2f} (target at most 2.00: {'met' if ratio <= 2 else 'MISSED'})")
PY
