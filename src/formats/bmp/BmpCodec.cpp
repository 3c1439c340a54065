#include "formats/bmp/BmpCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "picture/Exceptions.h"
#include "picture/PictureFiles.h"

// The Windows BMP format as Microsoft documents it (BITMAPFILEHEADER,
// BITMAPCOREHEADER, BITMAPINFOHEADER, BITMAPV4HEADER, BITMAPV5HEADER), plus
// the OS/2 2.x header (BITMAPINFOHEADER2) and its 16-byte short form, and the
// Windows CE additions (2 bits per pixel, BI_ALPHABITFIELDS). All numbers are
// little-endian.
//
// Every file is untrusted. All reads of headers and tables go through
// Reader, which checks each offset against the file and the bytes in memory;
// sizes are computed in 64 bits from values bounded first (sides below
// 65,536, counts below 2^32), so no product can wrap.

namespace {

constexpr std::size_t kFileHeaderSize = 14;

// Header sizes we know. Any other size is a file we cannot interpret.
constexpr std::uint32_t kCoreHeader = 12;      // BITMAPCOREHEADER (OS/2 1.x)
constexpr std::uint32_t kOs2ShortHeader = 16;  // BITMAPINFOHEADER2 cut after the bit count
constexpr std::uint32_t kInfoHeader = 40;      // BITMAPINFOHEADER
constexpr std::uint32_t kV2Header = 52;        // + red, green and blue masks
constexpr std::uint32_t kV3Header = 56;        // + alpha mask
constexpr std::uint32_t kOs2Header = 64;       // BITMAPINFOHEADER2
constexpr std::uint32_t kV4Header = 108;       // BITMAPV4HEADER
constexpr std::uint32_t kV5Header = 124;       // BITMAPV5HEADER

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitFields = 3;  // in an OS/2 2.x header: Huffman 1D, which we do not read
constexpr std::uint32_t kBiAlphaBitFields = 6;

// Neither side may reach 65,536 pixels.
constexpr std::int64_t kMaxSide = 65535;
// 180 million pixels is 540 MB in the 24-bit display format (720 MB for a
// 32-bit file): about the largest picture these machines can hold next to
// its file and still work on. It also keeps every size the writer puts into
// the format's 32-bit fields far below 4 GiB. A run-length-compressed file of
// a few bytes may still claim this many pixels, so the limit is what bounds
// the memory a hostile file can make us take.
constexpr std::int64_t kMaxPixels = 180'000'000;
// Pixels a thousand times as tall as they are wide (or the reverse) are no
// picture anyone drew: only a damaged header gives such densities.
constexpr std::int64_t kMaxDensityRatio = 1000;

[[noreturn]] void NotValid() { throw EInvalidGraphic(messages::kBitmapInvalid); }
[[noreturn]] void CutShort() { throw EReadError(messages::kStreamRead); }

// Raised when the headers of a large file, read from its first bytes only,
// reach past those bytes: the file is then read whole instead.
struct NeedWholeFile {};

// Reads little-endian numbers at offsets into a file of `fileSize` bytes of
// which `head`, its beginning, is in memory. Asking for bytes the file does
// not have is a short read.
class Reader {
public:
    Reader(std::span<const std::uint8_t> head, std::uint64_t fileSize) : head_(head), fileSize_(fileSize) {}

