#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lists, one per line, the files that carry an SPDX line: sources, headers,
# CMake files and scripts under the repository, build folders left out.
set -euo pipefail
cd "$(dirname "$0")/.."
patterns=('*.cpp' '*.h' '*.c' '*.cmake' '*CMakeLists.txt' '*.sh' '*.py')
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files --cached --others --exclude-standard -- "${patterns[@]}"
else
  # A copy without Git: every such file outside the build folders.
  find . \( -path ./build -o -path './build-*' -o -path ./.git -o -path ./fuzz/corpus \) -prune -o \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.cmake' -o -name CMakeLists.txt \
    -o -name '*.sh' -o -name '*.py' \) -type f -print | sed 's|^\./||' | sort
fi | grep -v -e '^build/' -e '^build-' | while IFS= read -r file; do
  if [ -f "$file" ]; then printf '%s\n' "$file"; fi
done
