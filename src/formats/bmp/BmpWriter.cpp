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

namespace {

// What the headers say, from the bitmap alone.
struct BmpLayout {
    bool core = false;  // the 12-byte header
    std::size_t entries = 0;
    bool masks = false;
    std::uint64_t offset = 0;  // of the rows: the size of everything before them
    std::uint64_t imageSize = 0;
    std::uint64_t fileSize = 0;
};

BmpLayout LayoutOf(const TBitmap& bitmap) {
    const DibFormat& f = bitmap.Format();
    const int bits = f.bitCount;
    const bool indexed = bits <= 8;
    BmpLayout l;
    // The core header has 16-bit sides, no top-down rows and only these
    // depths; a bitmap that no longer fits it gets the information header.
    l.core = f.header == BmpHeaderKind::Core && !f.topDown && bitmap.Width() <= 0xFFFF && bitmap.Height() <= 0xFFFF &&
             (bits == 1 || bits == 4 || bits == 8 || bits == 24);
    l.entries = f.colorTable.size();
    if (indexed) l.entries = std::min(l.entries, std::size_t(1) << bits);
    if (l.core && !indexed) l.entries = 0;  // a core file has no room for an optional table
    l.masks = !l.core && f.bitFields && (bits == 16 || bits == 32);
    const std::uint64_t headerSize = l.core ? dib::kCoreHeader : dib::kInfoHeader;
    const std::uint64_t entrySize = l.core ? 3 : 4;
    l.offset = kBmpFileHeaderSize + headerSize + (l.masks ? 12 : 0) + l.entries * entrySize;
    l.imageSize = std::uint64_t(bitmap.Stride()) * std::uint64_t(bitmap.Height());
    l.fileSize = l.offset + l.imageSize;
    // Beyond what the format can say.
    if (l.fileSize > std::numeric_limits<std::uint32_t>::max()) throw EInvalidGraphic(messages::kBitmapInvalid);
    return l;
}

// The file header, the bitmap header and the masks.
void PutHeaders(ByteWriter& w, const TBitmap& bitmap, const BmpLayout& l) {
    const DibFormat& f = bitmap.Format();
    const auto width = std::uint32_t(bitmap.Width());
    const auto height = std::uint32_t(bitmap.Height());
    w.U8('B').U8('M').U32(std::uint32_t(l.fileSize)).U32(0).U32(std::uint32_t(l.offset));  // 0: two reserved words
    if (l.core) {
        w.U32(dib::kCoreHeader).U16(width).U16(height).U16(1).U16(unsigned(f.bitCount));
        return;
    }
    w.U32(dib::kInfoHeader).U32(width).U32(f.topDown ? std::uint32_t(-std::int64_t(height)) : height);
    w.U16(1).U16(unsigned(f.bitCount)).U32(l.masks ? dib::kBitFields : dib::kRgb).U32(std::uint32_t(l.imageSize));
    w.I32(f.xPelsPerMeter).I32(f.yPelsPerMeter).U32(std::uint32_t(l.entries));
    w.U32(f.importantColors <= l.entries ? f.importantColors : 0);
    if (l.masks) w.U32(f.masks.red).U32(f.masks.green).U32(f.masks.blue);
}

// Blue, green, red, and a zero byte after the information header.
void PutColorTable(ByteWriter& w, const DibFormat& f, const BmpLayout& l) {
    for (std::size_t i = 0; i < l.entries; ++i) {
        const TColor c = f.colorTable[i];
        w.U8(BlueOf(c)).U8(GreenOf(c)).U8(RedOf(c));
        if (!l.core) w.U8(0);
    }
}

// The rows in the file's order, each `stride` bytes from `rowAt`.
template <class RowAt>
void WriteRows(const TBitmap& bitmap, RowAt rowAt, ByteSink& sink) {
    const DibFormat& f = bitmap.Format();
    const auto height = std::uint32_t(bitmap.Height());
    const std::size_t stride = bitmap.Stride();
    auto fileRow = [&](std::uint32_t i) { return rowAt(f.topDown ? i : height - 1 - i); };
    // Rows go out with zero padding, including the unused low bits of a last
    // partly used byte: whatever memory holds there is not the picture's.
    const std::size_t usedBits = std::size_t(bitmap.Width()) * std::size_t(f.bitCount);
    const std::size_t rowBytes = (usedBits + 7) / 8;
    const unsigned tailBits = unsigned(usedBits % 8);
    if (rowBytes == stride && tailBits == 0) {
        // The rows as they are, straight from the bitmap's memory.
        std::vector<std::span<const std::uint8_t>> rows;
        rows.reserve(height);
        for (std::uint32_t i = 0; i < height; ++i) rows.emplace_back(fileRow(i), stride);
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
        std::memcpy(row, fileRow(i), rowBytes);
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

void WriteRows(const TBitmap& bitmap, ByteSink& sink) {
    if (!bitmap.IsUnallocatedWhite()) {
        WriteRows(
            bitmap, [&](std::uint32_t y) { return bitmap.ScanLine(int(y)); }, sink);
        return;
    }
    // A bitmap that was never drawn on has no pixel memory yet: every row is
    // the same white row.
    TBitmap whiteRow;
    whiteRow.Allocate(bitmap.Width(), 1, bitmap.Format());
    const std::uint32_t raw = bitmap.RawPixel(0, 0);
    for (int x = 0; x < bitmap.Width(); ++x) whiteRow.SetRawPixel(x, 0, raw);
    const std::uint8_t* row = std::as_const(whiteRow).ScanLine(0);
    WriteRows(
        bitmap, [row](std::uint32_t) { return row; }, sink);
}

}  // namespace

void WriteBmp(const TBitmap& bitmap, ByteSink& sink) {
    if (bitmap.Empty()) return;
    if (!bitmap.OriginalFile().empty()) {
        sink.Write(bitmap.OriginalFile());
        return;
    }
    const BmpLayout layout = LayoutOf(bitmap);
    ByteWriter head(std::size_t(layout.offset));
    PutHeaders(head, bitmap, layout);
    PutColorTable(head, bitmap.Format(), layout);
    sink.Write(head.Get().data(), head.Size());
    WriteRows(bitmap, sink);
}
