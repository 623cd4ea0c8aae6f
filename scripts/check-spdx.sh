#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails, naming them, when a file of scripts/spdx-files.sh has no
# "SPDX-License-Identifier: GPL-3.0-or-later" in its first three lines.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
while IFS= read -r file; do
  if ! head -n 3 -- "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
    missing+=("$file")
  fi
done < <(./scripts/spdx-files.sh)
if [ ${#missing[@]} -ne 0 ]; then
  printf 'No SPDX line near the top of:\n' >&2
  printf '  %s\n' "${missing[@]}" >&2
  printf '(scripts/add-spdx.sh adds them)\n' >&2
  exit 1
fi
