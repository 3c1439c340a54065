#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <QPointF>
#include <QSize>

#include "formats/metafile/MetafileScan.h"

// Pens as GDI draws them. A one-pixel (cosmetic) pen walks pixels, its style
// counted in pixels; a wide or geometric pen becomes the outline of what it
// covers, polygons filled together under the winding rule.
namespace metafile {

// ---- One-pixel pens ---------------------------------------------------------

enum class CosmeticStyle { Solid, Dash, Dot, DashDot, DashDotDot, Alternate };

// The dashes and gaps of a style, in pixels, dash first (PS_DOT's are those
// of the picture canvas's dotted pen); empty for a solid line.
std::vector<int> CosmeticPattern(CosmeticStyle style);

// The pixels [x0, x1) of row y; `dash` false where a styled line has a gap.
struct PixelRun {
    int y, x0, x1;
    bool dash;
};
using RunSink = std::function<void(const PixelRun&)>;

// One-pixel lines on a picture, each from the pixel nearest its start up to
// but not including the pixel nearest its end, in the picture canvas's line
// rule (LineSpan). A styled pattern runs on from one line to the next until
// Restart. Lines are cut to the picture before they are walked: the part
// outside costs nothing.
class CosmeticLines {
public:
    // `pattern`: dash and gap lengths in pixels (see CosmeticPattern), at
    // most 16 of them; empty draws solid.
    CosmeticLines(QSize picture, std::vector<int> pattern);

    // The pixels Line would paint: its cost, known before it runs.
    std::uint64_t Pixels(QPointF from, QPointF to) const;
    void Line(QPointF from, QPointF to, const RunSink& sink);
    void Restart() { phase_ = 0; }

private:
    QSize picture_;
    std::vector<int> pattern_;
    std::int64_t period_ = 0;
    std::int64_t phase_ = 0;
};

// ---- Wide pens --------------------------------------------------------------

enum class LineCap { Round, Square, Flat };
enum class LineJoin { Round, Bevel, Miter };

struct WidePen {
    double width = 1;  // pixels
    LineCap cap = LineCap::Round;
    LineJoin join = LineJoin::Round;
    // A miter longer than this many half widths is cut as a bevel (GDI's
    // miter length over the pen's width).
    double miterLimit = 10;
};

// The points of a round cap or join of a pen `width` wide: enough for the
// flatness, from 8 to 256.
std::uint32_t RoundPoints(double width);

// How many dashes CutDashes makes of the lines, at most: known before they
// are cut, so that patterns too fine to see can be drawn solid instead.
double DashCount(const Figures& lines, std::span<const double> pattern);
// Each figure cut into its dashes, open figures, the pattern (dash and gap
// lengths in pixels, dash first) starting afresh at each figure.
Figures CutDashes(const Figures& lines, std::span<const double> pattern);

// The points StrokeOutline makes at most.
std::uint64_t OutlinePoints(const Figures& lines, const WidePen& pen);
// Polygons whose union is what the pen covers along the lines: a body for
// each segment, a join at each corner (and where a closed figure closes), a
// cap at each end of an open figure. All turn the same way, so that the
// winding rule fills their union.
Figures StrokeOutline(const Figures& lines, const WidePen& pen);

}  // namespace metafile
