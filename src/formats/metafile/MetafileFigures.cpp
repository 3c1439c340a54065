// Figures (lines, curves, polygons, rectangles, ellipses, arcs) and the
// path that records them between BeginPath and EndPath.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainterPath>

#include "formats/metafile/MetafileCanvas.h"
#include "formats/metafile/MetafileCurves.h"
#include "formats/metafile/MetafileGeometry.h"

namespace metafile {
namespace {

constexpr double kTurn = 2 * std::numbers::pi;

// Appends a figure of `points` (logical) mapped by `m`.
void AddFigure(FigurePath& path, const QTransform& m, std::span<const QPointF> points, bool close) {
    if (points.size() < 2) return;
    path.MoveTo(m.map(points[0]));
    for (std::size_t i = 1; i < points.size(); ++i) path.LineTo(m.map(points[i]));
    if (close) path.CloseFigure();
}

// Whether `counts` ask for no more points than there are.
bool CountsFit(std::span<const QPointF> points, std::span<const std::uint32_t> counts) {
    std::size_t at = 0;
    for (std::uint32_t count : counts) {
        if (count > points.size() - at) return false;
        at += count;
    }
    return true;
}

void AddFigures(FigurePath& path, const QTransform& m, std::span<const QPointF> points,
                std::span<const std::uint32_t> counts, bool close) {
    std::size_t at = 0;
    for (std::uint32_t count : counts) {
        AddFigure(path, m, points.subspan(at, count), close);
        at += count;
    }
}

// The sweep from parametric angle a0 to a1 in the direction `turn`: a
// whole turn when they meet.
double SweepBetween(double a0, double a1, int turn) {
    double sweep = std::fmod(turn > 0 ? a1 - a0 : a0 - a1, kTurn);
    if (sweep <= 0) sweep += kTurn;
    return turn * sweep;
}

bool ValidPolyDraw(std::span<const std::uint8_t> types) {
    for (std::uint8_t t : types) {
        const int kind = t & ~polydraw::kCloseFigure;
        if (kind != polydraw::kMoveTo && kind != polydraw::kLineTo && kind != polydraw::kBezierTo) return false;
    }
    return true;
}

}  // namespace

// ---- Where figures go ------------------------------------------------------

void Canvas::Shape(std::uint64_t points, bool fill, bool stroke, bool continues, const Build& build) {
    if (!AffordPoints(points)) return;
    if (dc_.path.open) {
        FigurePath& path = dc_.path.figures;
        if (continues && !dc_.path.figureOpen) path.MoveTo(dc_.state.position);
        build(path);
        dc_.path.figureOpen = continues;
        if (continues) dc_.state.position = path.CurrentPoint();
        return;
    }
    FigurePath local;
    if (continues) local.MoveTo(dc_.state.position);
    build(local);
    if (continues) dc_.state.position = local.CurrentPoint();
    Draw(local, fill, stroke);
}

// Glyph outlines join the path, each contour a closed figure of its own.
void Canvas::AddToPath(const QPainterPath& image, bool /*startsFigure*/) {
    if (!dc_.path.open) return;
    FigurePath& path = dc_.path.figures;
    for (int i = 0; i < image.elementCount(); ++i) {
        const QPainterPath::Element e = image.elementAt(i);
        if (e.isMoveTo()) {
            if (i > 0) path.CloseFigure();
            path.MoveTo(e);
        } else if (e.isLineTo()) {
            path.LineTo(e);
        } else if (e.isCurveTo() && i + 2 < image.elementCount()) {
            path.BezierTo(e, image.elementAt(i + 1), image.elementAt(i + 2));
            i += 2;
        }
    }
    path.CloseFigure();
    dc_.path.figureOpen = false;
}

// The direction arcs turn in on the picture: GDI's arc direction holds in
// logical space, seen with y downwards (counter-clockwise by default).
int Canvas::Turn() const { return dc_.state.arcClockwise ? 1 : -1; }

// ---- Lines and curves ------------------------------------------------------

void Canvas::MoveTo(QPointF p) {
    dc_.state.position = ToImage().map(p);
    if (dc_.path.open) {
        dc_.path.figures.MoveTo(dc_.state.position);
        dc_.path.figureOpen = true;
    }
}

void Canvas::LineTo(QPointF p) { PolylineTo(std::span<const QPointF>(&p, 1)); }

void Canvas::PolylineTo(std::span<const QPointF> points) {
    if (points.empty()) return;
    const QTransform m = ToImage();
    Shape(points.size(), false, true, true, [&](FigurePath& out) {
        for (QPointF p : points) out.LineTo(m.map(p));
    });
}

void Canvas::PolyBezierTo(std::span<const QPointF> points) {
    const std::size_t n = points.size() / 3 * 3;
    if (n == 0) return;
    const QTransform m = ToImage();
    Shape(n, false, true, true, [&](FigurePath& out) {
        for (std::size_t i = 0; i < n; i += 3)
            out.BezierTo(m.map(points[i]), m.map(points[i + 1]), m.map(points[i + 2]));
    });
}

void Canvas::Polyline(std::span<const QPointF> points) {
    if (points.size() < 2) return;
    const QTransform m = ToImage();
    Shape(points.size(), false, true, false, [&](FigurePath& out) { AddFigure(out, m, points, false); });
}

void Canvas::PolyBezier(std::span<const QPointF> points) {
    if (points.size() < 4) return;
    const QTransform m = ToImage();
    Shape(points.size(), false, true, false, [&](FigurePath& out) {
        out.MoveTo(m.map(points[0]));
        for (std::size_t i = 1; i + 2 < points.size(); i += 3)
            out.BezierTo(m.map(points[i]), m.map(points[i + 1]), m.map(points[i + 2]));
    });
}

void Canvas::PolyDraw(std::span<const QPointF> points, std::span<const std::uint8_t> types) {
    const std::size_t n = std::min(points.size(), types.size());
    if (n == 0 || !ValidPolyDraw(types.first(n))) return;  // GDI refuses the whole record
    const QTransform m = ToImage();
    Shape(n, false, true, true, [&](FigurePath& out) {
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF q = m.map(points[i]);
            switch (types[i] & ~polydraw::kCloseFigure) {
                case polydraw::kMoveTo: out.MoveTo(q); break;
                case polydraw::kLineTo: out.LineTo(q); break;
                default:
                    if (i + 2 >= n) return;
                    out.BezierTo(q, m.map(points[i + 1]), m.map(points[i + 2]));
                    i += 2;
                    break;
            }
            if (types[i] & polydraw::kCloseFigure) out.CloseFigure();
        }
    });
}

