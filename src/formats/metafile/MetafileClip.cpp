// Clipping: regions made from rectangles, paths and region objects, and how
// they combine with the clip region.
#include <algorithm>
#include <cmath>

#include <QPainter>

#include "formats/metafile/MetafileCanvas.h"
#include "formats/metafile/MetafileGeometry.h"

namespace metafile {
namespace {

// Sutherland-Hodgman: the part of a polygon inside a rectangle. Inside the
// rectangle the result fills (odd-even or winding) exactly as the polygon.
QPolygonF ClipPolygon(const QPolygonF& polygon, const QRectF& box) {
    QPolygonF out = polygon;
    for (int edge = 0; edge < 4 && !out.isEmpty(); ++edge) {
        auto inside = [&](QPointF p) {
            switch (edge) {
                case 0: return p.x() >= box.left();
                case 1: return p.x() <= box.right();
                case 2: return p.y() >= box.top();
                default: return p.y() <= box.bottom();
            }
        };
        auto cross = [&](QPointF a, QPointF b) {
            const bool vertical = edge < 2;
            const double at = edge == 0 ? box.left() : edge == 1 ? box.right() : edge == 2 ? box.top() : box.bottom();
            const double t = vertical ? (at - a.x()) / (b.x() - a.x()) : (at - a.y()) / (b.y() - a.y());
            return QPointF(a.x() + t * (b.x() - a.x()), a.y() + t * (b.y() - a.y()));
        };
        const QPolygonF in = out;
        out.clear();
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QPointF a = in[i], b = in[(i + 1) % in.size()];
            if (inside(a)) {
                out.append(a);
                if (!inside(b)) out.append(cross(a, b));
            } else if (inside(b)) {
                out.append(cross(a, b));
            }
        }
    }
    return out;
}

// How many rectangles combining two banded regions can walk and make: at
// most one band per band of either, each with the rectangles of both.
std::uint64_t CombineBound(const QRegion& a, const QRegion& b) {
    auto shape = [](const QRegion& r, std::uint64_t& bands, std::uint64_t& widest) {
        bands = 0;
        widest = 0;
        std::uint64_t inBand = 0;
        int top = 0;
        for (const QRect& rect : r) {
            if (bands == 0 || rect.top() != top) {
                ++bands;
                top = rect.top();
                inBand = 0;
            }
            widest = std::max(widest, ++inBand);
        }
    };
    std::uint64_t bandsA, widestA, bandsB, widestB;
    shape(a, bandsA, widestA);
    shape(b, bandsB, widestB);
    return (bandsA + bandsB + 1) * (widestA + widestB + 1);
}

}  // namespace

void Canvas::ApplyClip() {
    if (dc_.state.clip)
        painter_->setClipRegion(*dc_.state.clip);
    else
        painter_->setClipping(false);
}

// Regions are made only around the picture: what lies further out can never
// show, and Qt's polygon regions misbehave (leak) with far-away corners.
QRegion Canvas::ToRegion(const QPainterPath& image) const {
    if (!painter_ || image.isEmpty() || !WithinCoordinateLimit(image.controlPointRect())) return QRegion();
    const double margin = std::max(size_.width(), size_.height()) + 16.0;
    const QRectF box(-margin, -margin, size_.width() + 2 * margin, size_.height() + 2 * margin);
    const QPolygonF polygon = ClipPolygon(image.toFillPolygon(), box);
    QPolygon pixels;
    pixels.reserve(polygon.size());
    for (QPointF p : polygon) pixels.append(QPoint(int(std::lround(p.x())), int(std::lround(p.y()))));
    return QRegion(pixels, image.fillRule());
}

