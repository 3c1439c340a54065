#include "formats/metafile/MetafileDib.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "formats/metafile/MetafileFormat.h"

namespace metafile {
namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0;  // rows, positive
    bool bottomUp = true;
    int bitCount = 0;
    std::uint32_t compression = kRgb;
    std::size_t size = 0;         // header bytes, masks that follow a 40-byte header included
    std::size_t entrySize = 4;    // bytes per colour-table entry
    std::uint64_t entries = 0;    // entries the table occupies
    std::uint32_t masks[3] = {0, 0, 0};
};

bool ReadHeader(std::span<const std::uint8_t> info, std::uint32_t usage, Header& h) {
    const std::uint32_t size = U32(info, 0);
    if (size == 12 && info.size() >= 12) {  // BITMAPCOREHEADER
        h.width = U16(info, 4);
        h.height = U16(info, 6);
        h.bitCount = U16(info, 10);
        h.size = 12;
        h.entrySize = 3;
        if (h.bitCount <= 8) h.entries = std::uint64_t(1) << h.bitCount;
    } else if (size >= 40 && size <= info.size()) {  // BITMAPINFOHEADER and its successors
        h.width = I32(info, 4);
        const std::int64_t height = I32(info, 8);
        h.bottomUp = height > 0;
        h.height = height < 0 ? -height : height;
        h.bitCount = U16(info, 14);
        h.compression = U32(info, 16);
        h.size = size;
        const std::uint32_t used = U32(info, 32);
        if (h.bitCount <= 8)
            h.entries = used != 0 ? used : std::uint64_t(1) << h.bitCount;
        else
            h.entries = used;
        if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
            if (size == 40) h.size += h.compression == kBitFields ? 12 : 16;
            if (h.size > info.size()) return false;
            for (int i = 0; i < 3; ++i) h.masks[i] = U32(info, 40 + 4 * std::size_t(i));
        }
    } else {
        return false;
    }
    if (usage == 1) h.entrySize = 2;
    if (h.width <= 0 || h.height <= 0 || h.width * h.height > kMaxDibPixels) return false;
    switch (h.bitCount) {
        case 1: case 4: case 8: case 24:
            return h.compression == kRgb || (h.compression == kRle8 && h.bitCount == 8 && h.bottomUp) ||
                   (h.compression == kRle4 && h.bitCount == 4 && h.bottomUp);
        case 16: case 32:
            if (h.compression == kRgb) {
                if (h.bitCount == 16) {
                    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
                } else {
                    h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
                }
                return true;
            }
            return h.compression == kBitFields || h.compression == kAlphaBitFields;
        default:
            return false;  // JPEG and PNG payloads are not drawn
    }
}

// One channel of a bit-field pixel, scaled to 0..255.
struct Channel {
    int shift = 0;
    std::uint32_t max = 0;
    explicit Channel(std::uint32_t mask) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        max = mask >> shift;
        // Only a contiguous run of ones makes sense; keep its low part.
        max = (max & (max + 1)) == 0 ? max : (std::uint32_t(1) << std::countr_one(max)) - 1;
    }
    std::uint32_t operator()(std::uint32_t pixel) const {
        if (max == 0) return 0;
        return std::uint32_t((std::uint64_t((pixel >> shift) & max) * 255 + max / 2) / max);
    }
};

std::vector<std::uint32_t> ColourTable(std::span<const std::uint8_t> table, const Header& h, std::uint32_t usage) {
    const std::size_t count = std::size_t(1) << std::min(h.bitCount, 8);
    std::vector<std::uint32_t> colours(count, 0xFF000000u);
    const std::size_t available = std::min<std::uint64_t>(h.entries, table.size() / h.entrySize);
    for (std::size_t i = 0; i < std::min(count, available); ++i) {
        const std::size_t at = i * h.entrySize;
        if (usage == 1) {
            // Palette indexes without the palette: show the index as a gray level.
            const std::uint32_t g = std::min<std::uint32_t>(U16(table, at), 255);
            colours[i] = 0xFF000000u | (g << 16) | (g << 8) | g;
        } else {
            colours[i] = 0xFF000000u | (std::uint32_t(table[at + 2]) << 16) | (std::uint32_t(table[at + 1]) << 8) |
                         table[at];
        }
    }
    return colours;
}