    std::uint64_t FileSize() const { return fileSize_; }
    bool InFile(std::uint64_t offset, std::uint64_t count) const {
        return offset <= fileSize_ && count <= fileSize_ - offset;
    }
    void Require(std::uint64_t offset, std::uint64_t count) const {
        if (!InFile(offset, count)) CutShort();
        if (offset > head_.size() || count > head_.size() - offset) throw NeedWholeFile{};
    }
    std::uint16_t U16(std::uint64_t offset) const {
        const std::uint8_t* p = Data(offset, 2);
        return std::uint16_t(p[0] | (p[1] << 8));
    }
    std::uint32_t U32(std::uint64_t offset) const {
        const std::uint8_t* p = Data(offset, 4);
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    }
    std::int32_t I32(std::uint64_t offset) const { return std::bit_cast<std::int32_t>(U32(offset)); }
    const std::uint8_t* Data(std::uint64_t offset, std::uint64_t count) const {
        Require(offset, count);
        return head_.data() + offset;
    }

private:
    std::span<const std::uint8_t> head_;
    std::uint64_t fileSize_;
};

// What the headers say, before any of it is trusted.
struct Header {
    std::uint32_t size = 0;  // of the information header
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows top first
    std::uint32_t planes = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t imageSize = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;
    ChannelMasks masks;  // as given in a 52-byte or longer header
};

bool KnownHeaderSize(std::uint32_t size) {
    switch (size) {
        case kCoreHeader:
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

Header ReadHeader(const Reader& in) {
    Header h;
    h.size = in.U32(kFileHeaderSize);
    if (!KnownHeaderSize(h.size)) NotValid();
    in.Require(kFileHeaderSize, h.size);
    const std::uint64_t at = kFileHeaderSize;
    if (h.size == kCoreHeader) {
        h.width = in.U16(at + 4);
        h.height = in.U16(at + 6);
        h.planes = in.U16(at + 8);
        h.bitCount = in.U16(at + 10);
        return h;
    }
    h.width = in.I32(at + 4);
    h.height = in.I32(at + 8);
    h.planes = in.U16(at + 12);
    h.bitCount = in.U16(at + 14);
    if (h.size == kOs2ShortHeader) return h;  // the rest is taken as 0
    h.compression = in.U32(at + 16);
    h.imageSize = in.U32(at + 20);
    h.xPelsPerMeter = in.I32(at + 24);
    h.yPelsPerMeter = in.I32(at + 28);
    h.colorsUsed = in.U32(at + 32);
    h.colorsImportant = in.U32(at + 36);
    if (h.size == kOs2Header) {
        // OS/2 numbers its compressions differently past RLE4 (3 is Huffman
        // 1D, 4 is RLE24); none of those can be read here.
        if (h.compression > kBiRle4) NotValid();
        return h;
    }
    if (h.size >= kV2Header) {
        h.masks.red = in.U32(at + 40);
        h.masks.green = in.U32(at + 44);
        h.masks.blue = in.U32(at + 48);
    }
    if (h.size >= kV3Header) h.masks.alpha = in.U32(at + 52);
    return h;
}

bool BitCountAllowed(const Header& h) {
    if (h.size == kCoreHeader) {
        return h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 24;
    }
    switch (h.compression) {
        case kBiRgb:
            return h.bitCount == 1 || h.bitCount == 2 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 16 ||
                   h.bitCount == 24 || h.bitCount == 32;
        case kBiRle8: return h.bitCount == 8;
        case kBiRle4: return h.bitCount == 4;
        case kBiBitFields:
        case kBiAlphaBitFields: return h.bitCount == 16 || h.bitCount == 32;
        default: return false;  // JPEG and PNG inside a BMP are for printers only
    }
}

// A channel mask must be one run of bits inside the pixel, and no two
// channels may share a bit; anything else has no meaning as colour.
void CheckMasks(const ChannelMasks& m, std::uint32_t bitCount) {
    const std::uint32_t pixelBits = bitCount == 32 ? 0xFFFFFFFFu : ((1u << bitCount) - 1);
    const std::uint32_t all[] = {m.red, m.green, m.blue, m.alpha};
    std::uint32_t seen = 0;
    for (const std::uint32_t mask : all) {
        if (mask == 0) continue;
        const std::uint32_t run = mask >> std::countr_zero(mask);
        if ((run & (run + 1)) != 0) NotValid();  // not contiguous
        if ((mask & ~pixelBits) != 0 || (mask & seen) != 0) NotValid();
        seen |= mask;
    }
}

bool DensityPlausible(const Header& h) {
    const std::int64_t x = h.xPelsPerMeter;
    const std::int64_t y = h.yPelsPerMeter;
    if (x <= 0 || y <= 0) return true;  // unknown
    return x <= y * kMaxDensityRatio && y <= x * kMaxDensityRatio;
}

// Indexed pixel data must name entries the table has.
void CheckIndices(const TBitmap& bitmap) {
    const std::size_t entries = bitmap.Format().colorTable.size();
    const int bits = bitmap.BitCount();
    if (entries >= (std::size_t(1) << bits)) return;
    const int width = bitmap.Width();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        if (bits == 8) {
            std::uint8_t highest = 0;
            for (int x = 0; x < width; ++x) highest = std::max(highest, row[x]);
            if (highest >= entries) NotValid();
        } else {
            for (int x = 0; x < width; ++x)
                if (bitmap.RawPixel(x, y) >= entries) NotValid();
        }
    }
}

void PutColor(std::uint8_t* p, TColor c) {
    p[0] = BlueOf(c);
    p[1] = GreenOf(c);
    p[2] = RedOf(c);
}

// Run-length-compressed pixels (BI_RLE8, BI_RLE4) into a 24-bit bitmap whose
// pixels are already black. Rows run bottom first. Codes: a run (count > 0,
// value); 0 0 end of line; 0 1 end of bitmap; 0 2 dx dy move right and up;
// 0 n (n >= 3) n literal pixels, padded to an even number of bytes. Pixels
// that no code sets stay black, as in a freshly made bitmap. A code that
// draws outside the picture, moves past it, or is cut off by the end of the
// data makes the file invalid; data that simply stops before the end code
// leaves what was drawn.
void DecodeRle(std::span<const std::uint8_t> data, int bitCount, const std::vector<TColor>& table, TBitmap& out) {
    const std::int64_t width = out.Width();
    const std::int64_t height = out.Height();
    std::int64_t x = 0;
    std::int64_t y = 0;  // counted from the bottom row
    std::size_t pos = 0;
    auto color = [&](unsigned index) {
        if (index >= table.size()) NotValid();
        return table[index];
    };
    auto target = [&](std::int64_t count) {
        if (y >= height || count > width - x) NotValid();
        std::uint8_t* p = out.ScanLine(int(height - 1 - y)) + 3 * x;
        x += count;
        return p;
    };
    while (pos < data.size()) {
        if (data.size() - pos < 2) NotValid();
        const unsigned count = data[pos];
        const unsigned value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            std::uint8_t* p = target(count);
            if (bitCount == 8) {
                const TColor c = color(value);
                for (unsigned i = 0; i < count; ++i, p += 3) PutColor(p, c);
            } else {
                // A run of one leaves the low nibble unused: it need not name an entry.
                const TColor high = color(value >> 4);
                const TColor pair[2] = {high, count > 1 ? color(value & 15) : high};
                for (unsigned i = 0; i < count; ++i, p += 3) PutColor(p, pair[i & 1]);
            }
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                if (++y == height) return;  // every row is done; what follows is not needed
                break;
            case 1: return;  // end of bitmap
            case 2: {        // delta
                if (data.size() - pos < 2) NotValid();
                const unsigned dx = data[pos];
                const unsigned dy = data[pos + 1];
                pos += 2;
                if (dx > width - x || dy > height - y) NotValid();
                x += dx;
                y += dy;
                if (y == height) return;
                break;
            }
            default: {  // absolute run of `value` pixels
                const std::size_t bytes = bitCount == 8 ? value : (value + 1) / 2;
                if (data.size() - pos < bytes) NotValid();
                std::uint8_t* p = target(value);
                const std::uint8_t* src = data.data() + pos;
                for (unsigned i = 0; i < value; ++i, p += 3) {
                    const unsigned index = bitCount == 8 ? src[i] : ((i & 1) ? (src[i / 2] & 15) : (src[i / 2] >> 4));
                    PutColor(p, color(index));
                }
                pos += bytes + (bytes & 1);  // the padding byte may be missing at the very end
                break;
            }
        }
    }
}

void PutU16(std::uint8_t*& p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p += 2;
}

void PutU32(std::uint8_t*& p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
    p += 4;
}

// Everything the headers and the colour table fix, checked.
struct Layout {
    DibFormat format;  // with the table, for uncompressed pixels
    int width = 0;
    int height = 0;
    bool rle = false;
    std::vector<TColor> table;  // for run-length-compressed pixels
    std::uint64_t pixelOffset = 0;
    std::uint64_t stride = 0;    // bytes per row in the file and in memory
    std::uint64_t rowBytes = 0;  // of those, the bytes that hold pixels
};

Layout ReadLayout(const Reader& in) {
    if (in.FileSize() < kFileHeaderSize) CutShort();
    if (in.U16(0) != 0x4D42) NotValid();  // "BM"
    // The size field is not needed to read the file, but a file shorter than
    // its own header says has lost its end.
    if (in.U32(2) > in.FileSize()) CutShort();
    const std::uint32_t pixelOffset = in.U32(10);

    const Header h = ReadHeader(in);
    const bool core = h.size == kCoreHeader;
    if (h.planes != 1) NotValid();
    if (!BitCountAllowed(h)) NotValid();
    const bool topDown = h.height < 0;
    const std::int64_t width = h.width;
    const std::int64_t height = topDown ? -h.height : h.height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) NotValid();
    if (width * height > kMaxPixels) NotValid();
    const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
    if (rle && topDown) NotValid();  // the format has no top-down compressed bitmaps
    if (!DensityPlausible(h)) NotValid();
    if (h.imageSize > in.FileSize()) NotValid();

