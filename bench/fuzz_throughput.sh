#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How many inputs a second each fuzz target runs: every target (or the ones
# named) for SECONDS from its seed corpus alone (nothing is kept), printing
# the runs per wall-clock second libFuzzer reports and the runs per second of
# processor time the process was given, which a busy machine does not halve.
# Needs the fuzz build and its seeds (scripts/make-seed-corpus.sh).
#
#   bench/fuzz_throughput.sh [SECONDS] [target...]   (default 20, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_ico_overlay fuzz_decode_entry fuzz_generate_icon fuzz_encode_roundtrip fuzz_inspect
    fuzz_vector_picture fuzz_bmp_decoder fuzz_tga_decoder fuzz_picture_metadata fuzz_decode_heif
    fuzz_decode_avif fuzz_decode_jxl fuzz_streamed_png fuzz_scaled_jpeg)
fi
build=build/fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
printf '%-24s %10s %12s %14s\n' target runs "runs/s" "runs/cpu-s"
for target in "${targets[@]}"; do
  mkdir -p "$work/$target"
  /usr/bin/time -f '%U %S' -o "$work/cpu" "$build/fuzz/$target" -max_total_time="$seconds" \
    -rss_limit_mb=2048 -malloc_limit_mb=16384 -timeout=300 -seed=1 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/$target" "$build/corpus/$target" >"$work/log" 2>&1 || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
  cpu=$(tail -n 1 "$work/cpu" | awk '{print $1 + $2}')
  printf '%-24s %10s %12s %14s\n' "$target" "${runs:-?}" "${speed:-?}" \
    "$(awk -v r="${runs:-0}" -v c="$cpu" 'BEGIN { printf "%.0f", (c > 0 ? r / c : 0) }')"
done
