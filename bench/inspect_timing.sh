#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times zelmor-cli --inspect on a 9-entry icon (16 to 256 px, PNG and bitmap
# entries at 4, 8, 24 and 32 bits), as text and as JSON, against the same run
# on a one-entry 16 px icon, which measures the program's start-up alone.
#
#   bench/inspect_timing.sh [BUILD_DIR]     (default build/release)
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

hyperfine -N --warmup 5 --runs 100 --export-json "$work/inspect.json" \
  -n "one 16 px entry" "$cli --inspect $work/one.ico" \
  -n "nine mixed entries" "$cli --inspect $work/mixed.ico" \
  -n "nine mixed entries, JSON" "$cli --inspect --json $work/mixed.ico" >&2
"$cli" --inspect "$work/mixed.ico" >&2
print_beyond_startup "$work/inspect.json"
