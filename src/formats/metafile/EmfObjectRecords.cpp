// Enhanced metafile records that create, select and delete objects
// ([MS-EMF] 2.3.7, 2.3.8).
#include "formats/metafile/EmfRecords.h"

namespace metafile::emf {
namespace {

// Users' dash patterns have at most this many lengths.
constexpr std::uint32_t kMaxDashes = 16;

void SelectObject(Canvas& c, RecordReader& in) {
    const std::uint32_t ihObject = in.ReadU32();
    if (ihObject & stock::kHighBit)
        c.Dc().SelectStock(ihObject);
    else
        c.Select(ihObject);
}

void DeleteObject(Canvas& c, RecordReader& in) { c.Objects().Delete(in.ReadU32()); }

void CreatePen(Canvas& c, RecordReader& in) {
    const std::uint32_t ihPen = in.ReadU32();
    Pen pen;
    pen.style = in.ReadU32();
    pen.width = ReadPointL(in).x();  // a POINTL whose y is not used
    pen.color = ReadColorRef(in);
    c.Objects().Store(ihPen, pen);
}

void ExtCreatePen(Canvas& c, RecordReader& in) {
    const std::uint32_t ihPen = in.ReadU32();
    ReadDibLocation(in);  // the bitmap of a pattern pen, not drawn
    Pen pen;
    pen.style = in.ReadU32();
    const std::uint32_t width = in.ReadU32();
    const std::uint32_t brushStyle = in.ReadU32();
    pen.color = ReadColorRef(in);
    in.Skip(4);  // brush hatch
    const std::uint32_t numStyleEntries = in.ReadU32();
    // Cosmetic pens are one pixel wide whatever the record says.
    pen.width = (pen.style & penstyle::kGeometric) ? double(width) : 0.0;
    if (brushStyle == brushstyle::kNull) pen.style = (pen.style & ~penstyle::kKindMask) | penstyle::kNull;
    if ((pen.style & penstyle::kKindMask) == penstyle::kUserStyle && numStyleEntries <= kMaxDashes &&
        in.HasAhead(numStyleEntries, 4))
        for (std::uint32_t i = 0; i < numStyleEntries; ++i) pen.dashes.push_back(in.ReadU32());
    c.Objects().Store(ihPen, pen);
}

void CreateBrushIndirect(Canvas& c, RecordReader& in) {
    const std::uint32_t ihBrush = in.ReadU32();
    Brush brush;
    brush.kind = BrushKindOf(in.ReadU32());
    brush.color = ReadColorRef(in);
    brush.hatch = int(in.ReadU32() & 0xFF);
    c.Objects().Store(ihBrush, brush);
}

// CreateMonoBrush and CreateDibPatternBrushPt: the tile is a bitmap.
template <Brush::Kind kind>
void CreatePatternBrush(Canvas& c, RecordReader& in) {
    const std::uint32_t ihBrush = in.ReadU32();
    const std::uint32_t usage = in.ReadU32();
    const DibLocation dib = ReadDibLocation(in);
    Brush brush;
    brush.kind = kind;
    brush.color = Qt::black;
    c.StorePatternBrush(ihBrush, brush, BitmapAt(in, dib, usage));
}

// Palettes are not tracked; the palette only takes its slot.
void CreatePalette(Canvas& c, RecordReader& in) { c.Objects().Store(in.ReadU32(), Placeholder{}); }

// LOGFONT ([MS-EMF] 2.2.13): the face name is up to 32 UTF-16 characters,
// ended by a 0 or by the record.
Font ReadLogFont(RecordReader& in) {
    constexpr int kFaceChars = 32;
    Font f;
    f.height = in.ReadI32();
    f.width = in.ReadI32();
    f.escapement = in.ReadI32();
    in.Skip(4);  // orientation
    f.weight = in.ReadI32();
    f.italic = in.ReadU8() != 0;
    f.underline = in.ReadU8() != 0;
    f.strikeOut = in.ReadU8() != 0;
    f.charset = in.ReadU8();
    in.Skip(4);  // output and clip precision, quality, pitch and family
    for (int i = 0; i < kFaceChars && in.HasAhead(2); ++i) {
        const std::uint16_t ch = in.ReadU16();
        if (ch == 0) break;
        f.face.append(QChar(ch));
    }
    return f;
}

void ExtCreateFontIndirectW(Canvas& c, RecordReader& in) {
    const std::uint32_t ihFont = in.ReadU32();
    c.Objects().Store(ihFont, ReadLogFont(in));
}

const RecordRow kRows[] = {
    {emr::kSelectObject, 12, SelectObject},
    {emr::kDeleteObject, 12, DeleteObject},
    {emr::kCreatePen, 28, CreatePen},
    {emr::kExtCreatePen, 52, ExtCreatePen},
    {emr::kCreateBrushIndirect, 24, CreateBrushIndirect},
    {emr::kCreateMonoBrush, 32, CreatePatternBrush<Brush::Kind::Mono>},
    {emr::kCreateDibPatternBrushPt, 32, CreatePatternBrush<Brush::Kind::Pattern>},
    {emr::kCreatePalette, 12, CreatePalette},
    {emr::kExtCreateFontIndirectW, 40, ExtCreateFontIndirectW},
};

}  // namespace

std::span<const RecordRow> ObjectRecords() { return kRows; }

}  // namespace metafile::emf
