#pragma once

#include <cstdint>
#include <vector>

#include <QPointF>
#include <QRectF>

// Curves as the player draws them: Bézier curves flattened into a bounded
// number of straight segments, and elliptic arcs as Bézier curves.
namespace metafile {

// How far a flattened curve may stray from the curve, in pixels.
inline constexpr double kFlatness = 0.25;
// The most segments one curve becomes. A curve that needs more for the
// flatness is larger than any picture many times over; its parts near the
// picture keep the flatness, those far away get what is left.
inline constexpr std::uint32_t kMaxCurveSegments = 256;

// The segments FlattenCubic makes of the curve at most: as many as the
// flatness needs (Wang's bound), no more than kMaxCurveSegments.
std::uint32_t CubicSegments(QPointF p0, QPointF p1, QPointF p2, QPointF p3);

// Appends the points of the curve after p0, the last one p3. A part of the
// curve whose control points all lie beyond one side of `visible` becomes a
// straight line: the curve and the line differ only inside the hull of those
// control points, so nothing changes inside `visible` (the picture, grown by
// whatever a pen adds around the line).
void FlattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, const QRectF& visible, std::vector<QPointF>& out);

// The arc of the ellipse inscribed in `box` from parametric angle `start`
// through `sweep` (radians; a positive sweep turns from the +x axis towards
// the +y axis), as Bézier curves: the start point, then three control points
// for each piece. Pieces span at most an eighth of a turn, so the curves stay
// within a few hundred-thousandths of the radius of the ellipse; the sweep is
// cut to ten turns.
std::vector<QPointF> ArcCurves(const QRectF& box, double start, double sweep);

// The point of the ellipse inscribed in `box` at parametric angle `angle`.
QPointF EllipsePoint(const QRectF& box, double angle);
// The parametric angle of the ellipse inscribed in `box` where the ray from
// its centre through `p` meets it (how GDI names an arc's ends).
double EllipseAngle(const QRectF& box, QPointF p);

}  // namespace metafile