    Layout l;
    l.width = int(width);
    l.height = int(height);
    l.rle = rle;
    l.pixelOffset = pixelOffset;
    DibFormat& format = l.format;
    format.bitCount = int(h.bitCount);
    format.topDown = topDown;
    format.header = core ? BmpHeaderKind::Core : BmpHeaderKind::Info;
    format.xPelsPerMeter = h.xPelsPerMeter;
    format.yPelsPerMeter = h.yPelsPerMeter;
    format.importantColors = h.colorsImportant;

    // Channel masks: inside a 52-byte or longer header, else right after a
    // 40-byte one (three, or four with BI_ALPHABITFIELDS).
    std::uint64_t tableStart = kFileHeaderSize + std::uint64_t(h.size);
    if (h.compression == kBiBitFields || h.compression == kBiAlphaBitFields) {
        if (h.size == kInfoHeader) {
            const int count = h.compression == kBiAlphaBitFields ? 4 : 3;
            format.masks.red = in.U32(tableStart);
            format.masks.green = in.U32(tableStart + 4);
            format.masks.blue = in.U32(tableStart + 8);
            if (count == 4) format.masks.alpha = in.U32(tableStart + 12);
            tableStart += 4 * std::uint64_t(count);
        } else {
            format.masks = h.masks;
        }
        CheckMasks(format.masks, h.bitCount);
        format.bitFields = true;
    }
    if (pixelOffset < tableStart) NotValid();

