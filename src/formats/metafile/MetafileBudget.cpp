#include "formats/metafile/MetafileBudget.h"

#include <algorithm>
#include <cmath>

#include <QPainterPath>

namespace metafile {
namespace {

// A file of n bytes holds at most n/8 records; these limits only bite for
// files that load the rasteriser on purpose. The pixel budget, a quarter of a
// billion fill pixels plus four times the picture (see kStrokePixelCost), is
// about a second of drawing: a page covered a few times over, tens of
// thousands of lines, text and all, stays well inside it, and a hostile file
// stops there. Region operations walk some 10 million rectangles a second.
constexpr std::uint64_t kMaxRecords = 1'000'000;
constexpr std::uint64_t kMaxPoints = 4'000'000;
constexpr std::uint64_t kMaxRegionRects = 5'000'000;
// Scan conversion walks an edge crossing in 5 to 50 ns: the more edges
// cross one row, the longer putting them in order takes.
constexpr std::uint64_t kMaxCrossings = 50'000'000;
constexpr double kBasePixels = 2.5e8, kPicturesOfPixels = 4;
// Dashes cost the stroker about this many path elements each.
constexpr double kPointsPerDash = 8;
constexpr double kCoordinateLimit = 1e7;

}  // namespace

WorkBudget::WorkBudget(QSize picture) {
    limit_.pixels = kBasePixels + kPicturesOfPixels * double(picture.width()) * double(picture.height());
    limit_.points = kMaxPoints;
    limit_.regionRects = kMaxRegionRects;
    limit_.crossings = kMaxCrossings;
}

bool WorkBudget::Afford(const Work& work) {
    if (spent_) return false;
    charged_.pixels += std::max(work.pixels, 0.0);
    charged_.points += work.points;
    charged_.regionRects += work.regionRects;
    charged_.crossings += work.crossings;
    spent_ = charged_.pixels > limit_.pixels || charged_.points > limit_.points ||
             charged_.regionRects > limit_.regionRects || charged_.crossings > limit_.crossings;
    return !spent_;
}

void WorkBudget::CountRecord() {
    if (++records_ > kMaxRecords) spent_ = true;
}

double PixelsUnder(const QRectF& image, QSize picture) {
    const QRectF inside = image.normalized().intersected(QRectF(0, 0, picture.width(), picture.height()));
    return inside.isEmpty() ? 0.0 : (inside.width() + 2) * (inside.height() + 2);
}

bool WithinCoordinateLimit(const QRectF& r) {
    const double v[] = {r.left(), r.top(), r.right(), r.bottom()};
    for (double x : v)
        if (!std::isfinite(x) || std::abs(x) >= kCoordinateLimit) return false;
    return true;
}

Work StrokeWork(const QPainterPath& image, double width, double dashPeriod, QSize picture, double* dashes) {
    // Each segment of the control polygon sweeps a band as long as the
    // segment and as wide as the pen; its bounding box clipped to the
    // picture bounds what the rasteriser walks for it.
    const double band = std::max(width, 1.0) + 2;
    Work work;
    work.points = std::uint64_t(image.elementCount());
    double length = 0;
    for (int i = 1; i < image.elementCount(); ++i) {
        const QPainterPath::Element a = image.elementAt(i - 1), b = image.elementAt(i);
        if (b.isMoveTo()) continue;
        const double segment = std::hypot(b.x - a.x, b.y - a.y);
        length += segment;
        const QRectF box = QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y))
                               .normalized()
                               .adjusted(-band / 2, -band / 2, band / 2, band / 2);
        work.pixels += kStrokeSegmentCost +
                       kStrokePixelCost * std::max(1.0, std::min(PixelsUnder(box, picture), (segment + band) * band));
    }
    const double count = dashPeriod > 0 ? length / dashPeriod : 0;
    if (dashes) *dashes = count;
    work.points += std::uint64_t(std::min(count * kPointsPerDash, 1e15));
    return work;
}

}  // namespace metafile
