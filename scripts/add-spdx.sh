#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Adds the SPDX line to every file of scripts/spdx-files.sh that has none:
# "// ..." first in C and C++ files, "# ..." first in CMake files and after
# the shebang in scripts. Run once; running it again changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
tag='SPDX-License-Identifier: GPL-3.0-or-later'
while IFS= read -r file; do
  if head -n 3 -- "$file" | grep -q "$tag"; then
    continue
  fi
  case "$file" in
    *.cpp | *.h | *.c) line="// $tag" ;;
    *) line="# $tag" ;;
  esac
  if [ ! -s "$file" ]; then
    printf '%s\n' "$line" >"$file"
  elif head -n 1 -- "$file" | grep -q '^#!'; then
    # After the shebang, keeping the file's mode.
    sed -i "1a $line" -- "$file"
  else
    sed -i "1i $line" -- "$file"
  fi
done < <(./scripts/spdx-files.sh)