    // The colour table. Its length is the header's count of used colours, or
    // every colour the depth can name when that count is 0 or absent. A file
    // that ends inside that length is cut short. Where the pixel data begins
    // earlier, the table is shorter than its depth allows (OS/2 writers do
    // this: their header has no count).
    const std::uint64_t entrySize = core ? 3 : 4;
    const bool explicitCount = !core && h.colorsUsed != 0;
    std::uint64_t entries = explicitCount ? h.colorsUsed : (h.bitCount <= 8 ? (1u << h.bitCount) : 0);
    if (explicitCount && !in.InFile(tableStart, entries * entrySize)) CutShort();
    entries = std::min(entries, (pixelOffset - tableStart) / entrySize);
    const std::uint8_t* entry = in.Data(tableStart, entries * entrySize);
    if (h.bitCount <= 8) entries = std::min<std::uint64_t>(entries, 1u << h.bitCount);
    std::vector<TColor> table(entries);
    for (std::uint64_t i = 0; i < entries; ++i, entry += entrySize) table[i] = RGBColor(entry[2], entry[1], entry[0]);

    if (rle) {
        l.table = std::move(table);
        return l;
    }
    // Every row must be there; only the last row's padding may be missing.
    // Checked before anything is allocated, so a small file cannot make us
    // take the memory of the picture its header claims.
    l.stride = DibStride(width, int(h.bitCount));
    l.rowBytes = (std::uint64_t(width) * h.bitCount + 7) / 8;
    if (!in.InFile(pixelOffset, l.stride * std::uint64_t(height - 1) + l.rowBytes)) CutShort();
    format.colorTable = std::move(table);
    return l;
}

