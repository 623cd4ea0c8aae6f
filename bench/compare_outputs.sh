#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every file of a folder through two builds of zelmor-cli with the same
# option sets and compares the files written byte for byte: the check that a
# change meant to keep output (a refactoring, a new option left off) keeps it.
#
#   bench/compare_outputs.sh OLD_CLI NEW_CLI FOLDER
#
# Pictures get every depth, PNG entries, the fit modes, lines with a fixed
# seed, and one merge of all of them; .ico files are redrawn with lines and
# with PNG entries. Prints a line per difference and a closing count.
set -euo pipefail
[ $# -eq 3 ] || { sed -n 2,11p "$0" >&2; exit 2; }
old=$1 new=$2 folder=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

picture_options=(
  "-s all -d 32"
  "-s all -d 24"
  "-s all -d 8"
  "-s all -d 4"
  "-s all -d 32,24,8,4"
  "-s windows -d 32 --png 256"
  "-s all --png 1"
  "-s all --fit contain"
  "-s all --fit cover -d 8"
  "-s 16,48,256 -l 3-9 -c 00FF80 --seed 7"
  "-s all -d 4 -l 1-2 --seed 123456"
)
icon_options=(
  "-l 2-5 --seed 9"
  "-l 1-1 --seed 1 --png 256"
  "--png 1"
)

same=0 differ=0
compare() {  # label, then the options for both runs; the output goes last
  local label=$1
  shift
  rm -f "$work/old.ico" "$work/new.ico"
  local old_status=0 new_status=0
  "$old" "$@" -o "$work/old.ico" >/dev/null 2>"$work/old.err" || old_status=$?
  "$new" "$@" -o "$work/new.ico" >/dev/null 2>"$work/new.err" || new_status=$?
  if [ "$old_status" != "$new_status" ] || ! cmp -s "$work/old.err" "$work/new.err"; then
    echo "differ (status or messages): $label"
    differ=$((differ + 1))
  elif [ -e "$work/old.ico" ] || [ -e "$work/new.ico" ]; then
    if ! cmp -s "$work/old.ico" "$work/new.ico"; then
      echo "differ (bytes): $label"
      differ=$((differ + 1))
    else
      same=$((same + 1))
    fi
  else
    same=$((same + 1))
  fi
}

pictures=()
for file in "$folder"/*; do
  [ -f "$file" ] || continue
  case "${file,,}" in
    *.ico)
      for options in "${icon_options[@]}"; do
        # shellcheck disable=SC2086
        compare "$file $options" "$file" $options
      done ;;
    *)
      pictures+=("$file")
      for options in "${picture_options[@]}"; do
        # shellcheck disable=SC2086
        compare "$file $options" "$file" $options
      done ;;
  esac
done
if [ ${#pictures[@]} -gt 1 ]; then
  compare "merge of ${#pictures[@]} pictures" -m "${pictures[@]}" -s all -d 32,8
fi
echo "compare: $same passed, $differ failed"
[ "$differ" -eq 0 ]
