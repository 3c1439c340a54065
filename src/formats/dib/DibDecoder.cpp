#include "formats/dib/DibDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dib {
namespace {

bool Has(std::uint64_t depths, int bitCount) { return bitCount > 0 && bitCount < 64 && ((depths >> bitCount) & 1); }

bool KnownHeaderSize(std::uint32_t size, const DibRules& rules) {
    if (size == kCoreHeader) return rules.coreHeader;
    if (!rules.documentedHeadersOnly) return size >= kInfoHeader;
    switch (size) {
        case kOs2ShortHeader:
        case kInfoHeader:
        case kV2Header:
        case kV3Header:
        case kOs2Header:
        case kV4Header:
        case kV5Header: return true;
        default: return false;
    }
}

bool DepthAllowed(const DibHeader& h, const DibRules& rules) {
    if (h.core) return Has(rules.coreDepths, h.bitCount);
    switch (h.compression) {
        case kRgb: return Has(rules.uncompressedDepths, h.bitCount);
        case kRle8: return rules.runLength && h.bitCount == 8;
        case kRle4: return rules.runLength && h.bitCount == 4;
        case kBitFields:
        case kAlphaBitFields: return rules.bitFields && (h.bitCount == 16 || h.bitCount == 32);
        default: return false;
    }
}

// A channel mask must be one run of bits inside the pixel, and no two
// channels may share a bit; anything else has no meaning as colour.
bool MasksMeanColour(const ChannelMasks& m, int bitCount) {
    const std::uint32_t pixelBits = bitCount == 32 ? 0xFFFFFFFFu : ((1u << bitCount) - 1);
    std::uint32_t seen = 0;
    for (const std::uint32_t mask : {m.red, m.green, m.blue, m.alpha}) {
        if (mask == 0) continue;
        const std::uint32_t run = mask >> std::countr_zero(mask);
        if ((run & (run + 1)) != 0) return false;  // not contiguous
        if ((mask & ~pixelBits) != 0 || (mask & seen) != 0) return false;
        seen |= mask;
    }
    return true;
}

// The masks of a bit-field DIB: right after a 40-byte header (three, or four
// with BI_ALPHABITFIELDS), else inside the header from byte 40 on, the alpha
// mask from a 56-byte header on. A header of another length between (only
// metafiles take one) has its masks read where they would be, 0 past the end.
DibFault ReadMasks(ByteReader& in, DibHeader& h) {
    if (h.size == kInfoHeader) {
        const int count = h.compression == kAlphaBitFields ? 4 : 3;
        h.masks.red = in.U32(kMasksAt);
        h.masks.green = in.U32(kMasksAt + 4);
        h.masks.blue = in.U32(kMasksAt + 8);
        if (count == 4) h.masks.alpha = in.U32(kMasksAt + 12);
        if (!in.ok()) return DibFault::CutShort;
        h.tableAt = kMasksAt + 4 * std::uint64_t(count);
        return DibFault::None;
    }
    auto optional = [&](std::uint64_t at) { return in.Has(at, 4) ? in.U32(at) : 0; };
    h.masks.red = optional(kMasksAt);
    h.masks.green = optional(kMasksAt + 4);
    h.masks.blue = optional(kMasksAt + 8);
    if (h.size >= kV3Header) h.masks.alpha = optional(kMasksAt + 12);
    return DibFault::None;
}

}  // namespace

std::uint64_t DibHeader::DeclaredEntries() const {
    if (!core && colorsUsed != 0) return colorsUsed;
    return bitCount <= 8 ? std::uint64_t(1) << bitCount : 0;
}

