#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A long fuzzing campaign: every fuzz target (or the ones named) in turn, for
# HOURS in all, shared equally, each in libFuzzer's fork mode with as many
# workers as the machine has cores.
# Each target's corpus lives in build/fuzz/campaign/<target>: it starts from
# the seeds (scripts/make-seed-corpus.sh) and what earlier campaigns kept, and
# once the target's turn is over it is merged down to the inputs that add
# coverage, so it stays small from one campaign to the next. Findings go to
# build/fuzz/findings/, as with fuzz/run-fuzzers.sh; the campaign goes on past
# them and ends with status 1 if there were any.
# Usage: fuzz/campaign.sh HOURS [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

hours=${1:?usage: fuzz/campaign.sh HOURS [target...]}
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # Every target the fuzz build made, so a new one is never left out.
  mapfile -t targets < <(find build/fuzz/fuzz -maxdepth 1 -type f -name 'fuzz_*' -executable \
    -printf '%f\n' | sort)
  [ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in build/fuzz/fuzz: build the fuzz preset" >&2; exit 1; }
fi
seconds=$(python3 -c "import sys; print(max(1, int(float(sys.argv[1]) * 3600 / int(sys.argv[2]))))" \
  "$hours" "${#targets[@]}")
jobs=$(nproc)

build=build/fuzz
[ -d "$build/corpus" ] || scripts/make-seed-corpus.sh
mkdir -p "$build/findings" "$build/logs" "$build/campaign"
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
found=0
for target in "${targets[@]}"; do
  corpus=$build/campaign/$target
  mkdir -p "$corpus"
  # The same hang threshold as fuzz/run-fuzzers.sh explains.
  timeout=10
  if [ "$target" = fuzz_generate_icon ]; then
    timeout=300
  fi
  log=$build/logs/campaign-$target.log
  echo "campaign: $target for $seconds s on $jobs jobs" >&2
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -malloc_limit_mb=16384 -timeout="$timeout" \
      -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -artifact_prefix="$build/findings/$target-" \
      "$corpus" "$build/corpus/$target" >"$log" 2>&1; then
    echo "campaign: $target ended with a failure (log: $log)" >&2
  fi
  # Keep only the inputs that add coverage.
  minimised=$build/campaign/$target.min
  rm -rf "$minimised"
  mkdir -p "$minimised"
  if "$build/fuzz/$target" -merge=1 -timeout="$timeout" -rss_limit_mb=2048 \
      "$minimised" "$corpus" >>"$log" 2>&1; then
    rm -rf "$corpus"
    mv "$minimised" "$corpus"
  else
    rm -rf "$minimised"
  fi
  echo "campaign: $target: $(find "$corpus" -type f | wc -l) inputs kept" >&2
  if compgen -G "$build/findings/$target-*" >/dev/null; then
    found=1
  fi
done
if [ "$found" -ne 0 ]; then
  echo "campaign: findings in $build/findings/" >&2
  exit 1
fi