// ---- Closed figures --------------------------------------------------------

void Canvas::Polygon(std::span<const QPointF> points) {
    if (points.size() < 2) return;
    const QTransform m = ToImage();
    Shape(points.size(), true, true, false, [&](FigurePath& out) { AddFigure(out, m, points, true); });
}

void Canvas::PolyPolygon(std::span<const QPointF> points, std::span<const std::uint32_t> counts) {
    if (!CountsFit(points, counts)) return;
    const QTransform m = ToImage();
    Shape(points.size(), true, true, false, [&](FigurePath& out) { AddFigures(out, m, points, counts, true); });
}

void Canvas::PolyPolyline(std::span<const QPointF> points, std::span<const std::uint32_t> counts) {
    if (!CountsFit(points, counts)) return;
    const QTransform m = ToImage();
    Shape(points.size(), false, true, false, [&](FigurePath& out) { AddFigures(out, m, points, counts, false); });
}

// GDI's boxes leave out their right column and bottom row: with a mapping
// that keeps the axes, shapes are laid in the picture's pixels, one pixel
// in from the right and bottom; otherwise as the mapping gives them.
bool Canvas::ImageBox(const QRectF& logical, QRectF& box) const {
    const QTransform m = ToImage();
    if (m.type() > QTransform::TxScale) return false;
    const QRectF r = m.mapRect(logical.normalized());
    box = QRectF(r.topLeft(), QPointF(std::max(r.left(), r.right() - 1), std::max(r.top(), r.bottom() - 1)));
    return true;
}

int Canvas::ImageTurn() const {
    const QTransform m = ToImage();
    return (m.m11() < 0) != (m.m22() < 0) ? -Turn() : Turn();
}

void Canvas::Rectangle(const QRectF& box) {
    QRectF r;
    const bool inPixels = ImageBox(box, r);
    const QTransform m = inPixels ? QTransform() : ToImage();
    if (!inPixels) r = box.normalized();
    const QPointF corners[] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    Shape(4, true, true, false, [&](FigurePath& out) { AddFigure(out, m, corners, true); });
}

void Canvas::RoundRect(const QRectF& box, QSizeF corner) {
    QRectF image;
    if (ImageBox(box, image)) {
        const QTransform m = ToImage();
        const QSizeF c(std::abs(corner.width() * m.m11()), std::abs(corner.height() * m.m22()));
        return Shape(16, true, true, false,
                     [&](FigurePath& out) { AddRoundRect(out, image, c, ImageTurn(), QTransform()); });
    }
    Shape(16, true, true, false, [&](FigurePath& out) { AddRoundRect(out, box, corner, Turn(), ToImage()); });
}

