#!/usr/bin/env python3
"""Small metafiles of each kind of geometry that once cost the player unbounded work: clip
regions from stars and from curves swinging millions of pixels out, a rotated clip rectangle
under many pixels, filled stars, region fills and frames of crossing bars, a path widened again
and again, text far off the picture and glyphs stacked in one place.

    python3 make-small-hostile.py [OUTDIR]     (default: this folder)

Each file is small enough to be replayed in every build (fuzz_replay_metafile) and to seed the
metafile fuzzer; the same bytes on every run."""
import math
import os
import struct
import sys


def rec(kind, payload=b""):
    payload += b"\0" * (-len(payload) % 4)
    return struct.pack("<II", kind, 8 + len(payload)) + payload


def emf(records, px=256):
    """An enhanced metafile of px x px pixels at 96 dpi whose device units are those pixels."""
    body = b"".join(records) + rec(14, struct.pack("<III", 0, 16, 20))
    frame = round(px * 2540 / 96)
    mm = round(px * 25.4 / 96)
    header = struct.pack("<II4i4iIIIIHHIIIiiii", 1, 88, 0, 0, px, px, 0, 0, frame, frame, 0x464D4520, 0x10000,
                         88 + len(body), len(records) + 2, 16, 0, 0, 0, 0, px, px, mm, mm)
    return header + body


BOUNDS = struct.pack("<4i", 0, 0, 0, 0)


def points32(points): return b"".join(struct.pack("<ii", *p) for p in points)
def points16(points): return b"".join(struct.pack("<hh", *p) for p in points)
def r_select(ih): return rec(37, struct.pack("<I", ih))
def r_brush(ih, color): return rec(39, struct.pack("<IIII", ih, 0, color, 0))
def r_pen(ih, width): return rec(95, struct.pack("<5I6I", ih, 0, 0, 0, 0, 0x10000, width, 0, 0, 0, 0))
def r_beginpath(): return rec(59)
def r_endpath(): return rec(60)
def r_fillpath(): return rec(62, BOUNDS)
def r_widenpath(): return rec(66)
def r_strokepath(): return rec(64, BOUNDS)
def r_selectclippath(mode=5): return rec(67, struct.pack("<I", mode))
def r_setpixel(x, y): return rec(15, struct.pack("<iiI", x, y, 0xFF))
def r_rectangle(l, t, r, b): return rec(43, struct.pack("<4i", l, t, r, b))
def r_intersectclip(l, t, r, b): return rec(30, struct.pack("<4i", l, t, r, b))
def r_worldtransform(*m): return rec(35, struct.pack("<6f", *m))
def r_polygon(points): return rec(3, BOUNDS + struct.pack("<I", len(points)) + points32(points))
def r_polygon16(points): return rec(86, BOUNDS + struct.pack("<I", len(points)) + points16(points))
def r_polyline16(points): return rec(87, BOUNDS + struct.pack("<I", len(points)) + points16(points))
def r_polybezier(points): return rec(2, BOUNDS + struct.pack("<I", len(points)) + points32(points))
def r_setbkmode(m): return rec(18, struct.pack("<I", m))


def r_font(ih, height):
    logfont = struct.pack("<5i8B", height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0)
    return rec(82, struct.pack("<I", ih) + logfont + "DejaVu Sans".encode("utf-16-le").ljust(64, b"\0"))


def r_exttextoutw(x, y, text, dx):
    s = text.encode("utf-16-le")
    off_string = 76
    off_dx = (off_string + len(s) + 3) // 4 * 4
    payload = BOUNDS + struct.pack("<Iff", 1, 0.0, 0.0) + struct.pack("<iiIIII", x, y, len(text), off_string, 0x100,
                                                                       off_dx)
    payload += s + b"\0" * (-len(s) % 4) + struct.pack("<%di" % len(dx), *dx)
    return rec(84, payload)


def r_polytextoutw(x, y, text, strings):
    """`strings` EMRTEXTs naming one string, no advances, after the array."""
    s = text.encode("utf-16-le")
    off_string = 8 + 32 + 40 * strings
    one = struct.pack("<iiIII4iI", x, y, len(text), off_string, 0, 0, 0, 0, 0, 0)
    payload = BOUNDS + struct.pack("<IffI", 1, 0.0, 0.0, strings) + one * strings + s
    return rec(97, payload)


def rgndata(rects):
    data = struct.pack("<IIII4i", 32, 1, len(rects), 16 * len(rects), 0, 0, 0, 0)
    return data + b"".join(struct.pack("<4i", *r) for r in rects)


def r_fillrgn(rects, ih):
    data = rgndata(rects)
    return rec(71, BOUNDS + struct.pack("<II", len(data), ih) + data)


def r_framergn(rects, ih, w, h):
    data = rgndata(rects)
    return rec(72, BOUNDS + struct.pack("<IIii", len(data), ih, w, h) + data)


