#include "formats/metafile/MetafileDib.h"

#include <algorithm>
#include <vector>

#include "formats/dib/DibDecoder.h"
#include "io/ByteReader.h"

// Bitmaps in metafile records are read by the shared DIB decoder under the
// rules metafiles have always had: whatever cannot be drawn is skipped (a
// null image), never an error, since the rest of the picture still draws.

namespace metafile {
namespace {

static_assert(kMaxDibPixels == dib::kMetafileMaxPixels);

constexpr std::uint32_t kPaletteIndices = 1;  // DIB_PAL_COLORS

// The header of an embedded bitmap, with where its colour table ends.
bool ReadBitmapHeader(std::span<const std::uint8_t> info, std::uint32_t usage, dib::DibHeader& h,
                      bool keepAlpha = false) {
    ByteReader in(info);
    if (dib::ReadDibHeader(in, dib::kMetafileBitmapRules, h) != dib::DibFault::None) return false;
    if (usage == kPaletteIndices) h.entrySize = 2;
    if (!keepAlpha || h.bitCount != 32 || h.RunLength())
        h.masks.alpha = 0;  // shown opaque
    else if (h.masks.alpha == 0 && h.masks.PlainRgb())
        h.masks.alpha = 0xFF000000u;  // the byte beside the colours
    return true;
}

}  // namespace

Dib DecodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits, std::uint32_t usage,
              bool keepAlpha) {
    Dib result;
    dib::DibHeader h;
    if (!ReadBitmapHeader(info, usage, h, keepAlpha)) return result;
    result.hasAlpha = h.masks.alpha != 0;
    const bool rle = h.RunLength();
    const std::uint64_t stride = h.Stride();
    if (!rle && stride * std::uint64_t(h.height) > bits.size()) return result;
    QImage image(int(h.width), int(h.height), QImage::Format_ARGB32);
    if (image.isNull()) return result;
    result.bottomUp = !h.topDown;

    // A table shorter than it says leaves the missing colours black.
    dib::Palette palette{};
    if (h.bitCount <= 8) {
        const std::span<const std::uint8_t> table = info.subspan(std::min<std::size_t>(h.tableAt, info.size()));
        palette = usage == kPaletteIndices ? dib::GrayPaletteOfIndices(table, h.DeclaredEntries())
                                           : dib::PaletteOf(table, h.DeclaredEntries(), h.entrySize);
    }

    if (rle) {
        image.fill(0);
        dib::RunLengthTarget target;
        target.bottomRow = image.scanLine(int(h.height - 1));
        target.rowStep = -std::ptrdiff_t(image.bytesPerLine());
        target.bytesPerPixel = 4;
        target.width = h.width;
        target.height = h.height;
        target.palette = &palette;
        dib::DecodeRunLength(bits, h.compression == dib::kRle4, dib::RunLengthCodes::Clipped, target);
        result.image = std::move(image);
        return result;
    }

    const dib::RowDecoder decoder(h, palette);
    for (std::int64_t row = 0; row < h.height; ++row) {
        auto* dst = reinterpret_cast<std::uint32_t*>(image.scanLine(int(h.topDown ? row : h.height - 1 - row)));
        decoder.Decode(bits.data() + row * stride, dst);
    }
    result.image = std::move(image);
    return result;
}

Dib DecodePackedDib(std::span<const std::uint8_t> packed, std::uint32_t usage) {
    dib::DibHeader h;
    if (!ReadBitmapHeader(packed, usage, h)) return {};
    const std::uint64_t infoSize = h.tableAt + h.DeclaredEntries() * h.entrySize;
    if (infoSize > packed.size()) return {};
    return DecodeDib(packed.first(std::size_t(infoSize)), packed.subspan(std::size_t(infoSize)), usage);
}

DibExtent DibExtentOf(std::span<const std::uint8_t> info, std::uint32_t usage) {
    dib::DibHeader h;
    if (!ReadBitmapHeader(info, usage, h)) return {};
    return {h.width, h.height};
}

DibExtent PackedDibExtentOf(std::span<const std::uint8_t> packed, std::uint32_t usage) {
    return DibExtentOf(packed, usage);
}

}  // namespace metafile