DibFault ReadDibHeader(ByteReader& in, const DibRules& rules, DibHeader& h) {
    h = DibHeader{};
    h.size = in.U32(0);
    if (!in.ok()) return DibFault::CutShort;
    if (!KnownHeaderSize(h.size, rules)) return DibFault::Invalid;
    if (!in.Has(0, h.size)) return DibFault::CutShort;
    h.tableAt = h.size;

    std::int64_t rawHeight = 0;
    std::uint32_t planes = 0;
    if (h.size == kCoreHeader) {
        h.core = true;
        h.entrySize = 3;
        h.width = in.U16(4);
        rawHeight = in.U16(6);
        planes = in.U16(8);
        h.bitCount = in.U16(10);
    } else {
        h.width = in.I32(4);
        rawHeight = in.I32(8);
        planes = in.U16(12);
        h.bitCount = in.U16(14);
        if (h.size >= kInfoHeader) {  // a 16-byte OS/2 header stops here; the rest is taken as 0
            h.compression = in.U32(16);
            h.imageSize = in.U32(20);
            h.xPelsPerMeter = in.I32(24);
            h.yPelsPerMeter = in.I32(28);
            h.colorsUsed = in.U32(32);
            h.colorsImportant = in.U32(36);
        }
        // OS/2 numbers its compressions differently past RLE4 (3 is Huffman
        // 1D, 4 is RLE24); none of those can be read here.
        if (rules.documentedHeadersOnly && h.size == kOs2Header && h.compression > kRle4) return DibFault::Invalid;
    }

    if (rules.planesMustBeOne && planes != 1) return DibFault::Invalid;
    if (!DepthAllowed(h, rules)) return DibFault::Invalid;
    h.height = rules.heightCountsMask ? rawHeight / 2 : rawHeight;
    h.topDown = h.height < 0;
    if (h.topDown) {
        if (!rules.topDownRows) return DibFault::Invalid;
        h.height = -h.height;
    }
    if (h.width <= 0 || h.height <= 0 || h.width > rules.maxSide || h.height > rules.maxSide) return DibFault::Invalid;
    if (h.width * h.height > rules.maxPixels) return DibFault::Invalid;
    // The format has no top-down compressed bitmaps.
    if (h.RunLength() && h.topDown) return DibFault::Invalid;

    if (!h.core && (h.compression == kBitFields || h.compression == kAlphaBitFields)) {
        if (const DibFault f = ReadMasks(in, h); f != DibFault::None) return f;
        if (rules.checkMasks && !MasksMeanColour(h.masks, h.bitCount)) return DibFault::Invalid;
        h.bitFields = true;
    } else if (h.bitCount == 16) {
        h.masks = kMasks555;
    } else if (h.bitCount == 32) {
        h.masks = kMasks888;
    }
    return DibFault::None;
}

Palette PaletteOf(std::span<const std::uint8_t> table, std::uint64_t entries, std::uint64_t entrySize) {
    Palette palette;
    palette.fill(OpaqueArgb(0, 0, 0));
    const std::size_t count = std::size_t(std::min<std::uint64_t>({entries, 256, table.size() / entrySize}));
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = table.data() + i * entrySize;
        palette[i] = OpaqueArgb(e[2], e[1], e[0]);
    }
    return palette;
}

Palette GrayPaletteOfIndices(std::span<const std::uint8_t> table, std::uint64_t entries) {
    Palette palette;
    palette.fill(OpaqueArgb(0, 0, 0));
    const std::size_t count = std::size_t(std::min<std::uint64_t>({entries, 256, table.size() / 2}));
    for (std::size_t i = 0; i < count; ++i) {
        const auto g = std::uint8_t(std::min(table[2 * i] | (table[2 * i + 1] << 8), 255));
        palette[i] = OpaqueArgb(g, g, g);
    }
    return palette;
}

RowDecoder::RowDecoder(const DibHeader& header, const Palette& palette)
    : palette_(palette),
      width_(header.width),
      bitCount_(header.bitCount),
      red_(ChannelShift::Of(header.masks.red)),
      green_(ChannelShift::Of(header.masks.green)),
      blue_(ChannelShift::Of(header.masks.blue)),
      alpha_(ChannelShift::Of(header.masks.alpha)),
      plain888_(header.bitCount == 32 && header.masks.PlainRgb() &&
                (header.masks.alpha == 0 || header.masks.alpha == 0xFF000000u)) {}

void RowDecoder::Decode(const std::uint8_t* row, std::uint32_t* out) const {
    const std::int64_t w = width_;
    switch (bitCount_) {
        case 1:
        case 2:
        case 4:
        case 8: {
            const unsigned bits = unsigned(bitCount_);
            const unsigned perByte = 8 / bits;
            const unsigned mask = (1u << bits) - 1;
            for (std::int64_t x = 0; x < w; ++x) {
                const unsigned shift = bits * (perByte - 1 - unsigned(x % perByte));
                out[x] = palette_[(row[x / perByte] >> shift) & mask];
            }
            return;
        }
        case 24:
            for (std::int64_t x = 0; x < w; ++x, row += 3) out[x] = OpaqueArgb(row[2], row[1], row[0]);
            return;
        default: break;
    }
    const bool sixteen = bitCount_ == 16;
    for (std::int64_t x = 0; x < w; ++x) {
        std::uint32_t p;
        if (sixteen) {
            p = std::uint32_t(row[2 * x]) | (std::uint32_t(row[2 * x + 1]) << 8);
        } else {
            std::memcpy(&p, row + 4 * x, 4);  // the file is little-endian, as this machine is
        }
        if (plain888_) {
            out[x] = alpha_.bits != 0 ? p : (p | 0xFF000000u);
            continue;
        }
        const std::uint32_t a = alpha_.bits != 0 ? alpha_.Expand(p) : 0xFFu;
        out[x] = (a << 24) | (std::uint32_t(red_.Expand(p)) << 16) | (std::uint32_t(green_.Expand(p)) << 8) |
                 blue_.Expand(p);
    }
}

