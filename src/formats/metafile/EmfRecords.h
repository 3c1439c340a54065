#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include "formats/metafile/MetafileCanvas.h"
#include "formats/metafile/MetafileFields.h"
#include "formats/metafile/MetafileRecordTable.h"

// What the handlers of enhanced metafile records share: the field types of
// the format ([MS-EMF] 2.2), read at the cursor, and the rows of each kind
// of record, which EmfPlayer.cpp puts into one table.
namespace metafile::emf {

// The bytes of a record's header, type and size, before its first field.
inline constexpr std::size_t kHeaderSize = 8;

// POINTL (or SIZEL): x, y as 32-bit integers.
inline QPointF ReadPointL(ByteReader& in) {
    const double x = in.ReadI32();
    return QPointF(x, in.ReadI32());
}
// RECTL: left, top, right, bottom.
inline QRectF ReadRectL(ByteReader& in) {
    const QPointF topLeft = ReadPointL(in);
    return QRectF(topLeft, ReadPointL(in));
}
// XFORM: eM11, eM12, eM21, eM22, eDx, eDy as floats.
inline QTransform ReadXForm(ByteReader& in) {
    float m[6];
    for (float& v : m) v = in.ReadF32();
    return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

// `count` points, POINTL (`wide`) or POINTS (16-bit); the caller has
// checked that they are there.
std::vector<QPointF> ReadPoints(ByteReader& in, std::uint32_t count, bool wide);

// RGNDATA: a header with the rectangle count, then the rectangles. Empty
// when the rectangles it counts are not all there.
std::vector<QRectF> ReadRegionData(std::span<const std::uint8_t> data);

// Where a record keeps an embedded bitmap: the offsets (from the record's
// start) and sizes of its header with colour table, and of its rows.
struct DibLocation {
    std::uint32_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0;
};
DibLocation ReadDibLocation(ByteReader& in);
// The bitmap at `where` in the record, its colours taken by `usage`; with
// `keepAlpha`, a 32-bit one keeps its alpha (see DecodeDib).
BitmapSource BitmapAt(const RecordReader& record, const DibLocation& where, std::uint32_t usage,
                      bool keepAlpha = false);

// The part [offset, offset + size) of a record; empty when it is not all
// inside.
std::span<const std::uint8_t> PartOf(const RecordReader& record, std::uint32_t offset, std::uint32_t size);

// The rows of each kind (Emf<Kind>Records.cpp).
std::span<const RecordRow> StateRecords();
std::span<const RecordRow> ObjectRecords();
std::span<const RecordRow> FigureRecords();
std::span<const RecordRow> BitmapRecords();
std::span<const RecordRow> TextRecords();

}  // namespace metafile::emf