// The union of many rectangles, merged pairwise like a merge sort: adding
// them one by one to a growing region walks it each time.
QRegion Canvas::RegionOfRects(std::span<const QRectF> rects, const QTransform& toImage) {
    if (!painter_ || !budget_.Afford(Work{0, 0, rects.size()})) return QRegion();
    const bool axisAligned = toImage.type() <= QTransform::TxScale;
    std::vector<QRegion> parts;
    parts.reserve(rects.size());
    for (const QRectF& rect : rects) {
        if (!axisAligned) {
            parts.push_back(ToRegion(toImage.map(RectOutline(rect.normalized()))));
            continue;
        }
        // The pixels a rectangle's polygon region would cover, made directly.
        const QRectF r = toImage.mapRect(rect.normalized());
        if (!WithinCoordinateLimit(r)) continue;
        const double margin = std::max(size_.width(), size_.height()) + 16.0;
        const QRectF inside =
            r.intersected(QRectF(-margin, -margin, size_.width() + 2 * margin, size_.height() + 2 * margin));
        const long left = std::lround(inside.left()), top = std::lround(inside.top());
        const long right = std::lround(inside.right()), bottom = std::lround(inside.bottom());
        if (right > left && bottom > top) parts.emplace_back(int(left), int(top), int(right - left), int(bottom - top));
    }
    if (parts.empty()) return QRegion();
    for (std::size_t step = 1; step < parts.size(); step *= 2) {
        for (std::size_t i = 0; i + step < parts.size(); i += 2 * step) {
            const std::uint64_t walked = std::uint64_t(parts[i].rectCount()) + parts[i + step].rectCount();
            if (!budget_.Afford(Work{0, 0, walked})) return QRegion();
            parts[i] = parts[i].united(parts[i + step]);
            parts[i + step] = QRegion();
        }
    }
    return parts.front();
}

// A measuring canvas keeps no clip region: the bounds it collects are those
// of what is drawn, clipped or not.
void Canvas::CombineClip(const QRegion& r, int mode) {
    if (!painter_) return;
    const QRegion all(0, 0, size_.width(), size_.height());
    const QRegion base = dc_.state.clip.value_or(all);
    if (mode < clipmode::kAnd || mode > clipmode::kCopy) return;
    if (mode != clipmode::kCopy && !budget_.Afford(Work{0, 0, CombineBound(base, r)})) return;
    switch (mode) {
        case clipmode::kAnd: dc_.state.clip = base.intersected(r); break;
        case clipmode::kOr:
            if (dc_.state.clip) dc_.state.clip = base.united(r);
            break;
        case clipmode::kXor: dc_.state.clip = base.xored(r); break;
        case clipmode::kDiff: dc_.state.clip = base.subtracted(r); break;
        default: dc_.state.clip = r; break;
    }
}

void Canvas::IntersectClipRect(const QRectF& r) {
    CombineClip(ToRegion(Mapped(RectOutline(r.normalized()))), clipmode::kAnd);
}

void Canvas::ExcludeClipRect(const QRectF& r) {
    CombineClip(ToRegion(Mapped(RectOutline(r.normalized()))), clipmode::kDiff);
}

void Canvas::OffsetClip(QPointF d) {
    if (!dc_.state.clip) return;
    const QTransform m = ToImage();
    const QPointF shift = m.map(d) - m.map(QPointF(0, 0));
    if (!WithinCoordinateLimit(QRectF(shift, QSizeF(0, 0)))) return;
    dc_.state.clip->translate(int(std::lround(shift.x())), int(std::lround(shift.y())));
}

void Canvas::SelectClipRects(std::span<const QRectF> rects, int mode) {
    if (rects.empty()) {
        if (mode == clipmode::kCopy) dc_.state.clip.reset();  // no region: no clipping
        return;
    }
    CombineClip(RegionOfRects(rects, deviceToImage_), mode);
}

void Canvas::SelectClipRegion(const Region* region) {
    if (!region) {
        dc_.state.clip.reset();
        return;
    }
    CombineClip(RegionOfRects(region->rects, ToImage()), clipmode::kCopy);
}

void Canvas::SelectClipPath(int mode) {
    dc_.path.open = false;
    dc_.path.figures.setFillRule(dc_.state.polyFillMode == kFillWinding ? Qt::WindingFill : Qt::OddEvenFill);
    CombineClip(ToRegion(dc_.path.figures), mode);
    AbortPath();
}

}  // namespace metafile
