#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <QPointF>
#include <QRectF>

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

}  // namespace metafile