void DecodeRle(std::span<const std::uint8_t> bits, const Header& h, const std::vector<std::uint32_t>& colours,
               QImage& image) {
    const bool four = h.compression == kRle4;
    std::int64_t x = 0, y = 0;  // y counts rows from the bottom
    auto put = [&](std::uint32_t index) {
        if (x < h.width && y < h.height)
            reinterpret_cast<std::uint32_t*>(image.scanLine(int(h.height - 1 - y)))[x] = colours[index & 0xFF];
        ++x;
    };
    std::size_t pos = 0;
    while (bits.size() - pos >= 2) {
        const std::uint8_t count = bits[pos], value = bits[pos + 1];
        pos += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) put(four ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (bits.size() - pos < 2) return;
            x += bits[pos];
            y += bits[pos + 1];
            pos += 2;
        } else {
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            if (bits.size() - pos < bytes) return;
            for (int i = 0; i < value; ++i) {
                const std::uint8_t b = bits[pos + std::size_t(four ? i / 2 : i)];
                put(four ? ((i % 2 == 0) ? b >> 4 : b & 0x0F) : b);
            }
            pos += bytes + (bytes & 1);
        }
        if (y >= h.height) return;
    }
}

}  // namespace

Dib DecodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits, std::uint32_t usage) {
    Dib result;
    Header h;
    if (!ReadHeader(info, usage, h)) return result;
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    const std::uint64_t stride = ((std::uint64_t(h.width) * std::uint64_t(h.bitCount) + 31) / 32) * 4;
    if (!rle && stride * std::uint64_t(h.height) > bits.size()) return result;
    QImage image(int(h.width), int(h.height), QImage::Format_ARGB32);
    if (image.isNull()) return result;
    result.bottomUp = h.bottomUp;

    std::vector<std::uint32_t> colours;
    if (h.bitCount <= 8) colours = ColourTable(info.subspan(std::min(h.size, info.size())), h, usage);

    if (rle) {
        image.fill(0);
        DecodeRle(bits, h, colours, image);
        result.image = std::move(image);
        return result;
    }

    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
    for (std::int64_t row = 0; row < h.height; ++row) {
        const std::uint8_t* src = bits.data() + row * stride;
        auto* dst = reinterpret_cast<std::uint32_t*>(image.scanLine(int(h.bottomUp ? h.height - 1 - row : row)));
        for (std::int64_t x = 0; x < h.width; ++x) {
            std::uint32_t argb = 0xFF000000u;
            switch (h.bitCount) {
                case 1: argb = colours[(src[x / 8] >> (7 - x % 8)) & 1]; break;
                case 4: argb = colours[(src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F]; break;
                case 8: argb = colours[src[x]]; break;
                case 24:
                    argb |= (std::uint32_t(src[3 * x + 2]) << 16) | (std::uint32_t(src[3 * x + 1]) << 8) | src[3 * x];
                    break;
                case 16: {
                    const std::uint32_t p = src[2 * x] | (std::uint32_t(src[2 * x + 1]) << 8);
                    argb |= (red(p) << 16) | (green(p) << 8) | blue(p);
                    break;
                }
                default: {
                    const std::uint32_t p = src[4 * x] | (std::uint32_t(src[4 * x + 1]) << 8) |
                                            (std::uint32_t(src[4 * x + 2]) << 16) | (std::uint32_t(src[4 * x + 3]) << 24);
                    argb |= (red(p) << 16) | (green(p) << 8) | blue(p);
                    break;
                }
            }
            dst[x] = argb;
        }
    }
    result.image = std::move(image);
    return result;
}

Dib DecodePackedDib(std::span<const std::uint8_t> packed, std::uint32_t usage) {
    Header h;
    if (!ReadHeader(packed, usage, h)) return {};
    const std::uint64_t infoSize = h.size + h.entries * h.entrySize;
    if (infoSize > packed.size()) return {};
    return DecodeDib(packed.first(std::size_t(infoSize)), packed.subspan(std::size_t(infoSize)), usage);
}

DibExtent DibExtentOf(std::span<const std::uint8_t> info, std::uint32_t usage) {
    Header h;
    if (!ReadHeader(info, usage, h)) return {};
    return {h.width, h.height};
}

DibExtent PackedDibExtentOf(std::span<const std::uint8_t> packed, std::uint32_t usage) {
    return DibExtentOf(packed, usage);
}

}  // namespace metafile
