// Figures (lines, curves, polygons, rectangles, ellipses, arcs) and the
// path that records them between BeginPath and EndPath.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainterPathStroker>
#include <QPen>

#include "formats/metafile/MetafileCanvas.h"
#include "formats/metafile/MetafileGeometry.h"

namespace metafile {
namespace {

// The stroker turns each element of a path into outlines on both sides and
// a join: measured, a widened path holds up to 12.6 times the elements of
// the path it came from (round joins on straight segments).
constexpr std::uint64_t kWidenGrowth = 13;

// Appends a figure of `points` (logical) mapped by `m`.
void AddFigure(QPainterPath& path, const QTransform& m, std::span<const QPointF> points, bool close) {
    if (points.size() < 2) return;
    path.moveTo(m.map(points[0]));
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(m.map(points[i]));
    if (close) path.closeSubpath();
}

// The figures of `points` split by `counts`, into `path`; false, with
// nothing to draw, where the counts ask for more points than there are.
bool AddFigures(QPainterPath& path, const QTransform& m, std::span<const QPointF> points,
                std::span<const std::uint32_t> counts, bool close) {
    std::size_t at = 0;
    for (std::uint32_t count : counts) {
        if (count > points.size() - at) return false;
        AddFigure(path, m, points.subspan(at, count), close);
        at += count;
    }
    return true;
}

}  // namespace

void Canvas::AddToPath(const QPainterPath& image, bool startsFigure) {
    if (startsFigure || !dc_.path.figureOpen) {
        dc_.path.figures.addPath(image);
    } else {
        dc_.path.figures.connectPath(image);
    }
    dc_.path.figureOpen = false;
}

void Canvas::Emit(const QPainterPath& image, bool fill, bool stroke, bool startsFigure) {
    if (!AffordPoints(std::uint64_t(image.elementCount()))) return;
    if (dc_.path.open)
        AddToPath(image, startsFigure);
    else
        Draw(image, fill, stroke);
}

// A piece that starts at the current position (LineTo, the "...To"
// records): it joins the open figure of a path being recorded, or is
// stroked; either way the current position moves to its end.
void Canvas::ContinueFigure(const QPainterPath& piece) {
    if (!AffordPoints(std::uint64_t(piece.elementCount()))) return;
    if (dc_.path.open) {
        if (!dc_.path.figureOpen) dc_.path.figures.moveTo(dc_.state.position);
        dc_.path.figures.connectPath(piece);
        dc_.path.figureOpen = true;
    } else {
        Draw(piece, false, true);
    }
    dc_.state.position = piece.currentPosition();
}

void Canvas::MoveTo(QPointF p) {
    dc_.state.position = ToImage().map(p);
    if (dc_.path.open) {
        dc_.path.figures.moveTo(dc_.state.position);
        dc_.path.figureOpen = true;
    }
}

void Canvas::LineTo(QPointF p) { PolylineTo(std::span<const QPointF>(&p, 1)); }

void Canvas::PolylineTo(std::span<const QPointF> points) {
    if (points.empty()) return;
    const QTransform m = ToImage();
    QPainterPath line;
    line.moveTo(dc_.state.position);
    for (QPointF p : points) line.lineTo(m.map(p));
    ContinueFigure(line);
}

void Canvas::PolyBezierTo(std::span<const QPointF> points) {
    const std::size_t n = points.size() / 3 * 3;
    if (n == 0) return;
    const QTransform m = ToImage();
    QPainterPath curve;
    curve.moveTo(dc_.state.position);
    for (std::size_t i = 0; i < n; i += 3) curve.cubicTo(m.map(points[i]), m.map(points[i + 1]), m.map(points[i + 2]));
    ContinueFigure(curve);
}

void Canvas::Polyline(std::span<const QPointF> points) {
    QPainterPath line;
    AddFigure(line, ToImage(), points, false);
    if (!line.isEmpty()) Emit(line, false, true, true);
}

void Canvas::PolyBezier(std::span<const QPointF> points) {
    if (points.size() < 4) return;
    const QTransform m = ToImage();
    QPainterPath curve;
    curve.moveTo(m.map(points[0]));
    for (std::size_t i = 1; i + 2 < points.size(); i += 3)
        curve.cubicTo(m.map(points[i]), m.map(points[i + 1]), m.map(points[i + 2]));
    Emit(curve, false, true, true);
}

void Canvas::PolyDraw(std::span<const QPointF> points, std::span<const std::uint8_t> types) {
    const std::size_t n = std::min(points.size(), types.size());
    if (n == 0) return;
    const QTransform m = ToImage();
    QPainterPath p;
    p.moveTo(dc_.state.position);
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF q = m.map(points[i]);
        switch (types[i] & ~polydraw::kCloseFigure) {
            case polydraw::kMoveTo: p.moveTo(q); break;
            case polydraw::kLineTo: p.lineTo(q); break;
            case polydraw::kBezierTo:
                if (i + 2 < n) {
                    p.cubicTo(q, m.map(points[i + 1]), m.map(points[i + 2]));
                    i += 2;
                }
                break;
            default: return;  // GDI refuses the whole record
        }
        if (types[i] & polydraw::kCloseFigure) p.closeSubpath();
    }
    ContinueFigure(p);
}

