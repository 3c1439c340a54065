/*
 * Collects lines and Bézier curves as figures, then turns them into plain polylines for filling
 * and stroking. Points and their kinds are parallel arrays, and so are each figure's start index
 * and closed flag; whatever adds to one must add to its partner. Curves are kept as control points
 * until Flatten, so FlatPoints can price them first. The shape builders at the end work in logical
 * units and map each point to the image as they add it.
 */
#include "formats/metafile/MetafilePath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "formats/metafile/MetafileCurves.h"

namespace metafile {

void FigurePath::MoveTo(QPointF p) {
    // A figure that never got past its MoveTo gives way to the new one.
    if (!starts_.empty() && starts_.back() + 1 == points_.size()) {
        points_.back() = p;
        closed_.back() = false;
        return;
    }
    starts_.push_back(points_.size());
    closed_.push_back(false);
    points_.push_back(p);
    kinds_.push_back(Kind::Move);
}

void FigurePath::StartFigureIfNeeded() {
    // A closed figure takes no more points, so drawing on opens another at CurrentPoint(). The
    // closed one has at least two points, so MoveTo appends and does not overwrite it.
    if (starts_.empty() || closed_.back()) MoveTo(CurrentPoint());
}

void FigurePath::LineTo(QPointF p) {
    StartFigureIfNeeded();
    points_.push_back(p);
    kinds_.push_back(Kind::Line);
}

void FigurePath::BezierTo(QPointF c1, QPointF c2, QPointF p) {
    StartFigureIfNeeded();
    points_.insert(points_.end(), {c1, c2, p});
    // FlatPoints and Flatten step back three places from a CurveEnd to the curve's start. That
    // point exists because the figure was started first.
    kinds_.insert(kinds_.end(), {Kind::Control, Kind::Control, Kind::CurveEnd});
}

void FigurePath::CloseFigure() {
    // A lone MoveTo is never marked closed: there is nothing to close, and a closed flag would
    // make the next LineTo open a figure needlessly.
    if (!starts_.empty() && starts_.back() + 1 < points_.size()) closed_.back() = true;
}

void FigurePath::Clear() {
    points_.clear();
    kinds_.clear();
    starts_.clear();
    closed_.clear();
}

void FigurePath::AddFigures(const Figures& figures) {
    for (std::size_t f = 0; f < figures.figures.size(); ++f) {
        const std::size_t begin = figures.Begin(f), end = figures.figures[f].end;
        if (end - begin < 2) continue;
        MoveTo(figures.points[begin]);
        for (std::size_t i = begin + 1; i < end; ++i) LineTo(figures.points[i]);
        if (figures.figures[f].closed) CloseFigure();
    }
}

// Only the last figure can be a lone MoveTo (MoveTo replaces one), so the
// path is empty when every point is a MoveTo.
bool FigurePath::Empty() const { return points_.size() == starts_.size(); }

QRectF FigurePath::ControlBounds() const { return BoundsOf(points_); }

// Curves are counted in full, wherever they lie. A MoveTo, a line and a curve of 8 segments make 1
// + 1 + 8 = 10.
std::uint64_t FigurePath::FlatPoints() const {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        if (kinds_[i] == Kind::Control) continue;
        n +=
            kinds_[i] == Kind::CurveEnd ? CubicSegments(points_[i - 3], points_[i - 2], points_[i - 1], points_[i]) : 1;
    }
    return n;
}

Figures FigurePath::Flatten(const QRectF& visible) const {
    Figures out;
    out.points.reserve(points_.size());
    for (std::size_t f = 0; f < starts_.size(); ++f) {
        const std::size_t begin = starts_[f], end = f + 1 < starts_.size() ? starts_[f + 1] : points_.size();
        // A lone MoveTo draws nothing and would only add a figure of one point.
        if (end - begin < 2) continue;
        out.points.push_back(points_[begin]);
        for (std::size_t i = begin + 1; i < end; ++i) {
            if (kinds_[i] == Kind::Line) out.points.push_back(points_[i]);
            if (kinds_[i] == Kind::CurveEnd)
                FlattenCubic(points_[i - 3], points_[i - 2], points_[i - 1], points_[i], visible, out.points);
        }
        out.EndFigure(closed_[f]);
    }
    return out;
}