void DecodeRleFile(Layout& l, std::span<const std::uint8_t> file, TBitmap& out) {
    DibFormat display = DibFormat::Display();
    display.xPelsPerMeter = l.format.xPelsPerMeter;
    display.yPelsPerMeter = l.format.yPelsPerMeter;
    TBitmap decoded;
    decoded.Allocate(l.width, l.height, std::move(display));
    for (int y = 0; y < l.height; ++y) std::memset(decoded.ScanLine(y), 0, decoded.Stride());
    const std::span<const std::uint8_t> data =
        l.pixelOffset < file.size() ? file.subspan(std::size_t(l.pixelOffset)) : std::span<const std::uint8_t>();
    DecodeRle(data, l.format.bitCount, l.table, decoded);
    decoded.KeepOriginalFile(std::vector<std::uint8_t>(file.begin(), file.end()));
    out.TakeOver(std::move(decoded));
}

void Finish(TBitmap& loaded, TBitmap& out) {
    if (loaded.BitCount() <= 8) CheckIndices(loaded);
    out.TakeOver(std::move(loaded));
}

// Files larger than this are read in place: headers from their first
// bytes, pixel rows straight into the bitmap. Reading the file whole first
// would cost a second buffer of the picture's size, and filling fresh memory
// is the dearest part of opening a large picture.
constexpr std::size_t kHeadSize = 64 * 1024;


// Fills `pieces` from the file at `offset`; a file that ends first is cut
// short.
void ReadPieces(int fd, std::uint64_t offset, std::vector<iovec>& pieces) {
    std::size_t first = 0;
    while (first < pieces.size()) {
        const int count = int(std::min<std::size_t>(pieces.size() - first, IOV_MAX));
        const ssize_t got = ::preadv(fd, &pieces[first], count, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) CutShort();
        offset += std::uint64_t(got);
        AdvancePieces(pieces, first, std::size_t(got));
    }
}

}  // namespace

void ReadBmp(std::span<const std::uint8_t> file, TBitmap& out) {
    if (file.empty()) {
        out.Allocate(0, 0, DibFormat::Display());
        return;
    }
    Layout l = ReadLayout(Reader(file, file.size()));
    if (l.rle) {
        DecodeRleFile(l, file, out);
        return;
    }
    TBitmap loaded;
    loaded.Allocate(l.width, l.height, std::move(l.format));
    for (int i = 0; i < l.height; ++i) {
        const int y = loaded.Format().topDown ? i : l.height - 1 - i;
        std::memcpy(loaded.ScanLine(y), file.data() + l.pixelOffset + std::uint64_t(i) * l.stride,
                    std::size_t(l.rowBytes));
    }
    Finish(loaded, out);
}

