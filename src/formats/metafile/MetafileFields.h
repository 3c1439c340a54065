#pragma once

#include <cstdint>
#include <span>

#include <QColor>
#include <QString>

#include "formats/metafile/MetafileObjects.h"
#include "formats/metafile/MetafileRecords.h"
#include "io/ByteReader.h"

// Fields both metafile formats store alike, read at a record's cursor.
namespace metafile {

// COLORREF: red, green, blue, a reserved byte.
inline QColor ReadColorRef(ByteReader& in) {
    const std::uint32_t c = in.ReadU32();
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The kind of brush a LogBrush style (BS_*) makes; styles not drawn as
// such paint solid.
inline Brush::Kind BrushKindOf(std::uint32_t style) {
    if (style == brushstyle::kNull) return Brush::Kind::Null;
    if (style == brushstyle::kHatched) return Brush::Kind::Hatched;
    return Brush::Kind::Solid;
}

}  // namespace metafile
