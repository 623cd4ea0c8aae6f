#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times `zelmor-cli MASTER.svg -s all`, where every size is drawn by the
# bounded helper process, against a zelmor-cli built before the helper (one
# that draws in its own process), and prints the ratio of the means. Also
# checks that both write the same bytes. MASTER defaults to the program's own
# icon, res/zelmor.svg; any icon theme SVG does as well. Needs hyperfine.
#
#   bench/svg_bounded_timing.sh OLD_CLI [NEW_CLI] [MASTER.svg] [RUNS]
#                               (default build/release/cli/zelmor-cli, res/zelmor.svg, 40)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { sed -n 3,10p "$0" >&2; exit 2; }
old=$1
new=${2:-build/release/cli/zelmor-cli}
master=${3:-res/zelmor.svg}
runs=${4:-40}
. bench/common.sh
require_built "$old" "$new"
require_commands hyperfine python3
make_work_folder

"$old" "$master" -s all -o "$work/old.ico" >/dev/null
"$new" "$master" -s all -o "$work/new.ico" >/dev/null
cmp -s "$work/old.ico" "$work/new.ico" || { echo "the two builds write different bytes" >&2; exit 1; }

hyperfine -N -w 5 -r "$runs" --export-json "$work/times.json" \
  -n before "$old $master -s all -o $work/old.ico" \
  -n after "$new $master -s all -o $work/new.ico"
python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
before, after = results["before"], results["after"]
print(f"after / before: {after['mean'] / before['mean']:.2f} (means), "
      f"{after['median'] / before['median']:.2f} (medians); "
      f"processor time {(after['user'] + after['system']) * 1e3:.1f} ms against "
      f"{(before['user'] + before['system']) * 1e3:.1f} ms")
PY
