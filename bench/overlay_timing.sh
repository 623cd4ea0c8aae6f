#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times zelmor-cli redrawing a 9-entry icon (16 to 256 px, PNG and bitmap
# entries at 4, 8, 24 and 32 bits) with lines 5..10, against the same run on a
# one-entry 16 px icon, which measures the program's start-up alone.
#
#   bench/overlay_timing.sh [BUILD_DIR]     (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
build=${1:-build/release}
cli=$build/cli/zelmor-cli
make_png=$build/bench/decode_only
require_built "$cli" "$make_png"
require_commands hyperfine
make_work_folder
make_mixed_icon

hyperfine -N --warmup 3 --runs 40 --export-json "$work/overlay.json" \
  -n "one 16 px entry" "$cli $work/one.ico -l 5-10 --seed 1 -o $work/out1.ico" \
  -n "nine mixed entries" "$cli $work/mixed.ico -l 5-10 --seed 1 -o $work/out9.ico" >&2
print_beyond_startup "$work/overlay.json"