namespace {

// Writes pixels of the run-length target; every place it is given lies
// inside the picture.
class RunWriter {
public:
    explicit RunWriter(const RunLengthTarget& t) : t_(t) {}
    std::uint8_t* At(std::int64_t x, std::int64_t y) const {
        return t_.bottomRow + std::ptrdiff_t(y) * t_.rowStep + std::ptrdiff_t(x) * t_.bytesPerPixel;
    }
    void Put(std::uint8_t*& p, unsigned index) const {
        const std::uint32_t v = (*t_.palette)[index & 0xFF];
        if (t_.bytesPerPixel == 4) {
            std::memcpy(p, &v, 4);
        } else {
            p[0] = std::uint8_t(v);
            p[1] = std::uint8_t(v >> 8);
            p[2] = std::uint8_t(v >> 16);
        }
        p += t_.bytesPerPixel;
    }

private:
    const RunLengthTarget& t_;
};

}  // namespace

DibFault DecodeRunLength(std::span<const std::uint8_t> data, bool fourBits, RunLengthCodes mode,
                         const RunLengthTarget& target) {
    const bool strict = mode == RunLengthCodes::Strict;
    const std::int64_t width = target.width;
    const std::int64_t height = target.height;
    const RunWriter writer(target);
    std::int64_t x = 0;
    std::int64_t y = 0;  // counted from the bottom row
    std::size_t pos = 0;
    // The pixels [x, x + count) of row y that lie inside the picture, or a
    // fault when a strict reader finds the run leaving it.
    auto span = [&](std::int64_t count, std::int64_t& first, std::int64_t& shown) {
        if (strict && (y >= height || count > width - x)) return false;
        first = x;
        shown = y < height ? std::clamp<std::int64_t>(width - x, 0, count) : 0;
        x += count;
        return true;
    };
    auto indexAt = [&](const std::uint8_t* src, std::int64_t i) -> unsigned {
        if (!fourBits) return src[i];
        return (i & 1) ? (src[i / 2] & 15u) : (src[i / 2] >> 4);
    };
    while (data.size() - pos >= 2) {
        const unsigned count = data[pos];
        const unsigned value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            std::int64_t first = 0, shown = 0;
            if (!span(count, first, shown)) return DibFault::Invalid;
            const unsigned pair[2] = {fourBits ? value >> 4 : value, fourBits ? value & 15u : value};
            std::uint8_t* p = shown > 0 ? writer.At(first, y) : nullptr;
            for (std::int64_t i = 0; i < shown; ++i) writer.Put(p, pair[i & 1]);
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1: return DibFault::None;  // end of bitmap
            case 2: {                       // delta
                if (data.size() - pos < 2) return strict ? DibFault::Invalid : DibFault::None;
                const unsigned dx = data[pos];
                const unsigned dy = data[pos + 1];
                pos += 2;
                if (strict && (dx > width - x || dy > height - y)) return DibFault::Invalid;
                x += dx;
                y += dy;
                break;
            }
            default: {  // absolute run of `value` pixels
                const std::size_t bytes = fourBits ? (value + 1) / 2 : value;
                if (data.size() - pos < bytes) return strict ? DibFault::Invalid : DibFault::None;
                std::int64_t first = 0, shown = 0;
                if (!span(value, first, shown)) return DibFault::Invalid;
                const std::uint8_t* src = data.data() + pos;
                std::uint8_t* p = shown > 0 ? writer.At(first, y) : nullptr;
                for (std::int64_t i = 0; i < shown; ++i) writer.Put(p, indexAt(src, i));
                pos += bytes + (bytes & 1);  // the padding byte may be missing at the very end
                pos = std::min(pos, data.size());
                break;
            }
        }
        // Every row is done: what follows is not needed.
        if (y >= height) return DibFault::None;
    }
    // A lone byte at the end is a code cut in half.
    if (strict && pos < data.size()) return DibFault::Invalid;
    return DibFault::None;
}

}  // namespace dib
