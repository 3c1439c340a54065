// Windows metafile records that create, select and delete objects
// ([MS-WMF] 2.3.4). A new object takes the lowest free slot of the table;
// records too short for their object still take one, so that the objects
// after them keep their slots.
#include <algorithm>

#include "formats/metafile/MetafileCharsets.h"
#include "formats/metafile/WmfRecords.h"

namespace metafile::wmf {
namespace {

void SelectObject(Canvas& c, RecordReader& in) { c.Select(in.ReadU16()); }
void DeleteObject(Canvas& c, RecordReader& in) { c.Objects().Delete(in.ReadU16()); }

// LogPenObject: style, width as a PointS whose y is not used, colour.
void CreatePenIndirect(Canvas& c, RecordReader& in) {
    Pen pen;
    pen.style = in.ReadU16();
    pen.width = ReadXY(in).x();
    pen.color = ReadColorRef(in);
    c.Objects().StoreInLowestFreeSlot(pen);
}

// LogBrushObject: style, colour, hatch.
void CreateBrushIndirect(Canvas& c, RecordReader& in) {
    Brush brush;
    brush.kind = BrushKindOf(in.ReadU16());
    brush.color = ReadColorRef(in);
    brush.hatch = in.ReadU16();
    c.Objects().StoreInLowestFreeSlot(brush);
}

// Style and colour usage, then a packed bitmap, the tile.
void DibCreatePatternBrush(Canvas& c, RecordReader& in) {
    Brush brush;
    brush.kind = Brush::Kind::Pattern;
    brush.color = Qt::black;
    if (!in.HasAhead(4)) return c.Objects().StoreInLowestFreeSlot(brush);
    const std::uint16_t style = in.ReadU16(), colorUsage = in.ReadU16();
    // A BS_PATTERN brush ignores the colour usage.
    const std::uint32_t usage = style == brushstyle::kPattern ? kDibRgbColors : colorUsage;
    c.StorePatternBrush(std::nullopt, brush, ReadPackedBitmap(in, usage));
}

// An old device-dependent bitmap: shown as a gray brush.
void CreatePatternBrush(Canvas& c, RecordReader&) {
    Brush brush;
    brush.color = QColor(0x80, 0x80, 0x80);
    c.Objects().StoreInLowestFreeSlot(brush);
}

// Font object ([MS-WMF] 2.2.1.2): the face name is up to 32 8-bit
// characters in the code page of the font's own character set (a Chinese
// font's name is in Chinese), ended by a 0 or by the record. Fields the
// record is too short for are 0.
Font ReadFont(RecordReader& in) {
    constexpr std::uint64_t kFaceChars = 32;
    Font f;
    f.height = in.ReadI16();
    f.width = in.ReadI16();
    f.escapement = in.ReadI16();
    in.Skip(2);  // orientation
    f.weight = in.ReadI16();
    if (in.HasAhead(4)) {
        f.italic = in.ReadU8() != 0;
        f.underline = in.ReadU8() != 0;
        f.strikeOut = in.ReadU8() != 0;
        f.charset = in.ReadU8();
    }
    in.Skip(4);  // output and clip precision, quality, pitch and family
    if (!in.ok()) return f;
    std::span<const std::uint8_t> face = in.ReadSpan(std::min(kFaceChars, in.Remaining()));
    face = face.first(std::size_t(std::find(face.begin(), face.end(), 0) - face.begin()));
    f.face = DecodeNarrow(face, CodePageOfCharset(f.charset)).text;
    return f;
}

void CreateFontIndirect(Canvas& c, RecordReader& in) { c.Objects().StoreInLowestFreeSlot(ReadFont(in)); }

// Palettes are not tracked; the palette only takes its slot.
void CreatePalette(Canvas& c, RecordReader&) { c.Objects().StoreInLowestFreeSlot(Placeholder{}); }

// Region object ([MS-WMF] 2.2.1.5): a header with the number of scans, the
// bounds, then scans of (count, top, bottom, count / 2 left-right pairs,
// count again). Reading stops at the first scan that is not all there.
Region ReadRegion(RecordReader& in) {
    Region region;
    in.Skip(2);  // nextInChain
    in.Skip(2);  // objectType
    in.Skip(4);  // objectCount
    in.Skip(2);  // regionSize
    const std::uint16_t scans = in.ReadU16();
    in.Skip(2);  // maxScan
    in.Skip(8);  // bounds
    if (!in.ok()) return region;
    for (std::uint16_t s = 0; s < scans; ++s) {
        const std::uint64_t start = in.Position();
        const std::uint16_t count = in.ReadU16();
        if (!in.ok() || !in.Has(start, 8 + 2 * std::uint64_t(count))) break;
        const double top = in.ReadI16(), bottom = in.ReadI16();
        for (std::uint16_t i = 0; i + 1 < count; i += 2) {
            const double left = in.ReadI16(), right = in.ReadI16();
            region.rects.emplace_back(QPointF(left, top), QPointF(right, bottom));
        }
        in.Seek(start + 8 + 2 * std::uint64_t(count));
    }
    return region;
}

void CreateRegion(Canvas& c, RecordReader& in) { c.Objects().StoreInLowestFreeSlot(ReadRegion(in)); }

const RecordRow kRows[] = {
    {wmr::kSelectObject, ParamWords(1), SelectObject},
    {wmr::kDeleteObject, ParamWords(1), DeleteObject},
    {wmr::kCreatePenIndirect, ParamWords(5), CreatePenIndirect},
    {wmr::kCreateBrushIndirect, ParamWords(4), CreateBrushIndirect},
    {wmr::kDibCreatePatternBrush, ParamWords(0), DibCreatePatternBrush},
    {wmr::kCreatePatternBrush, ParamWords(0), CreatePatternBrush},
    {wmr::kCreateFontIndirect, ParamWords(0), CreateFontIndirect},
    {wmr::kCreatePalette, ParamWords(0), CreatePalette},
    {wmr::kCreateRegion, ParamWords(0), CreateRegion},
};

}  // namespace

std::span<const RecordRow> ObjectRecords() { return kRows; }

}  // namespace metafile::wmf
