/*
 * Turns raw record fields into points, rectangles and bitmap sources for the record handlers.
 * ReadPoints and ReadDibLocation move the caller's cursor on, while ReadRegionData and PartOf use
 * readers of their own and leave it alone. For a bitmap, a handler reads a DibLocation first, then
 * BitmapAt cuts out both parts through PartOf.
 */
#include "formats/metafile/EmfRecords.h"

#include "formats/metafile/MetafileDib.h"

namespace metafile::emf {

std::vector<QPointF> ReadPoints(ByteReader& in, std::uint32_t count, bool wide) {
    std::vector<QPointF> points;
    points.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (wide) {
            points.push_back(ReadPointL(in));
        } else {
            // x is read in its own statement because C++ does not fix the order in which arguments
            // are evaluated.
            const double x = in.ReadI16();
            points.emplace_back(x, in.ReadI16());
        }
    }
    return points;
}

std::vector<QRectF> ReadRegionData(std::span<const std::uint8_t> data) {
    constexpr std::size_t kRgnDataHeader = 32;
    std::vector<QRectF> rects;
    if (data.size() < kRgnDataHeader) return rects;
    ByteReader in(data);
    in.Skip(4);  // dwSize
    in.Skip(4);  // iType
    const std::uint32_t count = in.ReadU32();
    in.Skip(4);   // nRgnSize
    in.Skip(16);  // rclBounds
    if (!in.HasAhead(count, 16)) return rects;
    for (std::uint32_t i = 0; i < count; ++i) rects.push_back(ReadRectL(in));
    return rects;
}

DibLocation ReadDibLocation(ByteReader& in) {
    DibLocation d;
    d.offBmi = in.ReadU32();
    d.cbBmi = in.ReadU32();
    d.offBits = in.ReadU32();
    d.cbBits = in.ReadU32();
    return d;
}

std::span<const std::uint8_t> PartOf(const RecordReader& record, std::uint32_t offset, std::uint32_t size) {
    return ByteReader(record.Bytes()).Span(offset, size);
}

BitmapSource BitmapAt(const RecordReader& record, const DibLocation& where, std::uint32_t usage, bool keepAlpha) {
    const std::span<const std::uint8_t> info = PartOf(record, where.offBmi, where.cbBmi);
    const std::span<const std::uint8_t> bits = PartOf(record, where.offBits, where.cbBits);
    // Decoding waits until the lambda is called; it holds views, not copies, so the record's bytes
    // must still exist then.
    return BitmapSource{DibExtentOf(info, usage), [=] { return DecodeDib(info, bits, usage, keepAlpha); }};
}

}  // namespace metafile::emf
