#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <QPointF>
#include <QRect>
#include <QRectF>

#include "formats/metafile/MetafileRegion.h"

// Scan conversion of figures into spans of pixels under GDI's rules. The
// pixel (x, y) stands for the point (x, y) of image coordinates: it is
// inside a figure when that point is, and a point on an edge counts only on
// the figure's left and top edges. A rectangle from (l, t) to (r, b) thus
// covers columns l to r - 1 and rows t to b - 1, exactly the pixels FillRect
// covers. Coordinates are taken to 1/16 pixel, as GDI takes device
// coordinates in its advanced mode, and the arithmetic after that is exact.
namespace metafile {

enum class FillRule { Alternate, Winding };

// Polylines in image coordinates, one after another: each figure is the
// points up to its end. Filled, every figure is closed; stroked, only those
// marked closed are.
struct Figures {
    struct Figure {
        std::size_t end;  // one past the figure's last point
        bool closed;
    };
    std::vector<QPointF> points;
    std::vector<Figure> figures;

    // Ends the figure of the points added since the last one (nothing when
    // there are none).
    void EndFigure(bool closed);
    void Add(std::span<const QPointF> figure, bool closed);
    void Append(const Figures& more);
    bool Empty() const { return figures.empty(); }
    std::size_t Begin(std::size_t figure) const { return figure == 0 ? 0 : figures[figure - 1].end; }
    QRectF Bounds() const;
};

// The smallest rectangle holding the points (a null one for none).
QRectF BoundsOf(std::span<const QPointF> points);

// Sends the spans of the rows [y0, y1), which are all the same: in order,
// apart, none touching the next, cut to the area scanned.
using BandSink = std::function<void(int y0, int y1, std::span<const Span> spans)>;

// Prepared once, run once. Preparing sorts the edges and says what running
// costs, so that the work is charged before it is done.
class ScanConverter {
public:
    // The figures' pixels inside `area` (normally the picture, or the part
    // of it that a clip leaves).
    ScanConverter(const Figures& figures, FillRule rule, const QRect& area);

    // What Run walks: for each row, the edges that cross it; rows where
    // only upright edges cross are walked once for all the rows between two
    // ends of edges. The spans Run sends are at most half as many.
    std::uint64_t Crossings() const { return crossings_; }
    void Run(const BandSink& sink);

private:
    struct Edge {
        int top, bottom;       // rows [top, bottom) it crosses
        std::int64_t q, r, d;  // where it crosses the row: q + r / d sixteenths, 0 <= r < d
        std::int64_t stepQ, stepR;
        int winding;  // +1 going down, -1 going up
        int x;        // first column right of the crossing
    };
    void AddEdge(QPointF a, QPointF b);
    void CountCrossings();
    void SortActive();
    void MakeSpans();

    FillRule rule_;
    QRect area_;
    std::vector<Edge> edges_;  // by top row
    std::vector<Edge*> active_;
    std::vector<Span> spans_;
    std::uint64_t crossings_ = 0;
};

// The region of the pixels a prepared scan covers. Costs the scan's
// crossings and makes at most half as many rectangles.
PixelRegion RegionOf(ScanConverter& scan);

}  // namespace metafile
