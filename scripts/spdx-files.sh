#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lists, one per line, the files that carry an SPDX line: sources, headers,
# CMake files and scripts under the repository, build folders left out.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files --cached --others --exclude-standard -- \
  '*.cpp' '*.h' '*.c' '*.cmake' '*CMakeLists.txt' '*.sh' '*.py' |
  grep -v -e '^build/' -e '^build-' | while IFS= read -r file; do
    [ -f "$file" ] && printf '%s\n' "$file"
  done
