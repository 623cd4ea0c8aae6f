#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: check-deb-fresh.sh DEB [WORK_DIR]   (as root, with debootstrap and the network)
# Installs DEB with apt, without recommended packages, into a fresh minimal
# Debian 12 root and runs both programs there: catches what the Depends miss
# on a system that has nothing else. WORK_DIR (default /var/tmp/zelmor-fresh)
# keeps the debootstrap result for the next run. Too slow for CI.
set -euo pipefail
fail() { printf 'check-deb-fresh: %s\n' "$*" >&2; exit 1; }
if [ $# -lt 1 ] || [ ! -f "$1" ]; then fail "usage: $0 DEB [WORK_DIR]"; fi
[ "$(id -u)" -eq 0 ] || fail "chroot needs root"
deb=$(realpath "$1")
work=${2:-/var/tmp/zelmor-fresh}
cd "$(dirname "$0")/.."
pristine=$work/pristine
root=$work/root

if [ ! -e "$pristine/etc/debian_version" ]; then
  rm -rf "$pristine"
  debootstrap --variant=minbase bookworm "$pristine" http://deb.debian.org/debian
fi
rm -rf "$root"
cp -a "$pristine" "$root"
trap 'umount "$root/proc" 2>/dev/null || true' EXIT
mount -t proc proc "$root/proc"

check=$root/check
mkdir "$check"
cp "$deb" "$check/zelmor.deb"
cp res/zelmor.svg "$check/picture.svg"
/usr/bin/python3 -c '
import sys
from PIL import Image
picture = Image.new("RGB", (40, 30), (0, 128, 255))
picture.save(sys.argv[1] + "/picture.png")
picture.save(sys.argv[1] + "/picture.jpg")' "$check"

chroot "$root" /bin/bash -euo pipefail -s <<'EOF'
cd /check
apt-get update -q
apt-get install -y -q --no-install-recommends ./zelmor.deb man-db
zelmor-cli --version
for picture in picture.png picture.jpg picture.svg; do
  zelmor-cli "$picture" -s 16,48,256 -o "$picture.ico"
done
fc-list :lang=zh family | grep -q . || { echo "no font has Han glyphs" >&2; exit 1; }
status=0
QT_QPA_PLATFORM=offscreen timeout 5 Zelmor picture.png || status=$?
[ "$status" -eq 124 ] || { echo "the dialog ended with status $status" >&2; exit 1; }
man -w zelmor-cli
EOF

# The icons are read back by Pillow, which shares no code with Zelmor.
/usr/bin/python3 - "$check" <<'PY'
import sys
from PIL import Image
for name in ("picture.png", "picture.jpg", "picture.svg"):
    with Image.open(f"{sys.argv[1]}/{name}.ico") as icon:
        sizes = sorted(icon.info["sizes"])
        if sizes != [(16, 16), (48, 48), (256, 256)]:
            sys.exit(f"{name}.ico holds {sizes}")
PY
echo "check-deb-fresh: $(basename "$deb") installs and runs on a fresh Debian 12"