namespace {

// Adds arc curves (ArcCurves: a start point, then three per piece) to the
// figure being drawn.
void AddCurves(FigurePath& path, const std::vector<QPointF>& curves, const QTransform& m) {
    // Mapping the control points maps the curve itself, since the transform is affine. With 13
    // points `i` takes 1, 4, 7 and 10; an incomplete last piece would be skipped.
    for (std::size_t i = 1; i + 2 < curves.size(); i += 3)
        path.BezierTo(m.map(curves[i]), m.map(curves[i + 1]), m.map(curves[i + 2]));
}

}  // namespace

void AddEllipse(FigurePath& path, const QRectF& box, int turn, const QTransform& toImage) {
    // The sign of `turn` sets the sweep's direction, and so how the shape counts under the winding
    // rule.
    const std::vector<QPointF> curves = ArcCurves(box.normalized(), 0, turn * 2 * std::numbers::pi);
    path.MoveTo(toImage.map(curves[0]));
    AddCurves(path, curves, toImage);
    path.CloseFigure();
}

void AddRoundRect(FigurePath& path, const QRectF& box, QSizeF corner, int turn, const QTransform& toImage) {
    const QRectF r = box.normalized();
    // The corner size is the full width and height of the corner's ellipse, not a radius. A corner
    // of 30 in a box 20 wide becomes 20, so neighbouring corners meet and do not overlap.
    const double w = std::min(std::abs(corner.width()), r.width()), h = std::min(std::abs(corner.height()), r.height());
    // The corners' ellipses, from the top right one on, each swept a
    // quarter turn in the path's direction.
    const QRectF corners[] = {QRectF(r.right() - w, r.top(), w, h), QRectF(r.right() - w, r.bottom() - h, w, h),
                              QRectF(r.left(), r.bottom() - h, w, h), QRectF(r.left(), r.top(), w, h)};
    const double quarter = std::numbers::pi / 2;
    const double starts[] = {-quarter, 0, quarter, 2 * quarter};
    for (int k = 0; k < 4; ++k) {
        // Clockwise (+1) the corners come top right, bottom right, bottom
        // left, top left; the other way round in reverse.
        const int i = turn > 0 ? k : (4 - k) % 4;
        // Going the other way, a corner starts where it would have ended. The top right one runs
        // from -90 to 0 degrees clockwise, and from 0 back to -90 in reverse.
        const double from = turn > 0 ? starts[i] : starts[i] + quarter;
        const std::vector<QPointF> curves = ArcCurves(corners[i], from, turn * quarter);
        if (k == 0)
            path.MoveTo(toImage.map(curves[0]));
        else
            path.LineTo(toImage.map(curves[0]));
        AddCurves(path, curves, toImage);
    }
    // The LineTo calls drew three of the straight edges; closing draws the fourth.
    path.CloseFigure();
}

void AddArc(FigurePath& path, const QRectF& box, double start, double sweep, ArcEnds ends, bool continueFigure,
            const QTransform& toImage) {
    const QRectF r = box.normalized();
    const std::vector<QPointF> curves = ArcCurves(r, start, sweep);
    // Returns before the path is touched, so an arc without curves leaves no stray point.
    if (curves.empty()) return;
    // A pie starts at the centre: the LineTo draws one radius and closing the figure draws the
    // other.
    if (ends == ArcEnds::Pie) {
        path.MoveTo(toImage.map(r.center()));
        path.LineTo(toImage.map(curves[0]));
    } else if (continueFigure && ends == ArcEnds::Open) {
        path.LineTo(toImage.map(curves[0]));
    } else {
        path.MoveTo(toImage.map(curves[0]));
    }
    AddCurves(path, curves, toImage);
    // Closing gives a pie its second radius and other closed arcs their chord. An open arc stays
    // open, so later lines can go on from its end.
    if (ends != ArcEnds::Open) path.CloseFigure();
}

}  // namespace metafile
