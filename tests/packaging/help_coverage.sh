#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: help_coverage.sh ZELMOR_CLI MAN_PAGE BASH_COMPLETION ZSH_COMPLETION SOURCE_DIR
# Fails when an option that `ZELMOR_CLI --help` prints has no paragraph of its
# own in the man page (roff source, plain or gzipped) or is missing from either
# completion, or when an inspect code the inspector can report is not in the
# man page at its level.
set -euo pipefail
cli=$1 man=$2 bash_completion=$3 zsh_completion=$4 source_dir=$5

help=$("$cli" --help)
# Long options anywhere in the help, short ones where an option line starts.
mapfile -t options < <(
  { grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help"
    grep -oE -- '^ +-[a-zA-Z],' <<<"$help" | tr -d ' ,'; } | sort -u)
if [ ${#options[@]} -lt 2 ]; then
  echo "found no options in the output of $cli --help" >&2
  exit 1
fi

# The page as words: "\-" is a hyphen, font changes vanish.
case "$man" in
  *.gz) page=$(zcat -- "$man") ;;
  *) page=$(cat -- "$man") ;;
esac
page=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' <<<"$page")
# Each option has a paragraph of its own, named on the line after its .TP.
tags=$(awk 'previous == ".TP" { print } { previous = $0 }' <<<"$page")

failed=0
has_word() {  # TEXT WORD
  grep -qE -- "(^|[^a-zA-Z0-9-])$2([^a-zA-Z0-9-]|\$)" <<<"$1"
}
for option in "${options[@]}"; do
  for place in "man page" "bash completion" "zsh completion"; do
    case $place in
      man*) text=$tags ;;
      bash*) text=$(cat -- "$bash_completion") ;;
      zsh*) text=$(cat -- "$zsh_completion") ;;
    esac
    if ! has_word "$text" "$option"; then
      echo "$option is in --help but not in the $place" >&2
      failed=1
    fi
  done
done

# Every finding the inspector adds names its level and code on one line.
mapfile -t codes < <(grep -rhoE 'FindingLevel::k(Error|Warning), *"[a-z0-9-]+"' \
  "$source_dir/inspect" | sed -E 's/FindingLevel::k([A-Za-z]+), *"([^"]+)"/\2 \1/' |
  tr 'A-Z' 'a-z' | sort -u)
if [ ${#codes[@]} -lt 1 ]; then
  echo "found no inspect codes under $source_dir/inspect" >&2
  exit 1
fi
for entry in "${codes[@]}"; do
  code=${entry% *} level=${entry#* }
  if ! grep -qE -- "(^|[^a-z0-9-])$code \($level\)" <<<"$page"; then
    echo "inspect code $code ($level) is not in the man page" >&2
    failed=1
  fi
done
exit $failed
