#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <QPointF>
#include <QRectF>

#include "formats/metafile/MetafileCanvas.h"
#include "formats/metafile/MetafileFields.h"
#include "formats/metafile/MetafileRecordTable.h"

// What the handlers of Windows metafile records share: the field types of
// the format ([MS-WMF] 2.2), read at the cursor, and the rows of each kind
// of record, which WmfPlayer.cpp puts into one table. Fields are 16-bit
// words, most of them in reverse order: y before x, bottom-right before
// top-left.
namespace metafile::wmf {

// The bytes of a record's header, its size in words and its function,
// before its first field.
inline constexpr std::size_t kHeaderSize = 6;

// The size of a record of `words` 16-bit fields, as a row's minimum.
constexpr std::uint32_t ParamWords(std::uint32_t words) { return kHeaderSize + 2 * words; }

// A point stored as y, x.
inline QPointF ReadYX(ByteReader& in) {
    const double y = in.ReadI16();
    return QPointF(in.ReadI16(), y);
}
// A point stored as x, y (PointS).
inline QPointF ReadXY(ByteReader& in) {
    const double x = in.ReadI16();
    return QPointF(x, in.ReadI16());
}
// A rectangle stored as bottom, right, top, left.
inline QRectF ReadBottomRightTopLeft(ByteReader& in) {
    const QPointF bottomRight = ReadYX(in);
    const QPointF topLeft = ReadYX(in);
    return QRectF(topLeft, bottomRight);
}
// A rectangle stored as left, top, right, bottom (Rect).
inline QRectF ReadLeftTopRightBottom(ByteReader& in) {
    const QPointF topLeft = ReadXY(in);
    return QRectF(topLeft, ReadXY(in));
}

// `count` points stored as x, y; the caller has checked that they are there.
std::vector<QPointF> ReadPoints(ByteReader& in, std::uint64_t count);

// The packed bitmap (header, colour table, rows) that fills the rest of the
// record from the cursor, its colours taken by `usage`.
BitmapSource ReadPackedBitmap(ByteReader& in, std::uint32_t usage);

// The rows of each kind (Wmf<Kind>Records.cpp).
std::span<const RecordRow> StateRecords();
std::span<const RecordRow> ObjectRecords();
std::span<const RecordRow> FigureRecords();
std::span<const RecordRow> BitmapRecords();
std::span<const RecordRow> TextRecords();

}  // namespace metafile::wmf
