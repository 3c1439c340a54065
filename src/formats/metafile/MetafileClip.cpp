// Clipping: regions made from rectangles, paths and region objects, and how
// they combine with the clip region. Regions are banded rectangles of the
// picture's pixels (PixelRegion), each charged before it is made.
#include <algorithm>
#include <cmath>

#include "formats/metafile/MetafileCanvas.h"
#include "formats/metafile/MetafileGeometry.h"

namespace metafile {
namespace {

// Offsets beyond this move any region off the picture.
constexpr double kMaxOffset = 1 << 28;

// The pixels of a rectangle of image coordinates on `picture`: its edges
// rounded to the nearest pixel, as device coordinates are.
QRect PixelsOf(const QRectF& r, const QRect& picture) {
    const QRectF in = r.normalized().intersected(QRectF(picture).adjusted(-1, -1, 1, 1));
    if (in.isEmpty()) return QRect();
    const int left = int(std::lround(in.left())), top = int(std::lround(in.top()));
    const int right = int(std::lround(in.right())), bottom = int(std::lround(in.bottom()));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(picture);
}

}  // namespace

std::optional<PixelRegion> Canvas::RegionOfFigures(const Figures& figures, FillRule rule) {
    ScanConverter scan(figures, rule, Picture());
    if (!budget_.Afford(Work{0, 0, scan.Crossings() / 2, scan.Crossings()})) return std::nullopt;
    return RegionOf(scan);
}

std::optional<PixelRegion> Canvas::RegionOfRects(std::span<const QRectF> rects, const QTransform& toImage) {
    if (!budget_.Afford(Work{0, 0, rects.size(), 0})) return std::nullopt;
    if (toImage.type() > QTransform::TxScale) {
        // Turned rectangles are polygons; together they cover their union.
        Figures figures;
        figures.points.reserve(4 * rects.size());
        for (const QRectF& r : rects) {
            const QPointF corners[] = {toImage.map(r.topLeft()), toImage.map(r.topRight()),
                                       toImage.map(r.bottomRight()), toImage.map(r.bottomLeft())};
            figures.Add(corners, true);
        }
        return RegionOfFigures(figures, FillRule::Winding);
    }
    std::vector<QRect> pixels;
    pixels.reserve(rects.size());
    for (const QRectF& r : rects) {
        const QRectF mapped = toImage.mapRect(r.normalized());
        if (!WithinCoordinateLimit(mapped)) continue;
        const QRect p = PixelsOf(mapped, Picture());
        if (!p.isEmpty()) pixels.push_back(p);
    }
    if (!budget_.Afford(Work{0, 0, PixelRegion::RectsCost(pixels), 0})) return std::nullopt;
    return PixelRegion::FromRects(pixels);
}

std::optional<PixelRegion> Canvas::RegionOfRect(const QRectF& logical) {
    return RegionOfRects(std::span<const QRectF>(&logical, 1), ToImage());
}

// A measuring canvas keeps no clip region: the bounds it collects are those
// of what is drawn, clipped or not.
void Canvas::CombineClip(const PixelRegion& r, int mode) {
    if (!target_ || mode < clipmode::kAnd || mode > clipmode::kCopy) return;
    if (mode == clipmode::kCopy) {
        dc_.state.clip = r.Cut(Picture());
        return;
    }
    if (mode == clipmode::kOr && !dc_.state.clip) return;  // the whole picture already
    const PixelRegion base = dc_.state.clip.value_or(PixelRegion(Picture()));
    if (!budget_.Afford(Work{0, 0, PixelRegion::CombineCost(base, r), 0})) return;
    static constexpr RegionOp kOps[] = {RegionOp::And, RegionOp::Or, RegionOp::Xor, RegionOp::Diff};
    dc_.state.clip = PixelRegion::Combine(base, r, kOps[mode - clipmode::kAnd]);
}

void Canvas::IntersectClipRect(const QRectF& r) {
    if (!target_) return;
    if (const auto region = RegionOfRect(r)) CombineClip(*region, clipmode::kAnd);
}

void Canvas::ExcludeClipRect(const QRectF& r) {
    if (!target_) return;
    if (const auto region = RegionOfRect(r)) CombineClip(*region, clipmode::kDiff);
}

void Canvas::OffsetClip(QPointF d) {
    if (!dc_.state.clip) return;
    const QTransform m = ToImage();
    const QPointF shift = m.map(d) - m.map(QPointF(0, 0));
    if (!std::isfinite(shift.x()) || !std::isfinite(shift.y())) return;
    if (!budget_.Afford(Work{0, 0, dc_.state.clip->RectCount(), 0})) return;
    const int dx = int(std::lround(std::clamp(shift.x(), -kMaxOffset, kMaxOffset)));
    const int dy = int(std::lround(std::clamp(shift.y(), -kMaxOffset, kMaxOffset)));
    dc_.state.clip = dc_.state.clip->Offset(dx, dy, Picture());
}

void Canvas::SelectClipRects(std::span<const QRectF> rects, int mode) {
    if (rects.empty()) {
        if (mode == clipmode::kCopy) dc_.state.clip.reset();  // no region: no clipping
        return;
    }
    if (!target_) return;
    if (const auto region = RegionOfRects(rects, deviceToImage_)) CombineClip(*region, mode);
}

void Canvas::SelectClipRegion(const Region* region) {
    if (!region) {
        dc_.state.clip.reset();
        return;
    }
    if (!target_) return;
    if (const auto r = RegionOfRects(region->rects, ToImage())) CombineClip(*r, clipmode::kCopy);
}

void Canvas::SelectClipPath(int mode) {
    dc_.path.open = false;
    const FigurePath& path = dc_.path.figures;
    if (target_ && AffordPoints(path.FlatPoints())) {
        const FillRule rule =
            dc_.path.winding || dc_.state.polyFillMode == kFillWinding ? FillRule::Winding : FillRule::Alternate;
        const Figures figures = path.Flatten(QRectF(Picture()).adjusted(-2, -2, 2, 2));
        if (const auto region = RegionOfFigures(figures, rule)) CombineClip(*region, mode);
    }
    AbortPath();
}

}  // namespace metafile