def r_gradient_rects(n, px):
    verts, meshes = b"", b""
    for i in range(n):
        x, y = (i * 3) % (px - 2), (i * 3 // (px - 2) * 3) % (px - 2)
        verts += struct.pack("<iiHHHH", x, y, (i * 257) & 0xFF00, 0, 0, 0)
        verts += struct.pack("<iiHHHH", x + 2, y + 2, 0, (i * 31) & 0xFF00, 0, 0)
        meshes += struct.pack("<II", 2 * i, 2 * i + 1)
    return rec(118, BOUNDS + struct.pack("<III", 2 * n, n, 0) + verts + meshes)


def star(n, c, radius):
    """A star polygon {n/k}, k = (n-1)/2: every edge nearly a diameter."""
    k = (n - 1) // 2
    return [(round(c + radius * math.cos(2 * math.pi * (j * k % n) / n)),
             round(c + radius * math.sin(2 * math.pi * (j * k % n) / n))) for j in range(n)]


def huge_beziers(curves, c=128, extent=4_000_000):
    pts = [(c, c)]
    for i in range(curves):
        s = 1 if i % 2 else -1
        pts += [(c + s * extent, c - extent), (c - s * extent, c + extent), (c + i % 7, c + i % 5)]
    return pts


def lattice(bars, size):
    gap = size // bars
    return [r for i in range(bars) for r in ((0, i * gap, size, i * gap + 2), (i * gap, 0, i * gap + 2, size))]


def zigzag(n):
    return [(20 + (i * 7) % 200, 20 + (i % 2) * 30) for i in range(n)]


def wmf(records, size=256):
    body = b"".join(records) + struct.pack("<IH", 3, 0)
    words = (18 + len(body)) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, words, 16, max(len(r) for r in records) // 2, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, size, size, 96, 0)
    checksum = 0
    for i in range(10):
        checksum ^= struct.unpack_from("<H", placeable, 2 * i)[0]
    return placeable + struct.pack("<H", checksum) + header + body


def wrec(function, params):
    params += b"\0" * (len(params) % 2)
    return struct.pack("<IH", 3 + len(params) // 2, function) + params


def w_exttextout(x, y, text, dx):
    return wrec(0x0A32, struct.pack("<hhhH", y, x, len(text), 0) + text + b"\0" * (len(text) % 2) +
                struct.pack("<%dh" % len(dx), *dx))


NULL_PEN = 0x80000008
TEXT = "Wg" * 512

SEEDS = {
    "clip-star-21-then-pixel.emf": lambda: emf(
        [r_beginpath(), r_polygon16(star(21, 128, 120)), r_endpath(), r_selectclippath(), r_setpixel(5, 125)]),
    "clip-star-201.emf": lambda: emf(
        [r_beginpath(), r_polygon16(star(201, 128, 120)), r_endpath(), r_selectclippath(),
         r_rectangle(0, 0, 256, 256)]),
    "clip-huge-beziers.emf": lambda: emf(
        [r_beginpath(), r_polybezier(huge_beziers(200)), r_endpath(), r_selectclippath(),
         r_rectangle(0, 0, 256, 256)]),
    "fill-huge-beziers.emf": lambda: emf(
        [r_brush(1, 0x00FF00), r_select(1), r_beginpath(), r_polybezier(huge_beziers(200)), r_endpath(),
         r_fillpath()]),
    "clip-turned-rectangle-then-pixels.emf": lambda: emf(
        [r_worldtransform(0.7071, 0.7071, -0.7071, 0.7071, 128, -50), r_intersectclip(10, 10, 160, 160),
         r_worldtransform(1, 0, 0, 1, 0, 0)] + [r_setpixel(i % 256, i // 256) for i in range(4000)]),
    "fill-star-121.emf": lambda: emf(
        [r_brush(1, 0x00FF00), r_select(1), r_select(NULL_PEN), r_polygon(star(121, 128, 120))]),
    "fill-region-lattice.emf": lambda: emf([r_brush(1, 0x0000FF), r_fillrgn(lattice(40, 256), 1)]),
    "frame-region-lattice.emf": lambda: emf([r_brush(1, 0x0000FF), r_framergn(lattice(40, 256), 1, 2, 1)]),
    "widen-again-and-again.emf": lambda: emf(
        [r_pen(1, 3), r_select(1), r_beginpath(), r_polyline16(zigzag(300)), r_endpath()] + [r_widenpath()] * 300 +
        [r_strokepath()]),
    "text-far-off-the-picture.emf": lambda: emf(
        [r_font(1, -12), r_select(1), r_setbkmode(1), r_polytextoutw(-3_000_000, 100, TEXT, 200)]),
    "glyphs-stacked-in-place.emf": lambda: emf(
        [r_font(1, -1), r_select(1), r_setbkmode(1)] + [r_exttextoutw(0, i, TEXT, [0] * len(TEXT)) for i in range(20)]),
    "gradient-tiny-rectangles.emf": lambda: emf([r_gradient_rects(5000, 256)]),
    "glyphs-stacked-in-place.wmf": lambda: wmf(
        [wrec(0x02FB, struct.pack("<hhhhh8B", -1, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0) + b"DejaVu Sans".ljust(32, b"\0")),
         wrec(0x012D, struct.pack("<H", 0)), wrec(0x0102, struct.pack("<H", 1))] +
        [w_exttextout(0, i, b"Wg" * 512, [0] * 1024) for i in range(20)]),
}

if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    for name, make in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(make())