void Canvas::Polygon(std::span<const QPointF> points) {
    QPainterPath shape;
    AddFigure(shape, ToImage(), points, true);
    if (!shape.isEmpty()) Emit(shape, true, true, true);
}

void Canvas::PolyPolygon(std::span<const QPointF> points, std::span<const std::uint32_t> counts) {
    QPainterPath shape;
    if (AddFigures(shape, ToImage(), points, counts, true)) Emit(shape, true, true, true);
}

void Canvas::PolyPolyline(std::span<const QPointF> points, std::span<const std::uint32_t> counts) {
    QPainterPath lines;
    if (AddFigures(lines, ToImage(), points, counts, false)) Emit(lines, false, true, true);
}

void Canvas::Rectangle(const QRectF& box) { Emit(Mapped(RectOutline(box.normalized())), true, true, true); }

void Canvas::RoundRect(const QRectF& box, QSizeF corner) {
    QPainterPath shape;
    const QRectF r = box.normalized();
    shape.addRoundedRect(r, std::min(std::abs(corner.width()) / 2, r.width() / 2),
                         std::min(std::abs(corner.height()) / 2, r.height() / 2));
    Emit(Mapped(shape), true, true, true);
}

void Canvas::Ellipse(const QRectF& box) {
    QPainterPath shape;
    shape.addEllipse(box.normalized());
    Emit(Mapped(shape), true, true, true);
}

// GDI names the arc's ends by two points; each end is where the line from the
// ellipse's centre through the point meets the ellipse. Qt takes the
// parametric angles of those ends.
QPainterPath Canvas::ArcPath(const QRectF& box, QPointF start, QPointF end, ArcKind kind) const {
    QPainterPath p;
    const QRectF r = box.normalized();
    if (r.width() <= 0 || r.height() <= 0) return p;
    const QPointF c = r.center();
    const double rx = r.width() / 2, ry = r.height() / 2;
    auto angle = [&](QPointF q) {
        return std::atan2(-(q.y() - c.y()) / ry, (q.x() - c.x()) / rx) * 180 / std::numbers::pi;
    };
    const double a0 = angle(start), a1 = angle(end);
    double sweep = a1 - a0;
    if (dc_.state.arcClockwise) {
        while (sweep >= 0) sweep -= 360;
    } else {
        while (sweep <= 0) sweep += 360;
    }
    if (kind == ArcKind::Pie) {
        p.moveTo(c);
        p.arcTo(r, a0, sweep);
        p.closeSubpath();
    } else {
        p.arcMoveTo(r, a0);
        p.arcTo(r, a0, sweep);
        if (kind == ArcKind::Chord) p.closeSubpath();
    }
    return p;
}

void Canvas::Arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind) {
    const QPainterPath arc = Mapped(ArcPath(box, start, end, kind));
    if (arc.isEmpty()) return;
    if (kind != ArcKind::ArcTo) return Emit(arc, kind != ArcKind::Arc, true, true);
    QPainterPath p;
    p.moveTo(dc_.state.position);
    p.connectPath(arc);
    ContinueFigure(p);
}

void Canvas::AngleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees) {
    if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees) || radius <= 0) return;
    sweepDegrees = std::clamp(sweepDegrees, -3600.0, 3600.0);
    QPainterPath arc;
    const QRectF r(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    arc.arcMoveTo(r, startDegrees);
    arc.arcTo(r, std::fmod(startDegrees, 360.0), sweepDegrees);
    QPainterPath p;
    p.moveTo(dc_.state.position);
    p.connectPath(Mapped(arc));
    ContinueFigure(p);
}

// ---- Paths -----------------------------------------------------------------

void Canvas::BeginPath() {
    dc_.path.figures = QPainterPath();
    dc_.path.open = true;
    dc_.path.figureOpen = false;
}

void Canvas::AbortPath() {
    dc_.path.figures = QPainterPath();
    dc_.path.open = false;
    dc_.path.figureOpen = false;
}

void Canvas::CloseFigure() {
    if (dc_.path.open && dc_.path.figureOpen) {
        dc_.path.figures.closeSubpath();
        dc_.path.figureOpen = false;
    }
}

void Canvas::FillPath() {
    dc_.path.open = false;
    Draw(dc_.path.figures, true, false);
    AbortPath();
}

void Canvas::StrokePath() {
    dc_.path.open = false;
    Draw(dc_.path.figures, false, true);
    AbortPath();
}

void Canvas::StrokeAndFillPath() {
    dc_.path.open = false;
    Draw(dc_.path.figures, true, true);
    AbortPath();
}

// Each widening multiplies the path's elements; the growth is charged
// before, and a path that would grow past kMaxPathPoints stays as it is.
void Canvas::WidenPath() {
    QPen pen;
    if (dc_.path.figures.isEmpty() || !PenFor(pen) || !WithinCoordinateLimit(dc_.path.figures.controlPointRect()))
        return;
    const Work outline = StrokeWorkFor(dc_.path.figures, pen);  // solid when the dashes would be too many
    const std::uint64_t grown = outline.points * kWidenGrowth;
    if (grown > kMaxPathPoints || !AffordPoints(grown)) return;
    QPainterPathStroker stroker(pen);
    stroker.setWidth(std::max(pen.widthF(), 1.0));
    dc_.path.figures = stroker.createStroke(dc_.path.figures);
    dc_.path.figureOpen = false;
}

}  // namespace metafile
