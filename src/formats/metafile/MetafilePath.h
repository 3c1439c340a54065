#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include "formats/metafile/MetafileScan.h"

// A path as GDI records one between BeginPath and EndPath, in image
// coordinates: figures of straight lines and Bézier curves. Each MoveTo
// begins a new figure; CloseFigure closes the figure being drawn and no
// other; a line drawn after it begins a new figure where the last one ended.
// Filling the path fills all its figures together under one fill rule.
namespace metafile {

class FigurePath {
public:
    void MoveTo(QPointF p);
    void LineTo(QPointF p);
    void BezierTo(QPointF c1, QPointF c2, QPointF p);
    void CloseFigure();
    void Clear();
    // Appends the figures of `figures`, as lines.
    void AddFigures(const Figures& figures);

    // No figure with a line or curve in it.
    bool Empty() const;
    // Points held, control points included.
    std::size_t PointCount() const { return points_.size(); }
    QRectF ControlBounds() const;
    // Where the next line would start: the last point, or (0, 0).
    QPointF CurrentPoint() const { return points_.empty() ? QPointF() : points_.back(); }

    // The points Flatten makes at most: one for each point that is not a
    // control point, and CubicSegments for each curve.
    std::uint64_t FlatPoints() const;
    // The figures with their curves flattened (see FlattenCubic for
    // `visible`). A figure that is only a MoveTo is left out.
    Figures Flatten(const QRectF& visible) const;

private:
    enum class Kind : std::uint8_t { Move, Line, Control, CurveEnd };
    void StartFigureIfNeeded();

    std::vector<QPointF> points_;
    std::vector<Kind> kinds_;
    // Index of each figure's MoveTo, and whether the figure is closed.
    std::vector<std::size_t> starts_;
    std::vector<bool> closed_;
};

// Shapes added to a path as figures: given in logical coordinates, mapped
// point by point with `toImage` (an affine map keeps a Bézier curve one).
// `turn` is the sign of the parametric angles swept: +1 from the logical +x
// axis towards +y, -1 the other way.
enum class ArcEnds { Open, Chord, Pie };

void AddEllipse(FigurePath& path, const QRectF& box, int turn, const QTransform& toImage);
// A rectangle with corners rounded by quarters of an ellipse `corner` wide
// and high (cut to the rectangle).
void AddRoundRect(FigurePath& path, const QRectF& box, QSizeF corner, int turn, const QTransform& toImage);
// The arc of the ellipse inscribed in `box` from parametric angle `start`
// through `sweep`. Open, it continues the figure being drawn when
// `continueFigure` (a line leads to its start) or begins one; a chord or a
// pie is a closed figure of its own, the pie's two sides meeting at the
// centre.
void AddArc(FigurePath& path, const QRectF& box, double start, double sweep, ArcEnds ends, bool continueFigure,
            const QTransform& toImage);

}  // namespace metafile
