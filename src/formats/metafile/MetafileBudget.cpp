#include "formats/metafile/MetafileBudget.h"

#include <algorithm>
#include <cmath>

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

}  // namespace metafile
