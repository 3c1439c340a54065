#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "formats/bmp/BmpCodec.h"
#include "formats/dib/DibDecoder.h"
#include "io/ByteWriter.h"
#include "picture/Exceptions.h"

// Writes a bitmap as a BMP file with its own depth, table, masks and row
// order: the 14-byte file header, a 40-byte information header (or the
// 12-byte core header for a bitmap read from such a file), the masks, the
// table and the rows. Every size field is computed from what is written.

void WriteBmp(const TBitmap& bitmap, ByteSink& sink) {
    if (bitmap.Empty()) return;
    if (!bitmap.OriginalFile().empty()) {
        sink.Write(bitmap.OriginalFile());
        return;
    }
    const DibFormat& f = bitmap.Format();
    const int bits = f.bitCount;
    const std::uint32_t width = std::uint32_t(bitmap.Width());
    const std::uint32_t height = std::uint32_t(bitmap.Height());
    const bool indexed = bits <= 8;
    // The core header has 16-bit sides, no top-down rows and only these
    // depths; a bitmap that no longer fits it gets the information header.
    const bool core = f.header == BmpHeaderKind::Core && !f.topDown && width <= 0xFFFF && height <= 0xFFFF &&
                      (bits == 1 || bits == 4 || bits == 8 || bits == 24);
    std::size_t entries = f.colorTable.size();
    if (indexed) entries = std::min(entries, std::size_t(1) << bits);
    if (core && !indexed) entries = 0;  // a core file has no room for an optional table
    const bool masks = !core && f.bitFields && (bits == 16 || bits == 32);
    const std::uint64_t headerSize = core ? dib::kCoreHeader : dib::kInfoHeader;
    const std::uint64_t entrySize = core ? 3 : 4;
    const std::uint64_t offset = kBmpFileHeaderSize + headerSize + (masks ? 12 : 0) + entries * entrySize;
    const std::size_t stride = bitmap.Stride();
    const std::uint64_t imageSize = std::uint64_t(stride) * height;
    const std::uint64_t fileSize = offset + imageSize;
    // Beyond what the format can say.
    if (fileSize > std::numeric_limits<std::uint32_t>::max()) throw EInvalidGraphic(messages::kBitmapInvalid);

    ByteWriter head{std::size_t(offset)};
    head.U8('B').U8('M').U32(std::uint32_t(fileSize)).U32(0).U32(std::uint32_t(offset));  // 0: two reserved words
    if (core) {
        head.U32(dib::kCoreHeader).U16(width).U16(height).U16(1).U16(unsigned(bits));
    } else {
        head.U32(dib::kInfoHeader).U32(width).U32(f.topDown ? std::uint32_t(-std::int64_t(height)) : height);
        head.U16(1).U16(unsigned(bits)).U32(masks ? dib::kBitFields : dib::kRgb).U32(std::uint32_t(imageSize));
        head.I32(f.xPelsPerMeter).I32(f.yPelsPerMeter).U32(std::uint32_t(entries));
        head.U32(f.importantColors <= entries ? f.importantColors : 0);
        if (masks) head.U32(f.masks.red).U32(f.masks.green).U32(f.masks.blue);
    }
    for (std::size_t i = 0; i < entries; ++i) {
        const TColor c = f.colorTable[i];
        head.U8(BlueOf(c)).U8(GreenOf(c)).U8(RedOf(c));
        if (!core) head.U8(0);
    }
    sink.Write(head.Get().data(), head.Size());

    // Rows go out with zero padding, including the unused low bits of a last
    // partly used byte: whatever memory holds there is not the picture's.
    const std::size_t usedBits = std::size_t(width) * std::size_t(bits);
    const std::size_t rowBytes = (usedBits + 7) / 8;
    const unsigned tailBits = unsigned(usedBits % 8);
    const bool clean = rowBytes == stride && tailBits == 0;

    // A bitmap that was never drawn on has no pixel memory yet: every row is
    // the same white row.
    TBitmap whiteRow;
    if (bitmap.IsUnallocatedWhite()) {
        whiteRow.Allocate(int(width), 1, f);
        const std::uint32_t raw = bitmap.RawPixel(0, 0);
        for (int x = 0; x < int(width); ++x) whiteRow.SetRawPixel(x, 0, raw);
    }
    auto rowAt = [&](std::uint32_t y) -> const std::uint8_t* {
        return bitmap.IsUnallocatedWhite() ? std::as_const(whiteRow).ScanLine(0) : bitmap.ScanLine(int(y));
    };

    if (clean) {
        // The rows as they are, straight from the bitmap's memory.
        std::vector<std::span<const std::uint8_t>> rows;
        rows.reserve(height);
        for (std::uint32_t i = 0; i < height; ++i) rows.emplace_back(rowAt(f.topDown ? i : height - 1 - i), stride);
        sink.WritePieces(rows);
        return;
    }
    // Rows with their padding made zero, gathered into chunks large enough
    // to go to the file without another copy.
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, (std::size_t(256) << 10) / stride);
    std::vector<std::uint8_t> chunk(std::min<std::size_t>(rowsPerChunk, height) * stride);
    std::size_t used = 0;
    for (std::uint32_t i = 0; i < height; ++i) {
        std::uint8_t* row = chunk.data() + used;
        std::memcpy(row, rowAt(f.topDown ? i : height - 1 - i), rowBytes);
        if (tailBits != 0) row[rowBytes - 1] &= std::uint8_t(0xFF00u >> tailBits);
        std::memset(row + rowBytes, 0, stride - rowBytes);
        used += stride;
        if (used == chunk.size()) {
            sink.Write(chunk.data(), used);
            used = 0;
        }
    }
    if (used > 0) sink.Write(chunk.data(), used);
}
