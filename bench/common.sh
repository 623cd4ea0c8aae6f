# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the whole-process benchmark scripts; sourced, not run.

# Stops with a message unless every argument is an executable file.
require_built() {
  local tool
  for tool in "$@"; do
    [ -x "$tool" ] || { echo "missing $tool: build the release preset first" >&2; exit 1; }
  done
}

# Stops with a message unless every named command is installed.
require_commands() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
  done
}

# Sets `work` to a scratch folder removed when the script exits.
make_work_folder() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# Peak resident memory of one run of "$@", in KiB: the median of three runs.
# Needs `work` and /usr/bin/time.
peak_kib() {
  for _ in 1 2 3; do
    /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1
    cat "$work/peak"
  done | sort -n | sed -n 2p
}

# Writes "$work/mixed.ico", a 9-entry icon (PNG entries for 256 and 128,
# bitmap entries from zelmor-cli at 4, 8, 24 and 32 bits for 96 down to 16),
# and "$work/one.ico", one 32-bit 16 px entry, whose runs time the program's
# start-up alone. Needs `work`, `cli` and `make_png` (bench/decode_only).
make_mixed_icon() {
  "$make_png" --make "$work/p256.png" 256
  "$make_png" --make "$work/p128.png" 128
  "$make_png" --make "$work/source.png" 512
  local entries=("png:$work/p256.png" "png:$work/p128.png")
  local -A depth_of=([96]=32 [64]=24 [48]=8 [40]=4 [32]=32 [24]=8 [16]=4)
  local size
  for size in 96 64 48 40 32 24 16; do
    "$cli" "$work/source.png" -s "$size" -d "${depth_of[$size]}" -o "$work/e$size.ico" >/dev/null
    entries+=("ico:$work/e$size.ico")
  done
  "$cli" "$work/source.png" -s 16 -d 32 -o "$work/one.ico" >/dev/null
  python3 - "$work/mixed.ico" "${entries[@]}" <<'PY'
import struct, sys
out, specs = sys.argv[1], sys.argv[2:]
blocks = []
for spec in specs:
    kind, path = spec.split(":", 1)
    data = open(path, "rb").read()
    if kind == "png":
        w, h = struct.unpack(">II", data[16:24])
        blocks.append((w, 32, data))
    else:  # the single block of a one-entry icon
        w, _, _, _, _, bits, size, offset = struct.unpack("<BBBBHHII", data[6:22])
        blocks.append((w or 256, bits, data[offset:offset + size]))
offset = 6 + 16 * len(blocks)
head = struct.pack("<HHH", 0, 1, len(blocks))
for w, bits, data in blocks:
    head += struct.pack("<BBBBHHII", w % 256, w % 256, 0, 0, 1, bits, len(data), offset)
    offset += len(data)
open(out, "wb").write(head + b"".join(b for _, _, b in blocks))
PY
}

# Prints a hyperfine JSON export as a table of medians, each also less the
# first command's (the start-up run).
print_beyond_startup() {
  python3 - "$1" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[0]["median"]
print("| run | median [ms] | beyond start-up [ms] |")
print("|---|---:|---:|")
for r in results:
    print(f"| {r['command']} | {r['median'] * 1000:.1f} | {(r['median'] - base) * 1000:.1f} |")
PY
}
