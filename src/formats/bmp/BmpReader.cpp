#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "formats/bmp/BmpCodec.h"
#include "formats/dib/DibDecoder.h"
#include "io/ByteReader.h"
#include "picture/PictureFiles.h"
#include "picture/Exceptions.h"

// A BMP file is the 14-byte file header (BITMAPFILEHEADER: "BM", the file's
// size, two reserved words, the offset of the pixel rows) and a DIB: its
// header, masks, colour table and, at the offset, its rows. The DIB is read
// by the shared decoder under the rules BMP files have always had.
//
// Every file is untrusted. Headers and tables are read through a ByteReader
// and every offset is checked against the file's size; sizes are computed in
// 64 bits from values bounded first (sides below 65,536, counts below 2^32),
// so no product can wrap. Fields no pixel depends on (the file size, the
// image size of uncompressed rows, the resolution) are not held against a
// file: writers in the wild get them wrong, and the bitmap can be made
// without them.

namespace {

using dib::DibFault;

[[noreturn]] void NotValid() { throw EInvalidGraphic(messages::kBitmapInvalid); }
[[noreturn]] void CutShort() { throw EReadError(messages::kStreamRead); }

void Raise(DibFault fault) {
    if (fault == DibFault::CutShort) CutShort();
    if (fault == DibFault::Invalid) NotValid();
}

// Everything the headers and the colour table fix, checked: what reading
// the pixels needs.
struct BmpPlan {
    DibFormat format;  // with the table, for uncompressed pixels
    int width = 0;
    int height = 0;
    bool rle = false;
    dib::Palette palette{};  // for run-length-compressed pixels
    std::uint64_t pixelOffset = 0;
    std::uint64_t rleBytes = 0;  // the compressed data, from the offset
    std::uint64_t stride = 0;    // bytes per row in the file and in memory
    std::uint64_t rowBytes = 0;  // of those, the bytes that hold pixels
};

// The most an optional colour table of a bitmap deeper than 8 bits keeps:
// nothing draws with it, it is only written back on saving, and no palette
// of a device has more entries.
constexpr std::uint64_t kMaxOptionalEntries = 256;

// Everything the headers of a BMP file say lies in its first bytes: the
// file header, a header of at most 124 bytes, four masks and the 256 table
// entries that are kept. `head` holds at least the first kHeadSize bytes of
// a file of `fileSize` bytes (all of a shorter one).
constexpr std::size_t kHeadSize = 4096;
static_assert(kHeadSize >= kBmpFileHeaderSize + dib::kV5Header + 16 + 4 * kMaxOptionalEntries);

BmpPlan PlanBmp(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
    auto inFile = [&](std::uint64_t offset, std::uint64_t count) {
        return offset <= fileSize && count <= fileSize - offset;
    };
    if (fileSize < kBmpFileHeaderSize || head.size() < kBmpFileHeaderSize) CutShort();
    ByteReader file(head, &CutShort);
    if (file.U16(0) != 0x4D42) NotValid();  // "BM"
    const std::uint32_t pixelOffset = file.U32(10);

    ByteReader info(head.subspan(kBmpFileHeaderSize));
    dib::DibHeader h;
    Raise(dib::ReadDibHeader(info, dib::kBmpFileRules, h));
    // A run-length file cannot hold more compressed data than it has.
    if (h.RunLength() && h.imageSize > fileSize) NotValid();

    BmpPlan plan;
    plan.width = int(h.width);
    plan.height = int(h.height);
    plan.rle = h.RunLength();
    plan.pixelOffset = pixelOffset;
    DibFormat& format = plan.format;
    format.bitCount = h.bitCount;
    format.topDown = h.topDown;
    format.header = h.core ? BmpHeaderKind::Core : BmpHeaderKind::Info;
    format.xPelsPerMeter = h.xPelsPerMeter;
    format.yPelsPerMeter = h.yPelsPerMeter;
    format.importantColors = h.colorsImportant;
    format.masks = h.masks;
    format.bitFields = h.bitFields;

    const std::uint64_t tableStart = kBmpFileHeaderSize + h.tableAt;
    if (pixelOffset < tableStart) NotValid();
    // The colour table. A file that ends inside the length its header
    // declares is cut short. Where the pixel data begins earlier, the table
    // is shorter than its depth allows (OS/2 writers do this: their header
    // has no count).
    const std::uint64_t entrySize = h.entrySize;
    std::uint64_t entries = h.DeclaredEntries();
    const bool explicitCount = !h.core && h.colorsUsed != 0;
    if (explicitCount && !inFile(tableStart, entries * entrySize)) CutShort();
    entries = std::min(entries, (pixelOffset - tableStart) / entrySize);
    if (!inFile(tableStart, entries * entrySize)) CutShort();
    // Only the entries an index can name, or the bounded optional table.
    entries = std::min(entries, h.bitCount <= 8 ? std::uint64_t(1) << h.bitCount : kMaxOptionalEntries);
    const std::span<const std::uint8_t> table = file.Span(tableStart, entries * entrySize);
    format.colorTable.resize(std::size_t(entries));
    for (std::size_t i = 0; i < format.colorTable.size(); ++i) {
        const std::uint8_t* e = table.data() + i * entrySize;
        format.colorTable[i] = RGBColor(e[2], e[1], e[0]);
    }

    if (plan.rle) {
        plan.palette = dib::PaletteOf(table, entries, entrySize);
        format.colorTable.clear();
        // The image-size field bounds the compressed data, where it is given.
        const std::uint64_t rest = pixelOffset < fileSize ? fileSize - pixelOffset : 0;
        plan.rleBytes = h.imageSize != 0 ? std::min<std::uint64_t>(h.imageSize, rest) : rest;
        // No encoder spends more than two bytes a pixel (a run of one), two
        // for each end of line and two for the end: anything past that is not
        // read, so a huge file cannot make us hold it whole.
        const std::uint64_t pixels = std::uint64_t(h.width) * std::uint64_t(h.height);
        plan.rleBytes = std::min(plan.rleBytes, 2 * pixels + 2 * std::uint64_t(h.height) + 2);
        return plan;
    }
    // Every row must be there; only the last row's padding may be missing.
    // Checked before anything is allocated, so a small file cannot make us
    // take the memory of the picture its header claims.
    plan.stride = h.Stride();
    plan.rowBytes = (std::uint64_t(h.width) * std::uint64_t(h.bitCount) + 7) / 8;
    if (!inFile(pixelOffset, plan.stride * std::uint64_t(h.height - 1) + plan.rowBytes)) CutShort();
    return plan;
}

// A run-length bitmap keeps its file, to save it back byte for byte, only
// while that costs no more memory than its own pixels, or than
// kSmallKeptFile for a small picture (writers put other bytes after the
// data). A larger file is not kept, and neither what lies before its pixel
// offset nor what follows its data is read: those bytes make no pixel, and
// an offset gigabytes into a sparse file would cost as much memory. Such a
// bitmap saves as any other.
constexpr std::uint64_t kSmallKeptFile = std::uint64_t(1) << 20;

bool KeepsFile(const BmpPlan& plan, std::uint64_t fileSize) {
    const std::uint64_t pixelBytes = 3 * std::uint64_t(plan.width) * std::uint64_t(plan.height);
    return fileSize <= std::max(pixelBytes, kSmallKeptFile);
}

// The compressed data in `bytes`, which hold the file from byte `start` on.
std::span<const std::uint8_t> CodesIn(std::span<const std::uint8_t> bytes, std::uint64_t start, const BmpPlan& plan) {
    const std::uint64_t at = plan.pixelOffset - start;
    if (plan.pixelOffset < start || at >= bytes.size()) return {};
    return bytes.subspan(std::size_t(at), std::size_t(std::min<std::uint64_t>(plan.rleBytes, bytes.size() - at)));
}

// Run-length-compressed pixels go into the 24-bit display format, black
// where no code draws. `kept`, unless empty, is the whole file, which the
// bitmap saves until its first change.
void DecodeRle(const BmpPlan& plan, std::span<const std::uint8_t> codes, FileBytes kept, TBitmap& out) {
    DibFormat display = DibFormat::Display();
    display.xPelsPerMeter = plan.format.xPelsPerMeter;
    display.yPelsPerMeter = plan.format.yPelsPerMeter;
    TBitmap decoded;
    decoded.Allocate(plan.width, plan.height, std::move(display));
    for (int y = 0; y < plan.height; ++y) std::memset(decoded.ScanLine(y), 0, decoded.Stride());
    dib::RunLengthTarget target;
    target.bottomRow = decoded.ScanLine(plan.height - 1);
    target.rowStep = -std::ptrdiff_t(decoded.Stride());
    target.bytesPerPixel = 3;
    target.width = plan.width;
    target.height = plan.height;
    target.palette = &plan.palette;
    Raise(dib::DecodeRunLength(codes, plan.format.bitCount == 4, dib::RunLengthCodes::Strict, target));
    decoded.KeepOriginalFile(std::move(kept));
    out.TakeOver(std::move(decoded));
}

// `count` bytes of the file from `offset` on; a file that ends first is cut
// short.
FileBytes ReadBytesAt(const FileHandle& file, std::uint64_t offset, std::uint64_t count) {
    if (count > SIZE_MAX) throw EOutOfResources(messages::kNoMemoryForPicture);
    FileBytes bytes = FileBytes::TryAllocate(std::size_t(count));
    if (bytes.size() != count) throw EOutOfResources(messages::kNoMemoryForPicture);
    const std::span<std::uint8_t> piece(bytes.data(), bytes.size());
    if (ReadFileAt(file, offset, {&piece, 1}) < count) CutShort();
    return bytes;
}

// The first bytes of a file (all of a short one).
std::vector<std::uint8_t> ReadHead(const FileHandle& file, std::uint64_t fileSize) {
    std::vector<std::uint8_t> head(std::size_t(std::min<std::uint64_t>(fileSize, kHeadSize)));
    const std::span<std::uint8_t> piece(head);
    head.resize(std::size_t(ReadFileAt(file, 0, {&piece, 1})));
    return head;
}

// Uncompressed rows go from the file straight into the bitmap: reading the
// file whole first would cost a second buffer of the picture's size, and
// filling fresh memory is the dearest part of opening a large picture.
void ReadRowsInPlace(const FileHandle& file, BmpPlan& plan, TBitmap& out) {
    TBitmap loaded;
    loaded.Allocate(plan.width, plan.height, std::move(plan.format));
    const std::uint64_t total = plan.stride * std::uint64_t(plan.height - 1) + plan.rowBytes;
    std::vector<std::span<std::uint8_t>> rows;
    if (loaded.Format().topDown) {
        rows.emplace_back(loaded.ScanLine(0), std::size_t(total));
    } else {
        rows.reserve(std::size_t(plan.height));
        for (int y = plan.height - 1; y >= 0; --y) rows.emplace_back(loaded.ScanLine(y), std::size_t(plan.stride));
        rows.back() = rows.back().first(std::size_t(plan.rowBytes));  // the last row's padding may be missing
    }
    if (ReadFileAt(file, plan.pixelOffset, rows) < total) CutShort();
    out.TakeOver(std::move(loaded));
}

// A run-length file is read whole where the bitmap keeps it, otherwise only
// its compressed data.
void ReadRleFile(const FileHandle& file, std::uint64_t fileSize, const BmpPlan& plan, TBitmap& out) {
    if (KeepsFile(plan, fileSize)) {
        FileBytes whole = ReadBytesAt(file, 0, fileSize);
        const std::span<const std::uint8_t> codes = CodesIn(whole.span(), 0, plan);
        DecodeRle(plan, codes, std::move(whole), out);
        return;
    }
    const std::uint64_t rest = plan.pixelOffset < fileSize ? fileSize - plan.pixelOffset : 0;
    const FileBytes codes = ReadBytesAt(file, plan.pixelOffset, std::min(plan.rleBytes, rest));
    DecodeRle(plan, codes.span(), FileBytes(), out);
}

}  // namespace

