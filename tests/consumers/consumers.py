#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Pages, pictures and checks of the consumer tests; standard library only.

  consumers.py picture PATH           a 256 px PNG with a soft, coloured edge
  consumers.py page HTML ICON...      one page showing every icon as an <img>
                                      at 256 and 16 CSS px over white and black
  consumers.py check WORK ICON...     compares what user32 (the probe's output
                                      in WORK/raw, its lines in WORK/probe.txt)
                                      and Chromium (WORK/shot.png) drew with
                                      each entry as shown (WORK/extracted-F.txt
                                      lists icon F's PNGs in entry order)
"""
import os
import re
import struct
import sys
import zlib

TOLERANCE = 2
PAGE_SIZES = (256, 16)


def write_png(path, width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))
    rows = b''.join(b'\0' + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' +
                chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def read_png(path):
    """8-bit RGB or RGBA, not interlaced: (width, height, RGBA bytes)."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(path + ': not a PNG')
    pos, idat = 8, b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError('%s: depth %d colour %d interlace %d' % (path, depth, colour, interlace))
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    out = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        previous = line
        if channels == 4:
            out += line
        else:
            for x in range(width):
                out += line[3 * x:3 * x + 3] + b'\xff'
    return width, height, bytes(out)


def picture(path):
    size = 256
    rgba = bytearray()
    for y in range(size):
        for x in range(size):
            r = ((x - 127.5) ** 2 + (y - 127.5) ** 2) ** 0.5
            alpha = max(0, min(255, int((110 - r) * 5)))
            # Colour everywhere, transparent pixels too: what a careless
            # encoder would leave under the mask.
            rgba += bytes((89 + (x * 3) % 120, 8 + y % 200, 158, alpha))
    write_png(path, size, size, bytes(rgba))


def layout(count):
    """Where icon F is shown at `size` over `background`: (x, y)."""
    places = {}
    for f in range(count):
        top = f * (PAGE_SIZES[0] + 8)
        places[(f, 256, 255)] = (0, top)
        places[(f, 256, 0)] = (264, top)
        places[(f, 16, 255)] = (528, top)
        places[(f, 16, 0)] = (552, top)
    return places, 600, count * (PAGE_SIZES[0] + 8)


def page(html, icons):
    places, width, height = layout(len(icons))
    parts = ['<!doctype html><html><head><style>body{margin:0;background:#808080}'
             'div{position:absolute}img{display:block}</style></head><body>']
    for (f, size, background), (x, y) in sorted(places.items()):
        colour = '#fff' if background else '#000'
        # Chromium shows an icon's largest entry at every size; shrunk by
        # nearest-neighbour sampling it can still be compared pixel by pixel.
        parts.append('<div style="left:%dpx;top:%dpx;background:%s"><img src="%s" '
                     'style="width:%dpx;height:%dpx;image-rendering:pixelated"></div>'
                     % (x, y, colour, 'file://' + os.path.abspath(icons[f]), size, size))
    parts.append('</body></html>\n')
    with open(html, 'w') as f:
        f.write(''.join(parts))
    print('%dx%d' % (width, height))


class Shown:
    """One entry as shown: its size, depth and straight RGBA pixels."""

    def __init__(self, path, block):
        match = re.search(r'-(\d+)x(\d+)-(\d+)(?:-\d+)?\.png$', path)
        self.bits = int(match.group(3))
        self.png = block[:4] == b'\x89PNG'
        self.width, self.height, self.rgba = read_png(path)

    def over(self, x, y, background):
        i = 4 * (y * self.width + x)
        r, g, b, a = self.rgba[i:i + 4]
        return tuple((c * a + background * (255 - a)) / 255.0 for c in (r, g, b))


def compare(shown, background, pixel_at, size=None):
    """The largest difference, and where, between `shown` over `background`
    and what a consumer drew (pixel_at(x, y) -> (r, g, b)) at `size` (the
    entry's own by default; smaller sizes sample the nearest pixel, as
    Chromium's pixelated rendering does)."""
    size = size or shown.width
    worst, where = 0, None
    for y in range(size):
        for x in range(size):
            want = shown.over(int((x + 0.5) * shown.width / size - 0.5),
                              int((y + 0.5) * shown.height / size - 0.5), background)
            got = pixel_at(x, y)
            diff = max(abs(w - g) for w, g in zip(want, got))
            if diff > worst:
                worst, where = diff, (x, y, tuple(round(w) for w in want), got)
    return worst, where


def blocks(icon):
    """The image blocks of an icon file, in directory order."""
    with open(icon, 'rb') as f:
        data = f.read()
    count = struct.unpack('<H', data[4:6])[0]
    found = []
    for i in range(count):
        size, offset = struct.unpack('<II', data[6 + 16 * i + 8:6 + 16 * i + 16])
        found.append(data[offset:offset + size])
    return found


def raw_reader(path, width):
    with open(path, 'rb') as f:
        data = f.read()

    def at(x, y):
        i = 4 * (y * width + x)
        return data[i + 2], data[i + 1], data[i]
    return at


def check(work, icons):
    failures = []
    wine_skips = []
    probe = {}
    with open(os.path.join(work, 'probe.txt')) as f:
        for line in f:
            words = line.split()
            probe[(int(words[0]), words[1])] = words[2:]
    shot_width, _, shot = read_png(os.path.join(work, 'shot.png'))
    places, _, _ = layout(len(icons))

    def shot_reader(left, top):
        def at(x, y):
            i = 4 * ((top + y) * shot_width + left + x)
            return tuple(shot[i:i + 3])
        return at

    for f, icon in enumerate(icons):
        with open(os.path.join(work, 'extracted-%d.txt' % f)) as listing:
            paths = [line.strip() for line in listing if line.strip()]
        entries = [Shown(path, block) for path, block in zip(paths, blocks(icon))]
        name = os.path.basename(icon)
        checks = 0
        worst = 0

        def expect(what, shown, background, pixel_at, size=None):
            nonlocal checks, worst
            diff, where = compare(shown, background, pixel_at, size)
            checks += 1
            worst = max(worst, diff)
            if diff > TOLERANCE:
                failures.append('%s: %s over %s: off by %.1f at %s (as shown %s, drawn %s)'
                                % (name, what, 'white' if background else 'black', diff,
                                   where[:2], where[2], where[3]))

        def best(size):
            # What a consumer picks for an exact size: the deepest entry.
            fits = [e for e in entries if e.width == size and e.height == size]
            return max(fits, key=lambda e: e.bits) if fits else None

        for e, shown in enumerate(entries):
            words = probe.get((f, 'e%d' % e), ['fail'])
            if words[0] == 'fail':
                failures.append('%s: entry %d: CreateIconFromResourceEx/DrawIconEx failed' % (name, e))
                continue
            for background, suffix in ((255, 'white'), (0, 'black')):
                path = os.path.join(work, 'raw', '%d-e%d-%s.raw' % (f, e, suffix))
                expect('entry %d (%dx%d, %d bits) by DrawIconEx' % (e, shown.width, shown.height, shown.bits),
                       shown, background, raw_reader(path, shown.width))
        for size in (16, 32, 48, 256):
            words = probe.get((f, 'l%d' % size), ['fail'])
            if words[0] == 'fail':
                failures.append('%s: LoadImageW at %d failed' % (name, size))
                continue
            shown = best(size)
            if shown is None:
                continue
            if size == 256 and not shown.png:
                # Wine (8.0) takes a bitmap entry's size from the directory,
                # where 256 is written 0, so it picks a smaller entry and
                # stretches it; Windows reads 0 as 256. Loading is checked.
                wine_skips.append(name)
                continue
            for background, suffix in ((255, 'white'), (0, 'black')):
                path = os.path.join(work, 'raw', '%d-l%d-%s.raw' % (f, size, suffix))
                expect('LoadImageW at %d' % size, shown, background, raw_reader(path, size))
        # Chromium shows the largest entry, the deepest among equals.
        largest = max(entries, key=lambda e: (e.width * e.height, e.bits))
        for size in PAGE_SIZES:
            for background in (255, 0):
                x, y = places[(f, size, background)]
                expect('Chromium at %d CSS px' % size, largest, background, shot_reader(x, y),
                       size)
        print('consumers: %s: %d entries, %d drawings within %d levels of the entries as shown '
              '(largest difference %.1f)' % (name, len(entries), checks, TOLERANCE, worst))
    if wine_skips:
        print('consumers: LoadImageW at 256 only loaded, not compared, for %s: Wine reads a '
              'bitmap entry\'s directory width 0 as 0' % ', '.join(wine_skips))
    for failure in failures[:40]:
        print('consumers: FAIL ' + failure, file=sys.stderr)
    return 1 if failures else 0


def main(argv):
    if len(argv) >= 3 and argv[1] == 'picture':
        picture(argv[2])
        return 0
    if len(argv) >= 4 and argv[1] == 'page':
        page(argv[2], argv[3:])
        return 0
    if len(argv) >= 4 and argv[1] == 'check':
        return check(argv[2], argv[3:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
