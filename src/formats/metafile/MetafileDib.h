#pragma once

#include <cstdint>
#include <span>

#include <QImage>

namespace metafile {

// A device-independent bitmap embedded in a metafile record, decoded to an
// ARGB32 image whose first row is the top one: opaque, unless its alpha was
// asked for and it has one.
struct Dib {
    QImage image;           // null when the bitmap could not be decoded
    bool bottomUp = true;   // rows were stored bottom row first
    bool hasAlpha = false;  // the image holds the bitmap's own alpha bytes
};

// `info` holds the BITMAPINFOHEADER (or BITMAPCOREHEADER) and its colour
// table, `bits` the pixel rows. `usage` is DIB_RGB_COLORS (0) or
// DIB_PAL_COLORS (1); for the latter the table holds palette indexes, which
// we show as gray levels since metafile palettes are not tracked. With
// `keepAlpha`, a 32-bit bitmap keeps its fourth byte (or its alpha mask's
// bits) as alpha, untouched: blends read it as premultiplied.
Dib DecodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits, std::uint32_t usage,
              bool keepAlpha = false);

// The size an embedded bitmap declares, from its header alone, so that the
// player can charge the work of a bitmap before decoding it. Both 0 when the
// header is not one that DecodeDib draws.
struct DibExtent {
    std::int64_t width = 0;
    std::int64_t height = 0;
};
DibExtent DibExtentOf(std::span<const std::uint8_t> info, std::uint32_t usage);
// The same for a packed DIB.
DibExtent PackedDibExtentOf(std::span<const std::uint8_t> packed, std::uint32_t usage);

// A packed DIB, header, colour table and rows in one block, as the Windows
// metafile records carry it.
Dib DecodePackedDib(std::span<const std::uint8_t> packed, std::uint32_t usage);

// Most pixels one embedded bitmap may have (64 MiB decoded): run-length
// compression lets a few bytes describe a large bitmap.
inline constexpr std::int64_t kMaxDibPixels = std::int64_t(1) << 24;

}  // namespace metafile
