#!/usr/bin/env python3
"""Writes the small scan-script files of this folder (same bytes every run):
progressive, multi-scan and arithmetic-coded files whose scans ask for far
more work than their size suggests, and a neighbour that must keep decoding.
Run from this folder."""
import struct

def seg(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

SOI, EOI = b"\xFF\xD8", b"\xFF\xD9"
ONE_CODE = [1] + [0] * 15  # one Huffman code, "0", of length 1

def dqt(): return seg(0xDB, bytes([0]) + bytes([1] * 64))
def sof(kind, w, h, comps):
    return seg(kind, struct.pack(">BHHB", 8, h, w, len(comps)) + b"".join(bytes([i, hv, 0]) for i, hv in comps))
def dht(tc, symbol): return seg(0xC4, bytes([tc << 4]) + bytes(ONE_CODE) + bytes([symbol]))
def sos(ids, ss, se, ah, al):
    return seg(0xDA, bytes([len(ids)]) + b"".join(bytes([i, 0]) for i in ids) + bytes([ss, se, (ah << 4) | al]))

class Bits:
    """Entropy-coded bits with 0xFF byte stuffing, padded with ones."""
    def __init__(self): self.acc, self.n, self.out = 0, 0, bytearray()
    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1); self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF: self.out.append(0)
                self.acc, self.n = 0, 0
    def done(self):
        if self.n: self.put((1 << (8 - self.n)) - 1, 8 - self.n)
        return bytes(self.out)

def progressive_refine(w, h, scans):
    """Gray: a DC scan, an AC first scan, then `scans` AC refinement scans that
    all refine the same bit, each covering every block with end-of-band runs."""
    blocks = ((w + 7) // 8) * ((h + 7) // 8)
    f = SOI + dqt() + sof(0xC2, w, h, [(1, 0x11)]) + dht(0, 0) + dht(1, 0xE0)  # AC: EOB14
    runs, left = Bits(), blocks
    while left > 0:
        run = min(left, 32767); runs.put(0, 1); runs.put(run - (1 << 14), 14); left -= run
    runs = runs.done()
    dc = Bits()
    for _ in range(blocks): dc.put(0, 1)
    f += sos([1], 0, 0, 0, 1) + dc.done() + sos([1], 1, 63, 0, 1) + runs
    for _ in range(scans): f += sos([1], 1, 63, 1, 0) + runs
    return f + EOI

def progressive_empty(w, h, scans):
    """Gray: a DC scan and `scans` AC scans, none with any data."""
    f = SOI + dqt() + sof(0xC2, w, h, [(1, 0x11)]) + dht(0, 0) + dht(1, 0) + sos([1], 0, 0, 0, 0)
    for _ in range(scans): f += sos([1], 1, 63, 0, 0)
    return f + EOI

def sequential_repeated(w, h, scans):
    """Sequential 4:4:4 colour, one scan per component, the first component's
    scan repeated; no data in any of them."""
    f = SOI + dqt() + sof(0xC0, w, h, [(1, 0x11), (2, 0x11), (3, 0x11)]) + dht(0, 0) + dht(1, 0)
    for i in range(scans): f += sos([1], 0, 63, 0, 0)
    return f + sos([2], 0, 63, 0, 0) + sos([3], 0, 63, 0, 0) + EOI

def arithmetic_sequential(w, h):
    """Gray, arithmetic-coded: a frame and one sequential scan without data.
    The scan is charged for every coefficient of the frame at the arithmetic
    coder's worst, before any data is read."""
    return SOI + dqt() + sof(0xC9, w, h, [(1, 0x11)]) + sos([1], 0, 63, 0, 0) + EOI

FILES = {
    "scans_refine_same_bit_x20_1024x512.jpg": lambda: progressive_refine(1024, 512, 20),
    "scans_refine_same_bit_x3_1024x512.jpg": lambda: progressive_refine(1024, 512, 3),
    "scans_400_empty_1024x512.jpg": lambda: progressive_empty(1024, 512, 400),
    "scans_sequential_repeated_x40_512x512.jpg": lambda: sequential_repeated(512, 512, 40),
    "arith_sequential_gray_8192x8192_no_data.jpg": lambda: arithmetic_sequential(8192, 8192),
}

if __name__ == "__main__":
    for name, make in FILES.items():
        data = make()
        open(name, "wb").write(data)
        print(f"{name}\t{len(data)}")
