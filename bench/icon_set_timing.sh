#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the whole icon set from one 1024x1024 RGBA PNG master: the Windows
# icon (-s all --png 256), the macOS family (-o NAME.icns, all seven sizes)
# and the web set (--favicon), each alone and the three together, against the
# target of under 1 s together. When tauri's `icon` command is already
# installed (`tauri` on the PATH, or @tauri-apps/cli where npx finds it
# without fetching), it is timed on the same master; it is never installed.
#
#   bench/icon_set_timing.sh [BUILD_DIR] [RUNS]     (default build/release, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-10}
cli=$(realpath "$build/cli/zelmor-cli")
make_png=$build/bench/decode_only
. bench/common.sh
require_built "$cli" "$make_png"
require_commands hyperfine python3
make_work_folder

"$make_png" --make "$work/master.png" 1024
mkdir "$work/web" "$work/tauri"
ico="$cli $work/master.png -s all --png 256 -o $work/set.ico"
icns="$cli $work/master.png -o $work/set.icns"
web="$cli --favicon $work/web $work/master.png"
# Each writes what it should before it is timed.
for command in "$ico" "$icns" "$web"; do
  $command >/dev/null 2>&1 || { echo "failed: $command" >&2; exit 1; }
done

commands=(-n "ico (-s all --png 256)" "$ico" -n "icns (7 sizes, 11 elements)" "$icns"
  -n "favicon set" "$web" -n "all three" "$ico && $icns && $web")
tauri=()
if command -v tauri >/dev/null 2>&1; then
  tauri=(tauri)
elif command -v npx >/dev/null 2>&1 && npx --no-install tauri --version >/dev/null 2>&1; then
  tauri=(npx --no-install tauri)
fi
if [ ${#tauri[@]} -gt 0 ]; then
  commands+=(-n "tauri icon" "${tauri[*]} icon $work/master.png -o $work/tauri")
else
  echo "tauri's icon command is not installed: timing Zelmor alone"
fi

hyperfine --shell=bash --warmup 1 --runs "$runs" --export-json "$work/times.json" \
  "${commands[@]}" >/dev/null
python3 - "$work/times.json" <<'PY'
import json
import statistics
import sys

results = json.load(open(sys.argv[1]))["results"]
print(f"\n1024x1024 RGBA PNG master, {len(results[0]['times'])} runs each")
print("| command | median ms | min ms | max ms |")
print("|---------|-----------|--------|--------|")
medians = {}
for r in results:
    median = statistics.median(r["times"]) * 1000
    medians[r["command"]] = median
    print(f"| {r['command']} | {median:9.1f} | {min(r['times']) * 1000:6.1f} "
          f"| {max(r['times']) * 1000:6.1f} |")
together = medians["all three"]
print(f"all three together: {together:.0f} ms (target under 1000 ms: "
      f"{'met' if together < 1000 else 'MISSED'})")
if "tauri icon" in medians:
    print(f"tauri icon / all three: {medians['tauri icon'] / together:.1f}")
PY
