#include "ops/GrayBitmap.h"

#include <array>
#include <cstring>
#include <vector>

#include "ops/BitmapLayout.h"
#include "ops/RowKernels.h"

namespace {

// The raw value each raw value becomes when converted to gray, as the
// bitmap stores it (a colour table stores the nearest entry).
std::vector<std::uint32_t> GrayRawTable(const TBitmap& b) {
    const std::size_t n = std::size_t(1) << b.BitCount();
    std::vector<std::uint32_t> table(n);
    for (std::size_t raw = 0; raw < n; ++raw) table[raw] = b.Encode(GrayColor(GrayValue(b.Decode(std::uint32_t(raw)))));
    return table;
}

// The raw value the bitmap stores for each gray level.
std::array<std::uint32_t, 256> StoredGrays(const TBitmap& b) {
    std::array<std::uint32_t, 256> stored;
    for (int g = 0; g < 256; ++g) stored[g] = b.Encode(GrayColor(g));
    return stored;
}

// For pixels of 1, 2 or 4 bits: what a whole byte of pixels becomes when
// each of its pixels goes through `table`.
std::array<std::uint8_t, 256> PackedByteTable(int bits, const std::vector<std::uint32_t>& table) {
    std::array<std::uint8_t, 256> out{};
    const unsigned mask = (1u << bits) - 1;
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned result = 0;
        for (int shift = 0; shift < 8; shift += bits) result |= (table[(byte >> shift) & mask] & mask) << shift;
        out[byte] = std::uint8_t(result);
    }
    return out;
}

void GrayMasked32(TBitmap& b) {
    const ChannelMasks& m = b.Format().masks;
    const ChannelShift r = ChannelShift::Of(m.red), g = ChannelShift::Of(m.green), bl = ChannelShift::Of(m.blue);
    const std::array<std::uint32_t, 256> stored = StoredGrays(b);
    for (int y = 0; y < b.Height(); ++y) {
        std::uint8_t* p = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x, p += 4) {
            std::uint32_t raw;
            std::memcpy(&raw, p, 4);
            raw = stored[DivideBy3(std::uint32_t(r.Expand(raw)) + g.Expand(raw) + bl.Expand(raw))];
            std::memcpy(p, &raw, 4);
        }
    }
}

// A 32-bit bitmap with red, green and blue in bytes 2, 1, 0 stores gray g as
// g * 0x010101 with the alpha bits of the format or-ed in.
bool StoresGrayAsBytes(const TBitmap& b, std::uint32_t& orMask) {
    if (!HasPlainRgb32(b)) return false;
    orMask = b.Encode(GrayColor(0));
    for (std::uint32_t v = 0; v < 256; ++v)
        if (b.Encode(GrayColor(int(v))) != (v * 0x010101u | orMask)) return false;
    return true;
}

void Gray16(TBitmap& b) {
    const int w = b.Width(), h = b.Height();
    if (std::uint64_t(w) * std::uint64_t(h) < 65536) {
        // Fewer pixels than raw values: decoding each pixel is cheaper than
        // a table of them all.
        const std::array<std::uint32_t, 256> stored = StoredGrays(b);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.SetRawPixel(x, y, stored[GrayValue(b.Decode(b.RawPixel(x, y)))]);
        return;
    }
    const std::vector<std::uint32_t> table = GrayRawTable(b);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = b.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 2) {
            const std::uint32_t v = table[std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8)];
            p[0] = std::uint8_t(v);
            p[1] = std::uint8_t(v >> 8);
        }
    }
}

// 8 bits or fewer: whole bytes through a byte table; the pixels of a last
// partial byte one by one, so the padding bits stay as they are.
void GrayIndexed(TBitmap& b) {
    const int w = b.Width(), h = b.Height(), bits = b.BitCount();
    const std::vector<std::uint32_t> table = GrayRawTable(b);
    const std::array<std::uint8_t, 256> bytes = PackedByteTable(bits, table);
    const int perByte = 8 / bits;
    const int whole = w / perByte;
    for (int y = 0; y < h; ++y) {
        LookupBytes(b.ScanLine(y), b.ScanLine(y), std::size_t(whole), bytes.data());
        for (int x = whole * perByte; x < w; ++x) b.SetRawPixel(x, y, table[b.RawPixel(x, y)]);
    }
}

}  // namespace

void GrayWholeBitmap(TBitmap& b) {
    const int w = b.Width(), h = b.Height();
    std::uint32_t orMask = 0;
    switch (b.BitCount()) {
        case 24:
            for (int y = 0; y < h; ++y) Gray24Row(b.ScanLine(y), std::size_t(w));
            break;
        case 32:
            if (StoresGrayAsBytes(b, orMask)) {
                for (int y = 0; y < h; ++y) Gray32Row(b.ScanLine(y), std::size_t(w), orMask);
            } else {
                GrayMasked32(b);
            }
            break;
        case 16: Gray16(b); break;
        default: GrayIndexed(b); break;
    }
}
