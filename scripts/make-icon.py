#!/usr/bin/env python3
"""Draws the application icon MAINICON, 32 x 32 in the 16 VGA colours: a
framed landscape whose right half is shown in gray levels. Writes it three
ways into data/: pictoval.xpm, which the program compiles in; pictoval.png
(32 x 32) and pictoval.svg (the same pixels as squares, for any size), which
are installed into the desktop's icon theme."""
import math
import pathlib
import struct
import zlib

W = H = 32
PALETTE = {
    '.': 'None', 'k': '#000000', 'm': '#800000', 'g': '#008000', 'o': '#808000',
    'n': '#000080', 'p': '#800080', 't': '#008080', 's': '#C0C0C0', 'd': '#808080',
    'r': '#FF0000', 'l': '#00FF00', 'y': '#FFFF00', 'b': '#0000FF', 'f': '#FF00FF',
    'a': '#00FFFF', 'w': '#FFFFFF',
}

img = [['.'] * W for _ in range(H)]


def rect(x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = c


rect(1, 3, 30, 28, 'k')   # frame
rect(2, 4, 29, 27, 's')
rect(4, 6, 27, 25, 'k')
rect(5, 7, 26, 24, 'a')   # sky
for y in range(8, 14):    # sun
    for x in range(7, 14):
        if (x - 10) ** 2 + (y - 10.5) ** 2 <= 9:
            img[y][x] = 'y'
for x in range(5, 27):    # hills and field
    top = int(17 + 3 * math.sin((x - 5) / 3.0))
    for y in range(max(7, top), 25):
        img[y][x] = 'g' if y < 21 else 'o'
gray = {'a': 's', 'y': 'w', 'g': 'd', 'o': 'd', 'b': 'd'}
for y in range(7, 25):    # the right half in gray levels
    for x in range(16, 27):
        img[y][x] = gray.get(img[y][x], img[y][x])
for y in range(7, 25):    # a pen stroke between the halves
    img[y][16] = 'r'

DATA = pathlib.Path(__file__).resolve().parent.parent / 'data'


def write_xpm(path):
    used = sorted({c for row in img for c in row})
    lines = ['/* XPM */', 'static const char* const MainIconXpm[] = {', f'"{W} {H} {len(used)} 1",']
    lines += [f'"{c} c {PALETTE[c]}",' for c in used]
    lines += [f'"{"".join(row)}"' + (',' if i < H - 1 else '') for i, row in enumerate(img)]
    lines.append('};')
    path.write_text('\n'.join(lines) + '\n')


def rgba(c):
    if PALETTE[c] == 'None':
        return bytes(4)
    return bytes.fromhex(PALETTE[c][1:]) + b'\xff'


def write_png(path):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))

    # Each row starts with filter type 0 (none).
    raw = b''.join(b'\0' + b''.join(rgba(c) for c in row) for row in img)
    header = struct.pack('>IIBBBBB', W, H, 8, 6, 0, 0, 0)  # 8-bit RGBA
    path.write_bytes(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) +
                     chunk(b'IEND', b''))


def write_svg(path):
    # One rectangle per run of equal pixels in a row.
    rects = []
    for y, row in enumerate(img):
        x = 0
        while x < W:
            c = row[x]
            end = x
            while end < W and row[end] == c:
                end += 1
            if PALETTE[c] != 'None':
                rects.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" fill="{PALETTE[c]}"/>')
            x = end
    path.write_text(f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}" '
                    'shape-rendering="crispEdges">\n' + '\n'.join(rects) + '\n</svg>\n')


write_xpm(DATA / 'pictoval.xpm')
write_png(DATA / 'pictoval.png')
write_svg(DATA / 'pictoval.svg')
