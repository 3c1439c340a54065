// Plays Windows metafile records ([MS-WMF] 2.3) onto a Canvas. Parameters
// are 16-bit words, most of them in reverse order (y before x, bottom-right
// before top-left).
#include <vector>

#include "formats/metafile/MetafileCanvas.h"
#include "formats/metafile/MetafileDib.h"
#include "formats/metafile/MetafileRecords.h"
#include "formats/metafile/MetafileRender.h"

namespace metafile {
namespace {

using namespace wmr;

QColor ColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
// A point stored as (y, x) at `at`.
QPointF YX(Bytes r, std::size_t at) { return QPointF(I16(r, at + 2), I16(r, at)); }
// A rectangle stored as (bottom, right, top, left) at `at`.
QRectF BRTL(Bytes r, std::size_t at) {
    return QRectF(QPointF(I16(r, at + 6), I16(r, at + 4)), QPointF(I16(r, at + 2), I16(r, at)));
}

std::vector<QPointF> Points(Bytes r, std::size_t at, std::size_t count) {
    std::vector<QPointF> points;
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) points.push_back(QPointF(I16(r, at + 4 * i), I16(r, at + 4 * i + 2)));
    return points;
}

// Region object ([MS-WMF] 2.2.1.5): scans of (count, top, bottom, count/2
// left-right pairs, count again).
Region ReadRegion(Bytes r) {
    Region region;
    const std::uint16_t scans = U16(r, 16);
    std::size_t at = 28;
    for (std::uint16_t s = 0; s < scans; ++s) {
        const std::uint16_t count = U16(r, at);
        if (!Fits(r, at, 1, 8 + 2 * std::size_t(count))) break;
        const double top = I16(r, at + 2), bottom = I16(r, at + 4);
        for (std::size_t i = 0; i + 1 < count; i += 2)
            region.rects.emplace_back(QPointF(I16(r, at + 6 + 2 * i), top), QPointF(I16(r, at + 8 + 2 * i), bottom));
        at += 8 + 2 * std::size_t(count);
    }
    return region;
}

Font ReadFont(Bytes r) {
    Font f;
    f.height = I16(r, 6);
    f.width = I16(r, 8);
    f.escapement = I16(r, 10);
    f.weight = I16(r, 14);
    if (r.size() >= 20) {
        f.italic = r[16] != 0;
        f.underline = r[17] != 0;
        f.strikeOut = r[18] != 0;
    }
    for (std::size_t i = 24; i < r.size() && i < 24 + 32 && r[i] != 0; ++i) f.face.append(QChar(r[i]));
    return f;
}

QString Narrow(Bytes r, std::size_t at, std::size_t count) {
    QString s;
    for (std::size_t i = 0; i < count; ++i) s.append(QChar(r[at + i]));
    return s;
}

// A packed DIB at `at`, as the blit and brush records carry it.
BitmapSource PackedBitmap(Bytes r, std::size_t at, std::uint32_t usage) {
    const Bytes packed = at < r.size() ? r.subspan(at) : Bytes();
    return BitmapSource{PackedDibExtentOf(packed, usage), [=] { return DecodePackedDib(packed, usage); }};
}

void PlayWmfRecord(Canvas& c, std::uint16_t function, Bytes r) {
    const std::size_t size = r.size();  // whole record, parameters from byte 6
    const std::size_t words = (size - 6) / 2;
    switch (function) {
        case kSaveDC: return c.Dc().SaveDC();
        case kRestoreDC:
            if (words >= 1) c.Dc().RestoreDC(I16(r, 6));
            return;
        case kSetBkMode:
            if (words >= 1) c.Dc().SetBkMode(U16(r, 6));
            return;
        case kSetMapMode:
            if (words >= 1) c.Dc().SetMapMode(U16(r, 6));
            return;
        case kSetRop2:
            if (words >= 1) c.Dc().SetRop2(U16(r, 6));
            return;
        case kSetPolyFillMode:
            if (words >= 1) c.Dc().SetPolyFillMode(U16(r, 6));
            return;
        case kSetStretchBltMode:
            if (words >= 1) c.Dc().SetStretchMode(U16(r, 6));
            return;
        case kSetTextAlign:
            if (words >= 1) c.Dc().SetTextAlign(U16(r, 6));
            return;
        case kSetBkColor:
            if (words >= 2) c.Dc().SetBkColor(ColorRef(U32(r, 6)));
            return;
        case kSetTextColor:
            if (words >= 2) c.Dc().SetTextColor(ColorRef(U32(r, 6)));
            return;
        case kSetWindowOrg:
            if (words >= 2) c.Dc().SetWindowOrg(YX(r, 6));
            return;
        case kSetWindowExt:
            if (words >= 2) c.Dc().SetWindowExt(YX(r, 6));
            return;
        case kSetViewportOrg:
            if (words >= 2) c.Dc().SetViewportOrg(YX(r, 6));
            return;
        case kSetViewportExt:
            if (words >= 2) c.Dc().SetViewportExt(YX(r, 6));
            return;
        case kOffsetWindowOrg:
            if (words >= 2) c.Dc().OffsetWindowOrg(YX(r, 6));
            return;
        case kOffsetViewportOrg:
            if (words >= 2) c.Dc().OffsetViewportOrg(YX(r, 6));
            return;
        case kScaleWindowExt:
        case kScaleViewportExt: {
            if (words < 4) return;
            const double yDen = I16(r, 6), yNum = I16(r, 8), xDen = I16(r, 10), xNum = I16(r, 12);
            if (function == kScaleWindowExt) return c.Dc().ScaleWindowExt(xNum, xDen, yNum, yDen);
            return c.Dc().ScaleViewportExt(xNum, xDen, yNum, yDen);
        }
        case kLineTo:
            if (words >= 2) c.LineTo(YX(r, 6));
            return;
        case kMoveTo:
            if (words >= 2) c.MoveTo(YX(r, 6));
            return;
        case kOffsetClipRgn:
            if (words >= 2) c.OffsetClip(YX(r, 6));
            return;
        case kExcludeClipRect:
            if (words >= 4) c.ExcludeClipRect(BRTL(r, 6));
            return;
        case kIntersectClipRect:
            if (words >= 4) c.IntersectClipRect(BRTL(r, 6));
            return;
        case kSelectObject:
            if (words >= 1) c.Select(U16(r, 6));
            return;
        case kDeleteObject:
            if (words >= 1) c.Objects().Delete(U16(r, 6));
            return;
        case kSelectClipRegion: {
            if (words < 1) return;
            const Object* o = c.Objects().At(U16(r, 6));
            const Region* region = o ? std::get_if<Region>(o) : nullptr;
            return c.SelectClipRegion(region);
        }
        case kCreatePenIndirect: {
            if (words < 5) return;
            Pen pen;
            pen.style = U16(r, 6);
            pen.width = I16(r, 8);
            pen.color = ColorRef(U32(r, 12));
            return c.Objects().StoreInLowestFreeSlot(pen);
        }
        case kCreateBrushIndirect: {
            if (words < 4) return;
            Brush brush;
            const std::uint16_t style = U16(r, 6);
            brush.kind = style == brushstyle::kNull      ? Brush::Kind::Null
                         : style == brushstyle::kHatched ? Brush::Kind::Hatched
                                                         : Brush::Kind::Solid;
            brush.color = ColorRef(U32(r, 8));
            brush.hatch = U16(r, 12);
            return c.Objects().StoreInLowestFreeSlot(brush);
        }
        case kDibCreatePatternBrush: {
            Brush brush;
            brush.kind = Brush::Kind::Pattern;
            brush.color = Qt::black;
            if (words < 2) return c.Objects().StoreInLowestFreeSlot(brush);
            // A BS_PATTERN brush ignores the colour usage word.
            const std::uint32_t usage = U16(r, 6) == brushstyle::kPattern ? kDibRgbColors : U16(r, 8);
            return c.StorePatternBrush(std::nullopt, brush, PackedBitmap(r, 10, usage));
        }
        case kCreatePatternBrush: {  // an old device-dependent bitmap: shown as a gray brush
            Brush brush;
            brush.color = QColor(0x80, 0x80, 0x80);
            return c.Objects().StoreInLowestFreeSlot(brush);
        }
        case kCreateFontIndirect: return c.Objects().StoreInLowestFreeSlot(ReadFont(r));
        case kCreatePalette: return c.Objects().StoreInLowestFreeSlot(Placeholder{});
        case kCreateRegion: return c.Objects().StoreInLowestFreeSlot(ReadRegion(r));
        case kPolygon:
        case kPolyline: {
            if (words < 1) return;
            const std::int16_t count = I16(r, 6);
            if (count < 0 || !Fits(r, 8, std::uint64_t(count), 4)) return;
            const std::vector<QPointF> p = Points(r, 8, std::size_t(count));
            return function == kPolygon ? c.Polygon(p) : c.Polyline(p);
        }
        case kPolyPolygon: {
            if (words < 1) return;
            const std::uint16_t polygons = U16(r, 6);
            if (!Fits(r, 8, polygons, 2)) return;
            std::vector<std::uint32_t> counts(polygons);
            std::uint64_t total = 0;
            for (std::size_t i = 0; i < polygons; ++i) total += counts[i] = U16(r, 8 + 2 * i);
            const std::size_t at = 8 + 2 * std::size_t(polygons);
            if (!Fits(r, at, total, 4)) return;
            return c.PolyPolygon(Points(r, at, std::size_t(total)), counts);
        }
        case kRectangle:
            if (words >= 4) c.Rectangle(BRTL(r, 6));
            return;
        case kEllipse:
            if (words >= 4) c.Ellipse(BRTL(r, 6));
            return;
        case kRoundRect:
            if (words >= 6) c.RoundRect(BRTL(r, 10), QSizeF(I16(r, 8), I16(r, 6)));
            return;
        case kArc:
        case kPie:
        case kChord: {
            if (words < 8) return;
            const ArcKind kind = function == kArc ? ArcKind::Arc : function == kPie ? ArcKind::Pie : ArcKind::Chord;
            return c.Arc(BRTL(r, 14), YX(r, 10), YX(r, 6), kind);
        }
        case kSetPixel:
            if (words >= 4) c.SetPixel(YX(r, 10), ColorRef(U32(r, 6)));
            return;
        case kTextOut: {
            if (words < 1) return;
            const std::int16_t count = I16(r, 6);
            if (count < 0) return;
            const std::size_t padded = (std::size_t(count) + 1) / 2 * 2;
            if (!Fits(r, 8 + padded, 1, 4)) return;
            TextRun run;
            run.text = Narrow(r, 8, std::size_t(count));
            run.reference = YX(r, 8 + padded);
            return c.Text(run);
        }
        case kExtTextOut: {
            if (words < 4) return;
            TextRun run;
            run.reference = YX(r, 6);
            const std::int16_t count = I16(r, 10);
            run.options = U16(r, 12);
            std::size_t at = 14;
            if (run.options & (eto::kOpaque | eto::kClipped)) {
                if (!Fits(r, at, 1, 8)) return;
                run.rect = QRectF(QPointF(I16(r, at), I16(r, at + 2)), QPointF(I16(r, at + 4), I16(r, at + 6)));
                at += 8;
            }
            if (count < 0 || !Fits(r, at, std::size_t(count), 1)) return;
            run.text = Narrow(r, at, std::size_t(count));
            at += (std::size_t(count) + 1) / 2 * 2;
            if (Fits(r, at, std::size_t(count), 2))
                for (std::size_t i = 0; i < std::size_t(count); ++i) run.advances.push_back(I16(r, at + 2 * i));
            return c.Text(run);
        }
        case kPatBlt:
            if (words >= 6) c.PatBlt(QRectF(I16(r, 16), I16(r, 14), I16(r, 12), I16(r, 10)), U32(r, 6));
            return;
        case kBitBlt:
        case kDibBitBlt: {
            if (words < 8) return;
            const std::uint32_t rop = U32(r, 6);
            if (words == 9) {  // no source bitmap: a reserved word, then the destination
                return c.PatBlt(QRectF(I16(r, 22), I16(r, 20), I16(r, 18), I16(r, 16)), rop);
            }
            if (function == kBitBlt) return;  // device-dependent bitmaps are not drawn
            const QRectF dest(I16(r, 20), I16(r, 18), I16(r, 16), I16(r, 14));
            const QRectF source(I16(r, 12), I16(r, 10), dest.width(), dest.height());
            return c.Blit(PackedBitmap(r, 22, kDibRgbColors), dest, source, false, rop);
        }
        case kStretchBlt:
        case kDibStretchBlt: {
            if (words < 10) return;
            const std::uint32_t rop = U32(r, 6);
            if (words == 11) {
                return c.PatBlt(QRectF(I16(r, 26), I16(r, 24), I16(r, 22), I16(r, 20)), rop);
            }
            if (function == kStretchBlt) return;
            const QRectF dest(I16(r, 24), I16(r, 22), I16(r, 20), I16(r, 18));
            const QRectF source(I16(r, 16), I16(r, 14), I16(r, 12), I16(r, 10));
            return c.Blit(PackedBitmap(r, 26, kDibRgbColors), dest, source, false, rop);
        }
        case kStretchDib: {
            if (words < 11) return;
            const QRectF dest(I16(r, 26), I16(r, 24), I16(r, 22), I16(r, 20));
            const QRectF source(I16(r, 18), I16(r, 16), I16(r, 14), I16(r, 12));
            return c.Blit(PackedBitmap(r, 28, U16(r, 10)), dest, source, true, U32(r, 6));
        }
        case kSetDibToDev: {
            if (words < 9) return;
            const QRectF dest(I16(r, 22), I16(r, 20), I16(r, 18), I16(r, 16));
            const QRectF source(I16(r, 14), I16(r, 12), I16(r, 18), I16(r, 16));
            return c.Blit(PackedBitmap(r, 24, U16(r, 6)), dest, source, true, rop3::kSrcCopy);
        }
        case kFillRegion:
        case kFrameRegion:
        case kPaintRegion: {
            if (words < 1) return;
            const Object* o = c.Objects().At(U16(r, 6));
            const Region* region = o ? std::get_if<Region>(o) : nullptr;
            if (!region) return;
            if (function == kPaintRegion) return c.FillRegion(*region, nullptr);
            if (words < 2) return;
            const Object* b = c.Objects().At(U16(r, 8));
            const Brush* brush = b ? std::get_if<Brush>(b) : nullptr;
            if (!brush) return;
            if (function == kFillRegion) return c.FillRegion(*region, brush);
            if (words < 4) return;
            return c.FrameRegion(*region, *brush, QSizeF(I16(r, 12), I16(r, 10)));
        }
        default: return;  // escapes, palettes, flood fills, fonts' extras: nothing we draw
    }
}

}  // namespace

