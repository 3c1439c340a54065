// Plays enhanced metafile records ([MS-EMF] 2.3) onto a Canvas.
#include <bit>
#include <vector>

#include "formats/metafile/MetafileCanvas.h"
#include "formats/metafile/MetafileDib.h"
#include "formats/metafile/MetafileRecords.h"
#include "formats/metafile/MetafileRender.h"

namespace metafile {
namespace {

// Longest text one record may draw; longer runs are cut.
constexpr std::uint32_t kMaxTextChars = 16384;

using namespace emr;

QColor ColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
QPointF Point(Bytes r, std::size_t at) { return QPointF(I32(r, at), I32(r, at + 4)); }
QRectF Box(Bytes r, std::size_t at) { return QRectF(Point(r, at), Point(r, at + 8)); }
float Float(Bytes r, std::size_t at) { return std::bit_cast<float>(U32(r, at)); }

// The part [offset, offset + size) of a record, or empty when it is not inside.
Bytes Part(Bytes r, std::uint32_t offset, std::uint32_t size) {
    if (!Fits(r, offset, size, 1)) return {};
    return r.subspan(offset, size);
}

std::vector<QPointF> Points(Bytes r, std::size_t at, std::uint32_t count, bool wide) {
    std::vector<QPointF> points;
    points.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        points.push_back(wide ? Point(r, at + 8 * std::size_t(i))
                              : QPointF(I16(r, at + 4 * std::size_t(i)), I16(r, at + 4 * std::size_t(i) + 2)));
    return points;
}

QTransform XForm(Bytes r, std::size_t at) {
    return QTransform(Float(r, at), Float(r, at + 4), Float(r, at + 8), Float(r, at + 12), Float(r, at + 16),
                      Float(r, at + 20));
}

// RGNDATA: a 32-byte header with the rectangle count, then the rectangles.
std::vector<QRectF> RegionRects(Bytes data) {
    std::vector<QRectF> rects;
    if (data.size() < 32) return rects;
    const std::uint32_t count = U32(data, 8);
    if (!Fits(data, 32, count, 16)) return rects;
    for (std::uint32_t i = 0; i < count; ++i) rects.push_back(Box(data, 32 + 16 * std::size_t(i)));
    return rects;
}

Font ReadFont(Bytes r, std::size_t at) {
    Font f;
    f.height = I32(r, at);
    f.width = I32(r, at + 4);
    f.escapement = I32(r, at + 8);
    f.weight = I32(r, at + 16);
    if (Fits(r, at + 20, 1, 4)) {
        f.italic = r[at + 20] != 0;
        f.underline = r[at + 21] != 0;
        f.strikeOut = r[at + 22] != 0;
    }
    for (std::size_t i = 0; i < 32 && Fits(r, at + 28 + 2 * i, 1, 2); ++i) {
        const std::uint16_t c = U16(r, at + 28 + 2 * i);
        if (c == 0) break;
        f.face.append(QChar(c));
    }
    return f;
}

// EMRTEXT at `at`: reference point, string, options, optional rectangle and
// character advances; the offsets count from the record's start.
bool ReadText(Bytes r, std::size_t at, bool wide, TextRun& run) {
    if (!Fits(r, at, 1, 20)) return false;
    run.reference = Point(r, at);
    std::uint32_t n = U32(r, at + 8);
    const std::uint32_t offString = U32(r, at + 12);
    run.options = U32(r, at + 16);
    std::size_t next = at + 20;
    if (!(run.options & eto::kNoRect)) {
        if (!Fits(r, next, 1, 16)) return false;
        run.rect = Box(r, next);
        next += 16;
    }
    const std::uint32_t offDx = Fits(r, next, 1, 4) ? U32(r, next) : 0;
    if (!Fits(r, offString, n, wide ? 2 : 1)) return false;
    n = std::min(n, kMaxTextChars);
    for (std::uint32_t i = 0; i < n; ++i)
        run.text.append(wide ? QChar(U16(r, offString + 2 * std::size_t(i))) : QChar(r[offString + i]));
    const std::size_t step = (run.options & eto::kPdy) ? 8 : 4;
    if (offDx != 0 && Fits(r, offDx, n, step))
        for (std::uint32_t i = 0; i < n; ++i) run.advances.push_back(I32(r, offDx + step * i));
    return true;
}

// The bitmap of a record, at offsets the record gives: its header and colour
// table, then its rows.
BitmapSource Bitmap(Bytes r, std::size_t fieldsAt) {
    const Bytes info = Part(r, U32(r, fieldsAt), U32(r, fieldsAt + 4));
    const Bytes bits = Part(r, U32(r, fieldsAt + 8), U32(r, fieldsAt + 12));
    const std::uint32_t usage = U32(r, fieldsAt - 4);
    return BitmapSource{DibExtentOf(info, usage), [=] { return DecodeDib(info, bits, usage); }};
}

void Blt(Canvas& c, Bytes r, bool stretch) {
    if (r.size() < (stretch ? 108u : 100u)) return;
    const QRectF dest(I32(r, 24), I32(r, 28), I32(r, 32), I32(r, 36));
    const std::uint32_t rop = U32(r, 40);
    if (U32(r, 88) == 0) return c.PatBlt(dest, rop);  // no bitmap: the brush alone
    const double cx = stretch ? I32(r, 100) : dest.width(), cy = stretch ? I32(r, 104) : dest.height();
    // The source is the bitmap of a device context, whose rows run top down.
    c.Blit(Bitmap(r, 84), dest, QRectF(I32(r, 44), I32(r, 48), cx, cy), false, rop);
}

void StretchDib(Canvas& c, Bytes r, bool stretch) {
    if (r.size() < (stretch ? 80u : 76u)) return;
    const double xSrc = I32(r, 32), ySrc = I32(r, 36), cxSrc = I32(r, 40), cySrc = I32(r, 44);
    const std::uint32_t rop = stretch ? U32(r, 68) : rop3::kSrcCopy;
    const QRectF dest(I32(r, 24), I32(r, 28), stretch ? I32(r, 72) : cxSrc, stretch ? I32(r, 76) : cySrc);
    // Usage follows the four offsets and sizes here, not before them.
    const Bytes info = Part(r, U32(r, 48), U32(r, 52)), bits = Part(r, U32(r, 56), U32(r, 60));
    const std::uint32_t usage = U32(r, 64);
    const BitmapSource bitmap{DibExtentOf(info, usage), [=] { return DecodeDib(info, bits, usage); }};
    c.Blit(bitmap, dest, QRectF(xSrc, ySrc, cxSrc, cySrc), true, rop);
}

void PlayEmfRecord(Canvas& c, std::uint32_t type, Bytes r) {
    const std::size_t size = r.size();
    switch (type) {
        case kPolyBezier:
        case kPolygon:
        case kPolyline:
        case kPolyBezierTo:
        case kPolylineTo:
        case kPolyBezier16:
        case kPolygon16:
        case kPolyline16:
        case kPolyBezierTo16:
        case kPolylineTo16: {
            const bool wide = type < kPolyBezier16;
            const std::uint32_t count = U32(r, 24);
            if (size < 28 || !Fits(r, 28, count, wide ? 8 : 4) || !c.AffordPoints(count)) return;
            const std::vector<QPointF> p = Points(r, 28, count, wide);
            switch (wide ? type : type - kPolyBezier16 + kPolyBezier) {
                case kPolyBezier: return c.PolyBezier(p);
                case kPolygon: return c.Polygon(p);
                case kPolyline: return c.Polyline(p);
                case kPolyBezierTo: return c.PolyBezierTo(p);
                default: return c.PolylineTo(p);
            }
        }
        case kPolyPolyline:
        case kPolyPolygon:
        case kPolyPolyline16:
        case kPolyPolygon16: {
            const bool wide = type == kPolyPolyline || type == kPolyPolygon;
            const std::uint32_t polygons = U32(r, 24), total = U32(r, 28);
            if (size < 32 || !Fits(r, 32, polygons, 4)) return;
            const std::size_t at = 32 + 4 * std::size_t(polygons);
            if (!Fits(r, at, total, wide ? 8 : 4) || !c.AffordPoints(std::uint64_t(total) + polygons)) return;
            std::vector<std::uint32_t> counts(polygons);
            std::uint64_t sum = 0;
            for (std::uint32_t i = 0; i < polygons; ++i) sum += counts[i] = U32(r, 32 + 4 * std::size_t(i));
            if (sum != total) return;
            const std::vector<QPointF> p = Points(r, at, total, wide);
            if (type == kPolyPolyline || type == kPolyPolyline16) return c.PolyPolyline(p, counts);
            return c.PolyPolygon(p, counts);
        }
        case kPolyDraw:
        case kPolyDraw16: {
            const bool wide = type == kPolyDraw;
            const std::uint32_t count = U32(r, 24);
            if (size < 28 || !Fits(r, 28, count, wide ? 9 : 5) || !c.AffordPoints(count)) return;
            const std::vector<QPointF> p = Points(r, 28, count, wide);
            return c.PolyDraw(p, r.subspan(28 + std::size_t(count) * (wide ? 8 : 4), count));
        }
        case kSetWindowExtEx:
            if (size >= 16) c.Dc().SetWindowExt(Point(r, 8));
            return;
        case kSetWindowOrgEx:
            if (size >= 16) c.Dc().SetWindowOrg(Point(r, 8));
            return;
        case kSetViewportExtEx:
            if (size >= 16) c.Dc().SetViewportExt(Point(r, 8));
            return;
        case kSetViewportOrgEx:
            if (size >= 16) c.Dc().SetViewportOrg(Point(r, 8));
            return;
        case kScaleViewportExtEx:
        case kScaleWindowExtEx: {
            if (size < 24) return;
            const double xNum = I32(r, 8), xDen = I32(r, 12), yNum = I32(r, 16), yDen = I32(r, 20);
            if (type == kScaleWindowExtEx) return c.Dc().ScaleWindowExt(xNum, xDen, yNum, yDen);
            return c.Dc().ScaleViewportExt(xNum, xDen, yNum, yDen);
        }
        case kSetPixelV:
            if (size >= 20) c.SetPixel(Point(r, 8), ColorRef(U32(r, 16)));
            return;
        case kSetMapMode:
            if (size >= 12) c.Dc().SetMapMode(I32(r, 8));
            return;
        case kSetBkMode:
            if (size >= 12) c.Dc().SetBkMode(I32(r, 8));
            return;
        case kSetPolyFillMode:
            if (size >= 12) c.Dc().SetPolyFillMode(I32(r, 8));
            return;
        case kSetRop2:
            if (size >= 12) c.Dc().SetRop2(I32(r, 8));
            return;
        case kSetStretchBltMode:
            if (size >= 12) c.Dc().SetStretchMode(I32(r, 8));
            return;
        case kSetTextAlign:
            if (size >= 12) c.Dc().SetTextAlign(U32(r, 8));
            return;
        case kSetTextColor:
            if (size >= 12) c.Dc().SetTextColor(ColorRef(U32(r, 8)));
            return;
        case kSetBkColor:
            if (size >= 12) c.Dc().SetBkColor(ColorRef(U32(r, 8)));
            return;
        case kOffsetClipRgn:
            if (size >= 16) c.OffsetClip(Point(r, 8));
            return;
        case kMoveToEx:
            if (size >= 16) c.MoveTo(Point(r, 8));
            return;
        case kLineTo:
            if (size >= 16) c.LineTo(Point(r, 8));
            return;
        case kExcludeClipRect:
            if (size >= 24) c.ExcludeClipRect(Box(r, 8));
            return;
        case kIntersectClipRect:
            if (size >= 24) c.IntersectClipRect(Box(r, 8));
            return;
        case kSaveDC: return c.Dc().SaveDC();
        case kRestoreDC:
            if (size >= 12) c.Dc().RestoreDC(I32(r, 8));
            return;
        case kSetWorldTransform:
            if (size >= 32) c.Dc().SetWorldTransform(XForm(r, 8));
            return;
        case kModifyWorldTransform:
            if (size >= 36) c.Dc().ModifyWorldTransform(XForm(r, 8), U32(r, 32));
            return;
        case kSelectObject: {
            if (size < 12) return;
            const std::uint32_t ih = U32(r, 8);
            return (ih & stock::kHighBit) ? c.Dc().SelectStock(ih) : c.Select(ih);
        }
        case kDeleteObject:
            if (size >= 12) c.Objects().Delete(U32(r, 8));
            return;
        case kCreatePen: {
            if (size < 28) return;
            Pen pen;
            pen.style = U32(r, 12);
            pen.width = I32(r, 16);
            pen.color = ColorRef(U32(r, 24));
            return c.Objects().Store(U32(r, 8), pen);
        }
        case kExtCreatePen: {
            if (size < 52) return;
            Pen pen;
            pen.style = U32(r, 28);
            // Cosmetic pens are one pixel wide whatever the record says.
            pen.width = (pen.style & penstyle::kGeometric) ? double(U32(r, 32)) : 0.0;
            if (U32(r, 36) == brushstyle::kNull) pen.style = (pen.style & ~penstyle::kKindMask) | penstyle::kNull;
            pen.color = ColorRef(U32(r, 40));
            const std::uint32_t entries = U32(r, 48);
            if ((pen.style & penstyle::kKindMask) == penstyle::kUserStyle && entries <= 16 && Fits(r, 52, entries, 4))
                for (std::uint32_t i = 0; i < entries; ++i) pen.dashes.push_back(U32(r, 52 + 4 * std::size_t(i)));
            return c.Objects().Store(U32(r, 8), pen);
        }
        case kCreateBrushIndirect: {
            if (size < 24) return;
            Brush brush;
            const std::uint32_t style = U32(r, 12);
            brush.kind = style == brushstyle::kNull      ? Brush::Kind::Null
                         : style == brushstyle::kHatched ? Brush::Kind::Hatched
                                                         : Brush::Kind::Solid;
            brush.color = ColorRef(U32(r, 16));
            brush.hatch = int(U32(r, 20) & 0xFF);
            return c.Objects().Store(U32(r, 8), brush);
        }
        case kCreateMonoBrush:
        case kCreateDibPatternBrushPt: {
            if (size < 32) return;
            Brush brush;
            brush.kind = type == kCreateMonoBrush ? Brush::Kind::Mono : Brush::Kind::Pattern;
            brush.color = Qt::black;
            return c.StorePatternBrush(U32(r, 8), brush, Bitmap(r, 16));
        }
        case kCreatePalette:
            if (size >= 12) c.Objects().Store(U32(r, 8), Placeholder{});
            return;
        case kExtCreateFontIndirectW:
            if (size >= 12 + 28) c.Objects().Store(U32(r, 8), ReadFont(r, 12));
            return;
        case kAngleArc:
            if (size >= 28) c.AngleArc(Point(r, 8), U32(r, 16), Float(r, 20), Float(r, 24));
            return;
        case kEllipse:
            if (size >= 24) c.Ellipse(Box(r, 8));
            return;
        case kRectangle:
            if (size >= 24) c.Rectangle(Box(r, 8));
            return;
        case kRoundRect:
            if (size >= 32) c.RoundRect(Box(r, 8), QSizeF(I32(r, 24), I32(r, 28)));
            return;
        case kArc:
        case kChord:
        case kPie:
        case kArcTo: {
            if (size < 40) return;
            const ArcKind kind = type == kArc     ? ArcKind::Arc
                                 : type == kChord ? ArcKind::Chord
                                 : type == kPie   ? ArcKind::Pie
                                                  : ArcKind::ArcTo;
            return c.Arc(Box(r, 8), Point(r, 24), Point(r, 32), kind);
        }
        case kSetArcDirection:
            if (size >= 12) c.Dc().SetArcDirection(I32(r, 8));
            return;
        case kSetMiterLimit:
            if (size >= 12) c.Dc().SetMiterLimit(U32(r, 8));
            return;
        case kBeginPath: return c.BeginPath();
        case kEndPath: return c.EndPath();
        case kCloseFigure: return c.CloseFigure();
        case kFillPath: return c.FillPath();
        case kStrokeAndFillPath: return c.StrokeAndFillPath();
        case kStrokePath: return c.StrokePath();
        case kWidenPath: return c.WidenPath();
        case kSelectClipPath:
            if (size >= 12) c.SelectClipPath(I32(r, 8));
            return;
        case kAbortPath: return c.AbortPath();
        case kFillRgn:
        case kFrameRgn:
        case kPaintRgn: {
            const std::size_t dataAt = type == kFillRgn ? 32 : type == kFrameRgn ? 40 : 28;
            if (size < dataAt) return;
            Region region;
            region.rects = RegionRects(Part(r, std::uint32_t(dataAt), U32(r, 24)));
            if (type == kPaintRgn) return c.FillRegion(region, nullptr);
            const Object* o = c.Objects().At(U32(r, 28));
            const Brush* brush = o ? std::get_if<Brush>(o) : nullptr;
            if (!brush) return;
            if (type == kFillRgn) return c.FillRegion(region, brush);
            return c.FrameRegion(region, *brush, QSizeF(I32(r, 32), I32(r, 36)));
        }
        case kExtSelectClipRgn: {
            if (size < 16) return;
            const std::vector<QRectF> rects = RegionRects(Part(r, 16, U32(r, 8)));
            return c.SelectClipRects(rects, I32(r, 12));
        }
        case kBitBlt: return Blt(c, r, false);
        case kStretchBlt: return Blt(c, r, true);
        case kSetDIBitsToDevice: return StretchDib(c, r, false);
        case kStretchDIBits: return StretchDib(c, r, true);
        case kExtTextOutA:
        case kExtTextOutW: {
            TextRun run;
            if (size >= 36 && ReadText(r, 36, type == kExtTextOutW, run)) c.Text(run);
            return;
        }
        case kPolyTextOutA:
        case kPolyTextOutW: {
            if (size < 40) return;
            const std::uint32_t strings = U32(r, 36);
            std::size_t at = 40;
            for (std::uint32_t i = 0; i < strings && Fits(r, at, 1, 40) && !c.BudgetSpent(); ++i, at += 40) {
                TextRun run;
                if (!ReadText(r, at, type == kPolyTextOutW, run)) return;
                c.Text(run);
            }
            return;
        }
        case kSmallTextOut: {
            if (size < 36) return;
            TextRun run;
            run.reference = Point(r, 8);
            std::uint32_t n = U32(r, 16);
            run.options = U32(r, 20);
            std::size_t at = 36;
            if (!(run.options & eto::kNoRect)) {
                if (size < 52) return;
                run.rect = Box(r, 36);
                at = 52;
            }
            const bool narrow = run.options & eto::kSmallChars;
            if (!Fits(r, at, n, narrow ? 1 : 2)) return;
            n = std::min(n, kMaxTextChars);
            for (std::uint32_t i = 0; i < n; ++i)
                run.text.append(narrow ? QChar(r[at + i]) : QChar(U16(r, at + 2 * std::size_t(i))));
            return c.Text(run);
        }
        case kGradientFill: {
            if (size < 36) return;
            const std::uint32_t vertices = U32(r, 24), meshes = U32(r, 28), mode = U32(r, 32);
            const std::size_t meshSize = mode == gradient::kTriangle ? 12 : 8;
            if (!Fits(r, 36, vertices, 16)) return;
            const std::size_t meshAt = 36 + 16 * std::size_t(vertices);
            if (!Fits(r, meshAt, meshes, meshSize) || !c.AffordPoints(std::uint64_t(vertices) + meshes)) return;
            auto vertex = [&](std::uint32_t i) {
                const std::size_t at = 36 + 16 * std::size_t(i);
                return Canvas::Vertex{Point(r, at),
                                      QColor(U16(r, at + 8) >> 8, U16(r, at + 10) >> 8, U16(r, at + 12) >> 8)};
            };
            for (std::uint32_t i = 0; i < meshes; ++i) {
                const std::size_t at = meshAt + meshSize * i;
                const std::uint32_t a = U32(r, at), b = U32(r, at + 4),
                                    third = mode == gradient::kTriangle ? U32(r, at + 8) : 0;
                if (a >= vertices || b >= vertices || third >= vertices) continue;
                if (mode == gradient::kTriangle)
                    c.GradientTriangle(vertex(a), vertex(b), vertex(third));
                else if (mode == gradient::kRectHorizontal || mode == gradient::kRectVertical)
                    c.GradientRect(vertex(a), vertex(b), mode == gradient::kRectVertical);
            }
            return;
        }
        default: return;  // comments (EMF+ included), palettes, colour management: nothing to draw
    }
}

}  // namespace

void PlayEnhanced(Canvas& canvas, Bytes bytes, const CheckedMetafile& layout) {
    std::size_t pos = layout.recordsBegin;
    const std::size_t end = std::min(layout.recordsEnd, bytes.size());
    while (end > pos && end - pos >= 8 && !canvas.BudgetSpent()) {
        const std::uint32_t type = U32(bytes, pos), size = U32(bytes, pos + 4);
        if (size < 8 || size > end - pos) break;
        if (type == kEof) break;
        PlayEmfRecord(canvas, type, bytes.subspan(pos, size));
        canvas.CountRecord();
        pos += size;
    }
}

}  // namespace metafile
