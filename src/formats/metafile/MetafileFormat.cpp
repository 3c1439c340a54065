#include "formats/metafile/MetafileFormat.h"

#include <algorithm>
#include <cstdint>

#include "formats/metafile/MetafileRecords.h"
#include "io/ByteReader.h"
#include "picture/Exceptions.h"

namespace metafile {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

[[noreturn]] void Invalid() { throw EInvalidGraphic(messages::kMetafileInvalid); }

// A length in some unit turned into pixels at 96 per inch, rounded; a
// positive length is at least one pixel. Refuses pictures beyond kMaxSide.
int PixelsAt96(std::int64_t length, std::int64_t unitsPerInch) {
    if (length <= 0 || unitsPerInch <= 0) Invalid();
    const std::int64_t pixels = (length * 96 + unitsPerInch / 2) / unitsPerInch;
    if (pixels > kMaxSide) Invalid();
    return pixels < 1 ? 1 : int(pixels);
}

// The fields of EMR_HEADER ([MS-EMF] 2.3.4.2) that the check needs.
struct EmfHeader {
    std::uint32_t type = 0, size = 0;
    std::int64_t frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;  // 0.01 mm
    std::uint32_t signature = 0, nBytes = 0;
    std::uint16_t nHandles = 0;
    std::uint32_t nDescription = 0, offDescription = 0;
    std::int32_t deviceX = 0, deviceY = 0, millimetersX = 0, millimetersY = 0;
};

// A file too short for the header is refused as it is read.
EmfHeader ReadEmfHeader(Bytes d) {
    ByteReader in(d, &Invalid);
    EmfHeader h;
    h.type = in.ReadU32();
    h.size = in.ReadU32();
    in.Skip(16);  // rclBounds
    h.frameLeft = in.ReadI32();
    h.frameTop = in.ReadI32();
    h.frameRight = in.ReadI32();
    h.frameBottom = in.ReadI32();
    h.signature = in.ReadU32();
    in.Skip(4);  // nVersion
    h.nBytes = in.ReadU32();
    in.Skip(4);  // nRecords
    h.nHandles = in.ReadU16();
    in.Skip(2);  // sReserved
    h.nDescription = in.ReadU32();
    h.offDescription = in.ReadU32();
    in.Skip(4);  // nPalEntries
    h.deviceX = in.ReadI32();
    h.deviceY = in.ReadI32();
    h.millimetersX = in.ReadI32();
    h.millimetersY = in.ReadI32();
    return h;
}

// Every record, of (type, size) with sizes that are multiples of 4, must lie
// inside nBytes; the walk ends at EMR_EOF or when the records fill nBytes
// exactly. Returns where it ended.
std::size_t WalkEnhancedRecords(Bytes d, std::uint32_t headerSize, std::uint32_t nBytes) {
    ByteReader records(d.first(nBytes));
    records.Seek(headerSize);
    while (records.Remaining() != 0) {
        if (records.Remaining() < 8) Invalid();
        const std::uint64_t start = records.Position();
        const std::uint32_t type = records.ReadU32(), size = records.ReadU32();
        if (size < 8 || size % 4 != 0 || size > nBytes - start) Invalid();
        records.Seek(start + size);
        if (type == emr::kEof) break;
    }
    return std::size_t(records.Position());
}

// Enhanced metafile: EMR_HEADER, then the records.
CheckedMetafile ReadEnhanced(Bytes d) {
    constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
    constexpr std::size_t kMinHeader = 88;
    const EmfHeader h = ReadEmfHeader(d);
    if (h.type != emr::kHeader || h.signature != kSignature) Invalid();
    if (h.size < kMinHeader || h.size % 4 != 0 || h.size > d.size()) Invalid();
    // nBytes may be smaller than the file (writers leave trailing bytes), but
    // never larger: that is a truncated file.
    if (h.nBytes < h.size || h.nBytes > d.size() || h.nBytes % 4 != 0) Invalid();
    if (h.nDescription != 0 &&
        (h.offDescription < kMinHeader || std::uint64_t(h.offDescription) + 2ull * h.nDescription > h.size))
        Invalid();
    if (h.deviceX <= 0 || h.deviceY <= 0 || h.millimetersX <= 0 || h.millimetersY <= 0) Invalid();

    CheckedMetafile checked;
    checked.kind = CheckedMetafile::Kind::Enhanced;
    checked.width = PixelsAt96(h.frameRight - h.frameLeft, 2540);
    checked.height = PixelsAt96(h.frameBottom - h.frameTop, 2540);
    checked.unitsPerMmX = double(h.deviceX) / h.millimetersX;
    checked.unitsPerMmY = double(h.deviceY) / h.millimetersY;
    checked.frameLeft = double(h.frameLeft) / 100.0 * checked.unitsPerMmX;
    checked.frameRight = double(h.frameRight) / 100.0 * checked.unitsPerMmX;
    checked.frameTop = double(h.frameTop) / 100.0 * checked.unitsPerMmY;
    checked.frameBottom = double(h.frameBottom) / 100.0 * checked.unitsPerMmY;
    checked.objectSlots = h.nHandles;
    checked.recordsBegin = h.size;
    checked.recordsEnd = WalkEnhancedRecords(d, h.size, h.nBytes);
    return checked;
}

// The fields of the placeable header ([MS-WMF] 2.3.2.3 META_PLACEABLE) and
// of META_HEADER that the check needs.
struct PlaceableHeader {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0, unitsPerInch = 0;
    bool checksumOk = false;
    std::uint16_t type = 0, headerWords = 0, version = 0;
    std::uint64_t sizeWords = 0;
    std::uint16_t objects = 0;
};

// A file too short for the headers is refused as it is read.
PlaceableHeader ReadPlaceableHeader(Bytes d) {
    // The checksum is the exclusive or of the ten words before it.
    ByteReader words(d, &Invalid);
    std::uint16_t checksum = 0;
    for (int i = 0; i < 10; ++i) checksum ^= words.ReadU16();
    ByteReader in(d, &Invalid);
    PlaceableHeader h;
    in.Skip(4);  // key
    in.Skip(2);  // hWmf
    h.left = in.ReadI16();
    h.top = in.ReadI16();
    h.right = in.ReadI16();
    h.bottom = in.ReadI16();
    h.unitsPerInch = in.ReadU16();
    in.Skip(4);  // reserved
    h.checksumOk = in.ReadU16() == checksum;
    h.type = in.ReadU16();
    h.headerWords = in.ReadU16();
    h.version = in.ReadU16();
    h.sizeWords = in.ReadU32();
    h.objects = in.ReadU16();
    in.Skip(4);  // maxRecord
    in.Skip(2);  // numberOfMembers
    return h;
}

// Records of (size in 16-bit words, function) must lie inside the file up
// to META_EOF; a file that ends before it is truncated. Returns where the
// walk ended.
std::size_t WalkWindowsRecords(Bytes d, std::size_t recordsBegin) {
    ByteReader records(d);
    records.Seek(recordsBegin);
    while (true) {
        if (records.Remaining() < 6) Invalid();
        const std::uint64_t start = records.Position();
        const std::uint64_t words = records.ReadU32();
        const std::uint16_t function = records.ReadU16();
        if (words < 3 || words > (d.size() - start) / 2) Invalid();
        records.Seek(start + words * 2);
        if (function == wmr::kEof) break;
    }
    return std::size_t(records.Position());
}

// Placeable Windows metafile: the placeable header, META_HEADER, then the
// records.
CheckedMetafile ReadPlaceable(Bytes d) {
    constexpr std::size_t kPlaceable = 22, kMetaHeader = 18;
    const PlaceableHeader h = ReadPlaceableHeader(d);
    if (!h.checksumOk) Invalid();
    if ((h.type != 1 && h.type != 2) || h.headerWords != 9 || (h.version != 0x0100 && h.version != 0x0300)) Invalid();
    // Some writers count the placeable header in the size, others do not:
    // either way the metafile cannot be larger than the file.
    if (h.sizeWords * 2 < kMetaHeader || h.sizeWords * 2 > d.size()) Invalid();

    CheckedMetafile checked;
    checked.kind = CheckedMetafile::Kind::Placeable;
    checked.width = PixelsAt96(h.right - h.left, h.unitsPerInch);
    checked.height = PixelsAt96(h.bottom - h.top, h.unitsPerInch);
    checked.frameLeft = double(h.left);
    checked.frameTop = double(h.top);
    checked.frameRight = double(h.right);
    checked.frameBottom = double(h.bottom);
    checked.unitsPerMmX = checked.unitsPerMmY = double(h.unitsPerInch) / 25.4;
    checked.objectSlots = h.objects;
    checked.recordsBegin = kPlaceable + kMetaHeader;
    checked.recordsEnd = WalkWindowsRecords(d, checked.recordsBegin);
    return checked;
}

// Refuses a picture whose bands, each walking all the records, would walk
// more than kMaxWalkedBytes.
CheckedMetafile Affordable(const CheckedMetafile& checked) {
    const std::uint64_t rows = std::uint64_t(BandRows(checked.width, checked.height));
    const std::uint64_t bands = (std::uint64_t(checked.height) + rows - 1) / rows;
    if (bands * (checked.recordsEnd - checked.recordsBegin) > kMaxWalkedBytes) Invalid();
    return checked;
}

CheckedMetafile Checked(Bytes bytes) {
    // The first four bytes tell the kind; too few of them read as 0, neither.
    const std::uint32_t first = ByteReader(bytes).ReadU32();
    if (first == kPlaceableKey) return ReadPlaceable(bytes);
    if (first == emr::kHeader) return ReadEnhanced(bytes);
    Invalid();
}

}  // namespace

int BandRows(int width, int height) {
    if (std::int64_t(width) * height <= kMaxWholePixels) return height;
    return std::max(8, int(kBandPixels / width) / 8 * 8);
}

CheckedMetafile CheckMetafile(Bytes bytes) { return Affordable(Checked(bytes)); }

}  // namespace metafile
