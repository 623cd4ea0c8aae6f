# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the consumer tests: writes the two masters every output is made
# from into "$1": master.png (256 px, transparent, a red square over the middle
# half) and master.svg (the same picture as a 64 px vector).
make_masters() {
  /usr/bin/python3 - "$1/master.png" <<'PY'
import sys
from PIL import Image
image = Image.new("RGBA", (256, 256), (0, 0, 0, 0))
image.paste((200, 40, 10, 255), (64, 64, 192, 192))
image.save(sys.argv[1])
PY
  cat >"$1/master.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect x="16" y="16" width="32" height="32" fill="#c8280a"/></svg>
SVG
}

# Skips the test (exit 77, which CTest counts as skipped) when a tool is missing.
need() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "$tool" ]; then
      echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
}

need_pillow() {
  if ! /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
    echo "SKIP: Pillow for /usr/bin/python3 is not installed (python3-pil)"
    exit 77
  fi
}