void Canvas::Ellipse(const QRectF& box) {
    QRectF image;
    if (ImageBox(box, image))
        return Shape(13, true, true, false,
                     [&](FigurePath& out) { AddEllipse(out, image, ImageTurn(), QTransform()); });
    Shape(13, true, true, false, [&](FigurePath& out) { AddEllipse(out, box, Turn(), ToImage()); });
}

// GDI names the arc's ends by two points; each end is where the ray from the
// ellipse's centre through the point meets the ellipse.
void Canvas::AddArcTo(FigurePath& out, const QRectF& box, QPointF start, QPointF end, ArcKind kind,
                      bool continues) const {
    const ArcEnds ends = kind == ArcKind::Chord ? ArcEnds::Chord : kind == ArcKind::Pie ? ArcEnds::Pie : ArcEnds::Open;
    QRectF image;
    QRectF r = box.normalized();
    QTransform m = ToImage();
    int turn = Turn();
    if (ImageBox(box, image)) {
        start = m.map(start);
        end = m.map(end);
        r = image;
        turn = ImageTurn();
        m = QTransform();
    }
    if (r.width() <= 0 || r.height() <= 0) return;
    const double a0 = EllipseAngle(r, start);
    AddArc(out, r, a0, SweepBetween(a0, EllipseAngle(r, end), turn), ends, continues, m);
}

void Canvas::Arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind) {
    if (box.normalized().isEmpty()) return;
    const bool continues = kind == ArcKind::ArcTo;
    Shape(16, kind == ArcKind::Chord || kind == ArcKind::Pie, true, continues,
          [&](FigurePath& out) { AddArcTo(out, box, start, end, kind, continues); });
}

void Canvas::AngleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees) {
    if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees) || !(radius > 0)) return;
    // Angles count counter-clockwise as the logical space is seen, the
    // parametric ones the other way.
    const double start = -std::fmod(startDegrees, 360.0) * std::numbers::pi / 180;
    const double sweep = -std::clamp(sweepDegrees, -3600.0, 3600.0) * std::numbers::pi / 180;
    const QRectF r(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    const QTransform m = ToImage();
    Shape(16, false, true, true, [&](FigurePath& out) { AddArc(out, r, start, sweep, ArcEnds::Open, true, m); });
}

// ---- Paths -----------------------------------------------------------------

void Canvas::BeginPath() {
    dc_.path.figures.Clear();
    dc_.path.open = true;
    dc_.path.figureOpen = false;
    dc_.path.winding = false;
}

void Canvas::AbortPath() {
    dc_.path.figures.Clear();
    dc_.path.open = false;
    dc_.path.figureOpen = false;
    dc_.path.winding = false;
}

void Canvas::CloseFigure() {
    if (!dc_.path.open) return;
    dc_.path.figures.CloseFigure();
    dc_.path.figureOpen = false;
}

void Canvas::DrawPath(bool fill, bool stroke) {
    dc_.path.open = false;
    const int mode = dc_.state.polyFillMode;
    if (dc_.path.winding) dc_.state.polyFillMode = kFillWinding;
    Draw(dc_.path.figures, fill, stroke);
    dc_.state.polyFillMode = mode;
    AbortPath();
}

void Canvas::FillPath() { DrawPath(true, false); }
void Canvas::StrokePath() { DrawPath(false, true); }
void Canvas::StrokeAndFillPath() { DrawPath(true, true); }

// The path becomes the outline of what the selected pen covers along it:
// polygons that fill under the winding rule. Each widening is charged for
// the points it reads; one that would make the path hold more than
// kMaxPathPoints is refused and the path stays as it is.
void Canvas::WidenPath() {
    FigurePath& path = dc_.path.figures;
    if (path.Empty() || !AffordPoints(path.FlatPoints())) return;
    PenShape pen = SelectedPen();
    if (pen.kind == PenShape::Kind::None) return;
    if (pen.kind == PenShape::Kind::Cosmetic) pen.wide.width = 1;
    const double grow = pen.wide.width + 2;
    Figures lines = path.Flatten(QRectF(Picture()).adjusted(-grow, -grow, grow, grow));
    if (!pen.dashes.empty() && DashCount(lines, pen.dashes) <= double(kMaxPathPoints) / 8) {
        if (!AffordPoints(lines.points.size())) return;
        lines = CutDashes(lines, pen.dashes);
    }
    const std::uint64_t outline = OutlinePoints(lines, pen.wide);
    if (outline > kMaxPathPoints || !AffordPoints(outline)) return;
    path.Clear();
    path.AddFigures(StrokeOutline(lines, pen.wide));
    dc_.path.figureOpen = false;
    dc_.path.winding = true;
}

}  // namespace metafile