void PlayPlaceable(Canvas& canvas, Bytes bytes, const CheckedMetafile& layout) {
    // The picture's logical space starts out as the bounding box; the
    // metafile's own window records then map theirs onto it.
    canvas.Dc().SetMapMode(mapmode::kAnisotropic);
    const QPointF org(layout.frameLeft, layout.frameTop);
    const QPointF ext(layout.frameRight - layout.frameLeft, layout.frameBottom - layout.frameTop);
    canvas.Dc().SetWindowOrg(org);
    canvas.Dc().SetWindowExt(ext);
    canvas.Dc().SetViewportOrg(org);
    canvas.Dc().SetViewportExt(ext);

    std::size_t pos = layout.recordsBegin;
    const std::size_t end = std::min(layout.recordsEnd, bytes.size());
    while (end > pos && end - pos >= 6 && !canvas.BudgetSpent()) {
        const std::uint64_t size = std::uint64_t(U32(bytes, pos)) * 2;
        const std::uint16_t function = U16(bytes, pos + 4);
        if (size < 6 || size > end - pos || function == kEof) break;
        PlayWmfRecord(canvas, function, bytes.subspan(pos, std::size_t(size)));
        canvas.CountRecord();
        pos += std::size_t(size);
    }
}

}  // namespace metafile
