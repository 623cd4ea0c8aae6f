#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""PSNR of 8- and 4-bit entries against the 32-bit entry of the same run.

Each photo is converted by zelmor-cli at 256 px and depths 32, 8 and 4, with
the fixed and the adaptive palette (no dithering). The 32-bit entry is the
reference; ImageMagick (`convert REF.png +dither -colors N`) and Pillow
(`quantize(N, method=MEDIANCUT, dither=NONE)`, and LIBIMAGEQUANT when this
Pillow has it) quantize that same reference. Prints one row per photo and
depth, and whether the adaptive palette beats the best peer everywhere.

  bench/palette_quality.py [BUILD_DIR] [PHOTO...]     (default build/release)

Without photos, the photographs of Debian's python3-skimage and
python-matplotlib-data packages are used, fetched with `apt-get download`
into a scratch folder (nothing is installed). Needs python3-pil and
ImageMagick.
"""
import glob
import io
import math
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image, features

PACKAGE_PHOTOS = {
    "python3-skimage": ["astronaut.png", "chelsea.png", "coffee.png", "motorcycle_left.png",
                        "rocket.jpg", "retina.jpg", "hubble_deep_field.jpg"],
    "python-matplotlib-data": ["grace_hopper.jpg"],
}


def package_photos(work):
    photos = []
    for package, names in PACKAGE_PHOTOS.items():
        subprocess.run(["apt-get", "download", package], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        deb = glob.glob(os.path.join(work, package + "_*.deb"))[0]
        subprocess.run(["dpkg-deb", "-x", deb, os.path.join(work, "x")], check=True)
        for name in names:
            photos += glob.glob(os.path.join(work, "x", "usr", "**", name), recursive=True)[:1]
    return sorted(photos)


def bitmap_entries(path):
    """{bits: RGB Image} of an icon's bitmap entries (one size)."""
    data = open(path, "rb").read()
    count = struct.unpack_from("<H", data, 4)[0]
    entries = {}
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        block = data[offset:offset + size]
        width, height, _, bits = struct.unpack_from("<iiHH", block, 4)
        height //= 2
        colours = 1 << bits if bits <= 8 else 0
        palette = [block[40 + 4 * k:40 + 4 * k + 3][::-1] for k in range(colours)]
        stride = (width * bits + 31) // 32 * 4
        rows = block[40 + 4 * colours:]
        pixels = bytearray()
        for y in range(height):
            row = rows[(height - 1 - y) * stride:(height - y) * stride]
            for x in range(width):
                if bits == 32 or bits == 24:
                    step = bits // 8
                    pixels += row[x * step:x * step + 3][::-1]
                elif bits == 8:
                    pixels += palette[row[x]]
                else:
                    pixels += palette[(row[x >> 1] >> (0 if x & 1 else 4)) & 15]
        entries[bits] = Image.frombytes("RGB", (width, height), bytes(pixels))
    return entries


def psnr(a, b):
    x, y = a.convert("RGB").tobytes(), b.convert("RGB").tobytes()
    squared = sum((p - q) * (p - q) for p, q in zip(x, y))
    return 99.0 if squared == 0 else 10 * math.log10(255 * 255 * len(x) / squared)


def main():
    args = sys.argv[1:]
    build = args.pop(0) if args and os.path.isdir(args[0]) else "build/release"
    cli = os.path.join(build, "cli", "zelmor-cli")
    if not os.access(cli, os.X_OK):
        sys.exit(f"missing {cli}: build the release preset first")
    with tempfile.TemporaryDirectory() as work:
        photos = args or package_photos(work)
        peers = ["ImageMagick", "Pillow median cut"]
        if features.check("libimagequant"):
            peers.append("Pillow libimagequant")
        print(f"{'photo':24} {'bits':>4} {'fixed':>7} {'adaptive':>9} " +
              " ".join(f"{p:>20}" for p in peers))
        ahead = True
        for photo in photos:
            icons = {}
            for palette in ("fixed", "adaptive"):
                out = os.path.join(work, palette + ".ico")
                subprocess.run([cli, photo, "-s", "256", "-d", "32,8,4", "--palette", palette,
                                "-o", out], check=True, stdout=subprocess.DEVNULL)
                icons[palette] = bitmap_entries(out)
            reference = icons["adaptive"][32]
            ref_path = os.path.join(work, "ref.png")
            reference.save(ref_path)
            for bits, n in ((8, 256), (4, 16)):
                magick = subprocess.run(["convert", ref_path, "+dither", "-colors", str(n),
                                         "png:-"], check=True, capture_output=True).stdout
                scores = [psnr(reference, Image.open(io.BytesIO(magick))),
                          psnr(reference, reference.quantize(n, method=Image.Quantize.MEDIANCUT,
                                                             dither=Image.Dither.NONE))]
                if len(peers) == 3:
                    scores.append(psnr(reference, reference.quantize(
                        n, method=Image.Quantize.LIBIMAGEQUANT, dither=Image.Dither.NONE)))
                fixed = psnr(reference, icons["fixed"][bits])
                adaptive = psnr(reference, icons["adaptive"][bits])
                ahead = ahead and adaptive > max(scores)
                print(f"{os.path.basename(photo):24} {bits:>4} {fixed:7.2f} {adaptive:9.2f} " +
                      " ".join(f"{s:20.2f}" for s in scores))
        print("adaptive ahead of the best peer on every photo and depth:", "yes" if ahead else "NO")
        return 0 if ahead else 1


if __name__ == "__main__":
    sys.exit(main())
