#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Converts installed icon theme SVGs with two builds of zelmor-cli at every
# size (-s all) and compares what they write byte for byte, exit status and
# messages included: the check that a change to how SVG is read keeps every
# icon that converted before. Takes every COUNT-th file of a fixed, sorted
# list (1: all of them), two conversions at a time.
#
#   bench/svg_theme_compare.sh OLD_CLI NEW_CLI [EVERY] [FOLDER]
#                              (default every file, /usr/share/icons)
set -euo pipefail
[ $# -ge 2 ] || { sed -n 3,10p "$0" >&2; exit 2; }
old=$1 new=$2 every=${3:-1} folder=${4:-/usr/share/icons}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

find -L "$folder" -type f -name '*.svg' | LC_ALL=C sort | awk -v n="$every" 'NR % n == 0' >"$work/list"
echo "compare: $(wc -l <"$work/list") SVG files" >&2

# One file: prints "same", "differ PATH" or "both-failed".
compare_one() {
  local svg=$1 old=$2 new=$3 dir
  dir=$(mktemp -d "$work/one.XXXXXX")
  local old_status=0 new_status=0
  "$old" "$svg" -s all -o "$dir/old.ico" >/dev/null 2>"$dir/old.err" || old_status=$?
  "$new" "$svg" -s all -o "$dir/new.ico" >/dev/null 2>"$dir/new.err" || new_status=$?
  if [ "$old_status" != "$new_status" ] || ! cmp -s "$dir/old.err" "$dir/new.err"; then
    echo "differ (status or messages) $svg"
  elif [ "$old_status" != 0 ]; then
    echo "both-failed $svg"
  elif ! cmp -s "$dir/old.ico" "$dir/new.ico"; then
    echo "differ (bytes) $svg"
  else
    echo same
  fi
  rm -rf "$dir"
}
export -f compare_one
export work

tr '\n' '\0' <"$work/list" | xargs -0 -P 2 -I{} bash -c 'compare_one "$1" "$2" "$3"' _ {} "$old" "$new" >"$work/results"
grep -v '^same$' "$work/results" || true
same=$(grep -c '^same$' "$work/results" || true)
failed=$(grep -c '^both-failed' "$work/results" || true)
differ=$(grep -c '^differ' "$work/results" || true)
echo "compare: $same identical, $failed failed in both, $differ differ"
[ "$differ" -eq 0 ]
