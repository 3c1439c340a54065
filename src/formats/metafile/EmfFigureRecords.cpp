// Enhanced metafile records that draw figures and regions, and those of the
// path bracket ([MS-EMF] 2.3.5, 2.3.10).
#include "formats/metafile/EmfRecords.h"

namespace metafile::emf {
namespace {

constexpr bool kWide = true, kShort = false;  // POINTL or POINTS coordinates

using Points = void (Canvas::*)(std::span<const QPointF>);
using Figures = void (Canvas::*)(std::span<const QPointF>, std::span<const std::uint32_t>);

// Bounds, then a count of points and the points.
template <Points draw, bool wide>
void Poly(Canvas& c, RecordReader& in) {
    in.Skip(16);  // bounds
    const std::uint32_t count = in.ReadU32();
    if (!in.HasAhead(count, wide ? 8 : 4) || !c.AffordPoints(count)) return;
    (c.*draw)(ReadPoints(in, count, wide));
}

// Bounds, the number of figures and of all their points, each figure's
// count, then the points.
template <Figures draw, bool wide>
void PolyPoly(Canvas& c, RecordReader& in) {
    in.Skip(16);  // bounds
    const std::uint32_t figures = in.ReadU32(), total = in.ReadU32();
    if (!in.HasAhead(figures, 4)) return;
    const std::uint64_t pointsAt = in.Position() + 4 * std::uint64_t(figures);
    if (!in.HasItems(pointsAt, total, wide ? 8 : 4) || !c.AffordPoints(std::uint64_t(total) + figures)) return;
    std::vector<std::uint32_t> counts(figures);
    std::uint64_t sum = 0;
    for (std::uint32_t& n : counts) sum += n = in.ReadU32();
    if (sum != total) return;
    (c.*draw)(ReadPoints(in, total, wide), counts);
}

// Bounds, a count, the points, then a type byte for each.
template <bool wide>
void PolyDraw(Canvas& c, RecordReader& in) {
    in.Skip(16);  // bounds
    const std::uint32_t count = in.ReadU32();
    if (!in.HasAhead(count, (wide ? 8 : 4) + 1) || !c.AffordPoints(count)) return;
    const std::vector<QPointF> points = ReadPoints(in, count, wide);
    c.PolyDraw(points, in.ReadSpan(count));
}

void MoveToEx(Canvas& c, RecordReader& in) { c.MoveTo(ReadPointL(in)); }
void LineTo(Canvas& c, RecordReader& in) { c.LineTo(ReadPointL(in)); }

void SetPixelV(Canvas& c, RecordReader& in) {
    const QPointF at = ReadPointL(in);
    c.SetPixel(at, ReadColorRef(in));
}

void AngleArc(Canvas& c, RecordReader& in) {
    const QPointF centre = ReadPointL(in);
    const std::uint32_t radius = in.ReadU32();
    const float startAngle = in.ReadF32(), sweepAngle = in.ReadF32();
    c.AngleArc(centre, radius, startAngle, sweepAngle);
}

void Ellipse(Canvas& c, RecordReader& in) { c.Ellipse(ReadRectL(in)); }
void Rectangle(Canvas& c, RecordReader& in) { c.Rectangle(ReadRectL(in)); }

void RoundRect(Canvas& c, RecordReader& in) {
    const QRectF box = ReadRectL(in);
    const QPointF corner = ReadPointL(in);  // a SIZEL
    c.RoundRect(box, QSizeF(corner.x(), corner.y()));
}

// A box, then the start and end points of the arc.
template <ArcKind kind>
void Arc(Canvas& c, RecordReader& in) {
    const QRectF box = ReadRectL(in);
    const QPointF start = ReadPointL(in);
    c.Arc(box, start, ReadPointL(in), kind);
}

// TRIVERTEX: x, y, then red, green, blue and alpha as 16-bit values.
Canvas::Vertex ReadVertex(ByteReader in) {
    const QPointF p = ReadPointL(in);
    const int red = in.ReadU16() >> 8, green = in.ReadU16() >> 8, blue = in.ReadU16() >> 8;
    return Canvas::Vertex{p, QColor(red, green, blue)};
}

// Bounds, the numbers of vertices and meshes, the mode, the vertices, then
// meshes of two (rectangles) or three (triangles) vertex indices.
void GradientFill(Canvas& c, RecordReader& in) {
    constexpr std::uint64_t kVertexSize = 16;
    in.Skip(16);  // bounds
    const std::uint32_t vertices = in.ReadU32(), meshes = in.ReadU32(), mode = in.ReadU32();
    const bool triangles = mode == gradient::kTriangle;
    const std::uint64_t verticesAt = in.Position(), meshesAt = verticesAt + kVertexSize * vertices;
    if (!in.HasAhead(vertices, kVertexSize)) return;
    if (!in.HasItems(meshesAt, meshes, triangles ? 12 : 8) || !c.AffordPoints(std::uint64_t(vertices) + meshes)) return;
    auto vertex = [&](std::uint32_t i) {
        ByteReader at = in;
        at.Seek(verticesAt + kVertexSize * i);
        return ReadVertex(at);
    };
    in.Seek(meshesAt);
    for (std::uint32_t i = 0; i < meshes; ++i) {
        const std::uint32_t a = in.ReadU32(), b = in.ReadU32(), third = triangles ? in.ReadU32() : 0;
        if (a >= vertices || b >= vertices || third >= vertices) continue;
        if (triangles)
            c.GradientTriangle(vertex(a), vertex(b), vertex(third));
        else if (mode == gradient::kRectHorizontal || mode == gradient::kRectVertical)
            c.GradientRect(vertex(a), vertex(b), mode == gradient::kRectVertical);
    }
}

// Region fills: bounds and the size of the region data; FillRgn then names
// a brush, FrameRgn a brush and the frame's width and height; the data
// follows.
void PaintRgn(Canvas& c, RecordReader& in) {
    in.Skip(16);  // bounds
    const std::uint32_t cbRgnData = in.ReadU32();
    c.FillRegion(Region{ReadRegionData(in.ReadSpan(cbRgnData))}, nullptr);
}

void InvertRgn(Canvas& c, RecordReader& in) {
    in.Skip(16);  // bounds
    const std::uint32_t cbRgnData = in.ReadU32();
    c.InvertRegion(Region{ReadRegionData(in.ReadSpan(cbRgnData))});
}

void FillRgn(Canvas& c, RecordReader& in) {
    in.Skip(16);  // bounds
    const std::uint32_t cbRgnData = in.ReadU32(), ihBrush = in.ReadU32();
    const Region region{ReadRegionData(in.ReadSpan(cbRgnData))};
    if (const Brush* brush = c.Objects().Get<Brush>(ihBrush)) c.FillRegion(region, brush);
}

void FrameRgn(Canvas& c, RecordReader& in) {
    in.Skip(16);  // bounds
    const std::uint32_t cbRgnData = in.ReadU32(), ihBrush = in.ReadU32();
    const QPointF stroke = ReadPointL(in);  // width, height
    const Region region{ReadRegionData(in.ReadSpan(cbRgnData))};
    if (const Brush* brush = c.Objects().Get<Brush>(ihBrush))
        c.FrameRegion(region, *brush, QSizeF(stroke.x(), stroke.y()));
}

// The path bracket and what is done with the path.
template <void (Canvas::*step)()>
void PathStep(Canvas& c, RecordReader&) {
    (c.*step)();
}
void SelectClipPath(Canvas& c, RecordReader& in) { c.SelectClipPath(in.ReadI32()); }

const RecordRow kRows[] = {
    {emr::kPolyBezier, 28, Poly<&Canvas::PolyBezier, kWide>},
    {emr::kPolygon, 28, Poly<&Canvas::Polygon, kWide>},
    {emr::kPolyline, 28, Poly<&Canvas::Polyline, kWide>},
    {emr::kPolyBezierTo, 28, Poly<&Canvas::PolyBezierTo, kWide>},
    {emr::kPolylineTo, 28, Poly<&Canvas::PolylineTo, kWide>},
    {emr::kPolyBezier16, 28, Poly<&Canvas::PolyBezier, kShort>},
    {emr::kPolygon16, 28, Poly<&Canvas::Polygon, kShort>},
    {emr::kPolyline16, 28, Poly<&Canvas::Polyline, kShort>},
    {emr::kPolyBezierTo16, 28, Poly<&Canvas::PolyBezierTo, kShort>},
    {emr::kPolylineTo16, 28, Poly<&Canvas::PolylineTo, kShort>},
    {emr::kPolyPolyline, 32, PolyPoly<&Canvas::PolyPolyline, kWide>},
    {emr::kPolyPolygon, 32, PolyPoly<&Canvas::PolyPolygon, kWide>},
    {emr::kPolyPolyline16, 32, PolyPoly<&Canvas::PolyPolyline, kShort>},
    {emr::kPolyPolygon16, 32, PolyPoly<&Canvas::PolyPolygon, kShort>},
    {emr::kPolyDraw, 28, PolyDraw<kWide>},
    {emr::kPolyDraw16, 28, PolyDraw<kShort>},
    {emr::kMoveToEx, 16, MoveToEx},
    {emr::kLineTo, 16, LineTo},
    {emr::kSetPixelV, 20, SetPixelV},
    {emr::kAngleArc, 28, AngleArc},
    {emr::kEllipse, 24, Ellipse},
    {emr::kRectangle, 24, Rectangle},
    {emr::kRoundRect, 32, RoundRect},
    {emr::kArc, 40, Arc<ArcKind::Arc>},
    {emr::kChord, 40, Arc<ArcKind::Chord>},
    {emr::kPie, 40, Arc<ArcKind::Pie>},
    {emr::kArcTo, 40, Arc<ArcKind::ArcTo>},
    {emr::kGradientFill, 36, GradientFill},
    {emr::kPaintRgn, 28, PaintRgn},
    {emr::kInvertRgn, 28, InvertRgn},
    {emr::kFillRgn, 32, FillRgn},
    {emr::kFrameRgn, 40, FrameRgn},
    {emr::kBeginPath, 8, PathStep<&Canvas::BeginPath>},
    {emr::kEndPath, 8, PathStep<&Canvas::EndPath>},
    {emr::kCloseFigure, 8, PathStep<&Canvas::CloseFigure>},
    {emr::kFillPath, 8, PathStep<&Canvas::FillPath>},
    {emr::kStrokeAndFillPath, 8, PathStep<&Canvas::StrokeAndFillPath>},
    {emr::kStrokePath, 8, PathStep<&Canvas::StrokePath>},
    {emr::kWidenPath, 8, PathStep<&Canvas::WidenPath>},
    {emr::kAbortPath, 8, PathStep<&Canvas::AbortPath>},
    {emr::kSelectClipPath, 12, SelectClipPath},
};

}  // namespace

std::span<const RecordRow> FigureRecords() { return kRows; }

}  // namespace metafile::emf
