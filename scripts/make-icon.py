#!/usr/bin/env python3
"""Draws the application icon MAINICON, 32 x 32 in the 16 VGA colours, and
writes it as data/pictoval.xpm: a framed landscape whose right half is shown
in gray levels. The program compiles the XPM in; the desktop entry uses it
as the icon file."""
import math
import pathlib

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

used = sorted({c for row in img for c in row})
lines = ['/* XPM */', 'static const char* const MainIconXpm[] = {', f'"{W} {H} {len(used)} 1",']
lines += [f'"{c} c {PALETTE[c]}",' for c in used]
lines += [f'"{"".join(row)}"' + (',' if i < H - 1 else '') for i, row in enumerate(img)]
lines.append('};')
out = pathlib.Path(__file__).resolve().parent.parent / 'data' / 'pictoval.xpm'
out.write_text('\n'.join(lines) + '\n')
