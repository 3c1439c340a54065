#include "formats/metafile/MetafileFormat.h"

#include <cstdint>

#include "formats/metafile/MetafileRecords.h"
#include "picture/Exceptions.h"

namespace metafile {
namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic(messages::kMetafileInvalid); }

// A length in some unit turned into pixels at 96 per inch, rounded; a
// positive length is at least one pixel. Refuses pictures beyond kMaxSide.
int PixelsAt96(std::int64_t length, std::int64_t unitsPerInch) {
    if (length <= 0 || unitsPerInch <= 0) Invalid();
    const std::int64_t pixels = (length * 96 + unitsPerInch / 2) / unitsPerInch;
    if (pixels > kMaxSide) Invalid();
    return pixels < 1 ? 1 : int(pixels);
}

// Enhanced metafile: [MS-EMF] 2.3.4.2 EMR_HEADER, then records of
// (type, size) with sizes that are multiples of 4.
CheckedMetafile ReadEnhanced(Bytes d) {
    constexpr std::uint32_t kSignature = 0x464D4520;
    constexpr std::size_t kMinHeader = 88;
    if (d.size() < kMinHeader || U32(d, 0) != emr::kHeader || U32(d, 40) != kSignature) Invalid();
    const std::uint32_t headerSize = U32(d, 4);
    const std::uint32_t nBytes = U32(d, 48);
    if (headerSize < kMinHeader || headerSize % 4 != 0 || headerSize > d.size()) Invalid();
    // nBytes may be smaller than the file (writers leave trailing bytes), but
    // never larger: that is a truncated file.
    if (nBytes < headerSize || nBytes > d.size() || nBytes % 4 != 0) Invalid();

    const std::uint32_t nDescription = U32(d, 60), offDescription = U32(d, 64);
    if (nDescription != 0 &&
        (offDescription < kMinHeader || std::uint64_t(offDescription) + 2ull * nDescription > headerSize))
        Invalid();

    const std::int64_t frameLeft = I32(d, 24), frameTop = I32(d, 28), frameRight = I32(d, 32),
                       frameBottom = I32(d, 36);  // 0.01 mm
    const std::int32_t deviceX = I32(d, 72), deviceY = I32(d, 76), mmX = I32(d, 80), mmY = I32(d, 84);
    if (deviceX <= 0 || deviceY <= 0 || mmX <= 0 || mmY <= 0) Invalid();

    CheckedMetafile checked;
    checked.kind = CheckedMetafile::Kind::Enhanced;
    checked.width = PixelsAt96(frameRight - frameLeft, 2540);
    checked.height = PixelsAt96(frameBottom - frameTop, 2540);
    checked.unitsPerMmX = double(deviceX) / mmX;
    checked.unitsPerMmY = double(deviceY) / mmY;
    checked.frameLeft = double(frameLeft) / 100.0 * checked.unitsPerMmX;
    checked.frameRight = double(frameRight) / 100.0 * checked.unitsPerMmX;
    checked.frameTop = double(frameTop) / 100.0 * checked.unitsPerMmY;
    checked.frameBottom = double(frameBottom) / 100.0 * checked.unitsPerMmY;
    checked.objectSlots = U16(d, 56);
    checked.recordsBegin = headerSize;

    // Every record must lie inside nBytes; the walk ends at EMR_EOF or when
    // the records fill nBytes exactly.
    std::size_t pos = headerSize;
    while (true) {
        if (pos == nBytes) break;
        if (nBytes - pos < 8) Invalid();
        const std::uint32_t type = U32(d, pos), size = U32(d, pos + 4);
        if (size < 8 || size % 4 != 0 || size > nBytes - pos) Invalid();
        pos += size;
        if (type == emr::kEof) break;
    }
    checked.recordsEnd = pos;
    return checked;
}

// Placeable Windows metafile: the 22-byte placeable header ([MS-WMF]
// 2.3.2.3 META_PLACEABLE), then META_HEADER and records of (size in 16-bit
// words, function).
CheckedMetafile ReadPlaceable(Bytes d) {
    constexpr std::uint32_t kKey = 0x9AC6CDD7;
    constexpr std::size_t kPlaceable = 22, kMetaHeader = 18;
    if (d.size() < kPlaceable + kMetaHeader || U32(d, 0) != kKey) Invalid();
    std::uint16_t checksum = 0;
    for (std::size_t i = 0; i < 10; ++i) checksum ^= U16(d, 2 * i);
    if (checksum != U16(d, 20)) Invalid();

    const std::int64_t left = I16(d, 6), top = I16(d, 8), right = I16(d, 10), bottom = I16(d, 12);
    const std::int64_t inch = U16(d, 14);

    const std::size_t h = kPlaceable;
    const std::uint16_t type = U16(d, h), headerWords = U16(d, h + 2), version = U16(d, h + 4);
    const std::uint64_t sizeWords = U32(d, h + 6);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300)) Invalid();
    // Some writers count the placeable header in the size, others do not:
    // either way the metafile cannot be larger than the file.
    if (sizeWords * 2 < kMetaHeader || sizeWords * 2 > d.size()) Invalid();

    CheckedMetafile checked;
    checked.kind = CheckedMetafile::Kind::Placeable;
    checked.width = PixelsAt96(right - left, inch);
    checked.height = PixelsAt96(bottom - top, inch);
    checked.frameLeft = double(left);
    checked.frameTop = double(top);
    checked.frameRight = double(right);
    checked.frameBottom = double(bottom);
    checked.unitsPerMmX = checked.unitsPerMmY = double(inch) / 25.4;
    checked.objectSlots = U16(d, h + 10);
    checked.recordsBegin = kPlaceable + kMetaHeader;

    // Records must lie inside the file up to META_EOF; a file that ends
    // before it is truncated.
    std::size_t pos = checked.recordsBegin;
    while (true) {
        if (d.size() - pos < 6) Invalid();
        const std::uint64_t words = U32(d, pos);
        const std::uint16_t function = U16(d, pos + 4);
        if (words < 3 || words > (d.size() - pos) / 2) Invalid();
        pos += std::size_t(words * 2);
        if (function == wmr::kEof) break;
    }
    checked.recordsEnd = pos;
    return checked;
}

}  // namespace

CheckedMetafile CheckMetafile(Bytes bytes) {
    if (bytes.size() >= 4 && U32(bytes, 0) == 0x9AC6CDD7) return ReadPlaceable(bytes);
    if (bytes.size() >= 4 && U32(bytes, 0) == emr::kHeader) return ReadEnhanced(bytes);
    Invalid();
}

}  // namespace metafile