void ReadBmp(std::span<const std::uint8_t> file, TBitmap& out) {
    if (file.empty()) {
        out.Allocate(0, 0, DibFormat::Display());
        return;
    }
    BmpPlan plan = PlanBmp(file, file.size());
    if (plan.rle) {
        DecodeRle(plan, CodesIn(file, 0, plan), KeepsFile(plan, file.size()) ? CopyFileBytes(file) : FileBytes(), out);
        return;
    }
    TBitmap loaded;
    loaded.Allocate(plan.width, plan.height, std::move(plan.format));
    for (int i = 0; i < plan.height; ++i) {
        const int y = loaded.Format().topDown ? i : plan.height - 1 - i;
        std::memcpy(loaded.ScanLine(y), file.data() + plan.pixelOffset + std::uint64_t(i) * plan.stride,
                    std::size_t(plan.rowBytes));
    }
    out.TakeOver(std::move(loaded));
}

void ReadBmpFile(const std::string& name, TBitmap& out) {
    std::uint64_t fileSize = 0;
    const FileHandle file = OpenForReading(name, fileSize);
    if (fileSize == 0) {
        out.Allocate(0, 0, DibFormat::Display());
        return;
    }
    BmpPlan plan = PlanBmp(ReadHead(file, fileSize), fileSize);
    if (plan.rle)
        ReadRleFile(file, fileSize, plan, out);
    else
        ReadRowsInPlace(file, plan, out);
}