void ReadBmpFile(const std::string& name, TBitmap& out) {
    std::optional<Layout> layout;
    {
        std::uint64_t fileSize = 0;
        const FileHandle file = OpenForReading(name, fileSize);
        if (fileSize > kHeadSize) {
            std::vector<std::uint8_t> head(kHeadSize);
            std::size_t got = 0;
            while (got < head.size()) {
                const ssize_t n = ::pread(file.get(), head.data() + got, head.size() - got, off_t(got));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) CutShort();
                if (n == 0) break;
                got += std::size_t(n);
            }
            head.resize(got);
            try {
                layout = ReadLayout(Reader(head, fileSize));
            } catch (const NeedWholeFile&) {
            }
        }
        if (layout && !layout->rle) {
            Layout& l = *layout;
            TBitmap loaded;
            loaded.Allocate(l.width, l.height, std::move(l.format));
            std::vector<iovec> rows;
            if (loaded.Format().topDown) {
                rows.push_back({loaded.ScanLine(0), std::size_t(l.stride * std::uint64_t(l.height - 1) + l.rowBytes)});
            } else {
                rows.reserve(std::size_t(l.height));
                for (int y = l.height - 1; y >= 0; --y) rows.push_back({loaded.ScanLine(y), std::size_t(l.stride)});
                rows.back().iov_len = std::size_t(l.rowBytes);  // the last row's padding may be missing
            }
            ReadPieces(file.get(), l.pixelOffset, rows);
            Finish(loaded, out);
            return;
        }
    }
    // Small, compressed or unusual files: all of it in memory. Compressed
    // files are kept whole anyway.
    ReadBmp(ReadWholeFile(name).span(), out);
}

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
    const std::uint64_t headerSize = core ? kCoreHeader : kInfoHeader;
    const std::uint64_t entrySize = core ? 3 : 4;
    const std::uint64_t offset = kFileHeaderSize + headerSize + (masks ? 12 : 0) + entries * entrySize;
    const std::size_t stride = bitmap.Stride();
    const std::uint64_t imageSize = std::uint64_t(stride) * height;
    const std::uint64_t fileSize = offset + imageSize;
    if (fileSize > std::numeric_limits<std::uint32_t>::max()) NotValid();  // beyond what the format can say

    std::vector<std::uint8_t> head(static_cast<std::size_t>(offset));
    std::uint8_t* p = head.data();
    *p++ = 'B';
    *p++ = 'M';
    PutU32(p, std::uint32_t(fileSize));
    PutU32(p, 0);  // two reserved words
    PutU32(p, std::uint32_t(offset));
    if (core) {
        PutU32(p, kCoreHeader);
        PutU16(p, width);
        PutU16(p, height);
        PutU16(p, 1);
        PutU16(p, std::uint32_t(bits));
    } else {
        PutU32(p, kInfoHeader);
        PutU32(p, width);
        PutU32(p, f.topDown ? std::uint32_t(-std::int64_t(height)) : height);
        PutU16(p, 1);
        PutU16(p, std::uint32_t(bits));
        PutU32(p, masks ? kBiBitFields : kBiRgb);
        PutU32(p, std::uint32_t(imageSize));
        PutU32(p, std::uint32_t(f.xPelsPerMeter));
        PutU32(p, std::uint32_t(f.yPelsPerMeter));
        PutU32(p, std::uint32_t(entries));
        PutU32(p, f.importantColors <= entries ? f.importantColors : 0);
        if (masks) {
            PutU32(p, f.masks.red);
            PutU32(p, f.masks.green);
            PutU32(p, f.masks.blue);
        }
    }
    for (std::size_t i = 0; i < entries; ++i) {
        const TColor c = f.colorTable[i];
        *p++ = BlueOf(c);
        *p++ = GreenOf(c);
        *p++ = RedOf(c);
        if (!core) *p++ = 0;
    }
    sink.Write(head.data(), head.size());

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
