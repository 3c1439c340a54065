/*
 * Reads the parts of a record whose length varies, for the record handlers: a run of points, and
 * the bitmap that takes up the rest.
 */
#include "formats/metafile/WmfRecords.h"

#include "formats/metafile/MetafileDib.h"

namespace metafile::wmf {

std::vector<QPointF> ReadPoints(ByteReader& in, std::uint64_t count) {
    std::vector<QPointF> points;
    points.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) points.push_back(ReadXY(in));
    return points;
}

BitmapSource ReadPackedBitmap(ByteReader& in, std::uint32_t usage) {
    const std::span<const std::uint8_t> packed = in.ReadSpan(in.Remaining());
    // The lambda copies the span and not its bytes, so the record's memory must outlive the
    // BitmapSource.
    return BitmapSource{PackedDibExtentOf(packed, usage), [=] { return DecodePackedDib(packed, usage); }};
}

}  // namespace metafile::wmf
