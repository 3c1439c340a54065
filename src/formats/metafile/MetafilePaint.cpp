// Pens, brushes and the one way into painting: the preamble that measures,
// charges, and sets the painter up.
#include <algorithm>
#include <cmath>
#include <numeric>

#include <QPainter>
#include <QPen>

#include "formats/metafile/MetafileCanvas.h"
#include "formats/metafile/MetafileGeometry.h"

namespace metafile {

bool Canvas::BeginPaint(const QRectF& bounds, const Work& work, double margin) {
    if (!WithinCoordinateLimit(bounds)) return false;
    if (!painter_) {
        Measure(bounds.adjusted(-margin, -margin, margin, margin));
        return false;
    }
    if (!budget_.Afford(work)) return false;
    painter_->setTransform(QTransform());
    ApplyClip();
    return true;
}

void Canvas::Measure(const QRectF& r) {
    if (!WithinCoordinateLimit(r)) return;
    const QRectF n = r.normalized();
    if (!measuredAny_) {
        measured_ = n;
        measuredAny_ = true;
        return;
    }
    measured_.setCoords(std::min(measured_.left(), n.left()), std::min(measured_.top(), n.top()),
                        std::max(measured_.right(), n.right()), std::max(measured_.bottom(), n.bottom()));
}

QColor Canvas::WithRop2(QColor c) const {
    switch (dc_.state.rop2) {
        case rop2::kBlack: return Qt::black;
        case rop2::kWhite: return Qt::white;
        case rop2::kNotCopyPen: return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
        default: return c;
    }
}

bool Canvas::PenFor(QPen& q) const {
    const Pen& p = dc_.state.pen;
    const std::uint32_t kind = p.style & penstyle::kKindMask;
    if (kind == penstyle::kNull) return false;
    q = QPen(WithRop2(p.color));
    const double width = p.width * ScaleOf(ToImage());
    if (!std::isfinite(width)) return false;
    const bool cosmetic = width < 1.0;
    q.setWidthF(cosmetic ? 0.0 : std::min(width, kMaxPenWidth));
    switch (p.style & penstyle::kCapMask) {
        case penstyle::kCapSquare: q.setCapStyle(Qt::SquareCap); break;
        case penstyle::kCapFlat: q.setCapStyle(Qt::FlatCap); break;
        default: q.setCapStyle(Qt::RoundCap); break;
    }
    switch (p.style & penstyle::kJoinMask) {
        case penstyle::kJoinBevel: q.setJoinStyle(Qt::BevelJoin); break;
        case penstyle::kJoinMiter: q.setJoinStyle(Qt::MiterJoin); break;
        default: q.setJoinStyle(Qt::RoundJoin); break;
    }
    q.setMiterLimit(std::clamp(dc_.state.miterLimit, 1.0, 100.0));
    // Dash lengths: GDI's own pixel patterns for thin pens; for wide pens
    // Qt's patterns, which scale with the width as GDI's do.
    switch (kind) {
        case penstyle::kDash: cosmetic ? q.setDashPattern({18, 6}) : q.setStyle(Qt::DashLine); break;
        case penstyle::kDot: cosmetic ? q.setDashPattern({3, 3}) : q.setStyle(Qt::DotLine); break;
        case penstyle::kDashDot: cosmetic ? q.setDashPattern({9, 6, 3, 6}) : q.setStyle(Qt::DashDotLine); break;
        case penstyle::kDashDotDot:
            cosmetic ? q.setDashPattern({9, 3, 3, 3, 3, 3}) : q.setStyle(Qt::DashDotDotLine);
            break;
        case penstyle::kAlternate: q.setDashPattern({1, 1}); break;
        case penstyle::kUserStyle: {  // lengths in logical units
            QList<qreal> pattern;
            double sum = 0;
            const double unit = cosmetic ? 1.0 : std::max(p.width, 1e-9);
            for (double d : p.dashes) {
                const double v = std::clamp(d / unit, 0.0, 1000.0);
                pattern.append(v);
                sum += v;
            }
            if (pattern.size() % 2 == 1) pattern.append(pattern.back());
            if (!pattern.isEmpty() && sum > 0.01) q.setDashPattern(pattern);
            break;
        }
        default: break;
    }
    return true;
}

// The stroker cuts a dashed outline into one piece per dash; when that
// would make the path hold more than kMaxPathPoints the line is drawn solid
// (dashes that fine look solid anyway).
Work Canvas::StrokeWorkFor(const QPainterPath& image, QPen& pen) const {
    double period = 0;
    if (pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen) {
        const QList<qreal> pattern = pen.dashPattern();
        period = std::accumulate(pattern.begin(), pattern.end(), 0.0) * std::max(pen.widthF(), 1.0);
    }
    double dashes = 0;
    const Work work = StrokeWork(image, pen.widthF(), period, size_, &dashes);
    if (period <= 0 || work.points <= kMaxPathPoints) return work;
    pen.setStyle(Qt::SolidLine);
    return StrokeWork(image, pen.widthF(), 0, size_);
}

Work Canvas::FillWorkFor(const QRectF& bounds, const Brush& brush) const {
    Work work{PixelsUnder(bounds, size_), 0, 0};
    if (brush.kind == Brush::Kind::Hatched && dc_.state.bkMode == kBkOpaque) work.pixels *= 2;
    // A monochrome tile is coloured afresh for every fill.
    if (brush.kind == Brush::Kind::Mono) work.pixels += double(brush.pattern.width()) * brush.pattern.height();
    return work;
}

void Canvas::FillWith(const QPainterPath& image, const Brush& brush) {
    switch (brush.kind) {
        case Brush::Kind::Null: return;
        case Brush::Kind::Solid: painter_->fillPath(image, WithRop2(brush.color)); return;
        case Brush::Kind::Hatched: {
            static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                          Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            if (dc_.state.bkMode == kBkOpaque) painter_->fillPath(image, dc_.state.bkColor);
            const bool known = brush.hatch >= 0 && brush.hatch < 6;
            painter_->fillPath(image, QBrush(WithRop2(brush.color), known ? kHatches[brush.hatch] : Qt::SolidPattern));
            return;
        }
        case Brush::Kind::Pattern:
            if (brush.pattern.isNull())
                painter_->fillPath(image, WithRop2(brush.color));
            else
                painter_->fillPath(image, QBrush(brush.pattern));
            return;
        case Brush::Kind::Mono: {
            if (brush.pattern.isNull()) return;
            // A monochrome pattern takes the text colour for 0 bits and the
            // background colour for 1 bits.
            QImage tile = brush.pattern.convertToFormat(QImage::Format_ARGB32);
            const QRgb fore = dc_.state.textColor.rgb(), back = dc_.state.bkColor.rgb();
            for (int y = 0; y < tile.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
                for (int x = 0; x < tile.width(); ++x) row[x] = (qGray(row[x]) >= 128) ? back : fore;
            }
            painter_->fillPath(image, QBrush(tile));
            return;
        }
    }
}

void Canvas::FillShape(const QPainterPath& image, const Brush& brush, Qt::FillRule rule) {
    QPainterPath filled = image;
    filled.setFillRule(rule);
    FillWith(filled, brush);
}

void Canvas::Draw(const QPainterPath& image, bool fill, bool stroke) {
    if (Rop2DrawsNothing() || image.isEmpty()) return;
    QPen pen;
    const bool hasPen = stroke && PenFor(pen);
    const bool hasFill = fill && dc_.state.brush.kind != Brush::Kind::Null;
    if (!hasPen && !hasFill) return;
    const QRectF bounds = image.controlPointRect();
    Work work;
    if (hasFill) work += FillWorkFor(bounds, dc_.state.brush);
    if (hasPen) work += StrokeWorkFor(image, pen);
    const double halfPen = hasPen ? std::max(pen.widthF(), 1.0) / 2 : 0;
    if (!BeginPaint(bounds, work, halfPen)) return;
    if (hasFill)
        FillShape(image, dc_.state.brush, dc_.state.polyFillMode == kFillWinding ? Qt::WindingFill : Qt::OddEvenFill);
    if (hasPen) {
        // GDI's pen at x = 10 paints pixel column 10, whose centre is 10.5.
        painter_->setTransform(QTransform::fromTranslate(0.5, 0.5));
        painter_->strokePath(image, pen);
        painter_->setTransform(QTransform());
    }
}

}  // namespace metafile
