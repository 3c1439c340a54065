#!/usr/bin/env python3
"""Writes the icons of this folder whose PNG image carries chunks that cost
far more than its pixels (same bytes every run). Run from this folder."""
import struct
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(w, h, before_idat=b""):
    """8-bit RGBA, every pixel the same."""
    raw = b"".join(b"\x00" + b"\x80\x40\x20\xff" * w for _ in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) + before_idat +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(image):
    """One image; the directory's hints as writers put them."""
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(image), 22) + image


def ztxt(count, inflated=7_990_000):
    """`count` compressed text chunks, each inflating to just under libpng's
    limit for one chunk: libpng inflates and keeps every one it reads."""
    return chunk(b"zTXt", b"Comment\x00\x00" + zlib.compress(b"A" * inflated, 9)) * count


FILES = {
    "png-ztxt-16x8MB.ico": lambda: ico(png(16, 16, ztxt(16))),
}

if __name__ == "__main__":
    for name, make in FILES.items():
        data = make()
        open(name, "wb").write(data)
        print(f"{name}\t{len(data)}")
