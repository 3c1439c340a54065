// Drawing that is not a figure: pixels, blits of embedded bitmaps, pattern
// blits, regions and gradients.
#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include "formats/metafile/MetafileCanvas.h"
#include "formats/metafile/MetafileGeometry.h"

namespace metafile {
namespace {

QPainterPath RegionPath(const Region& region) {
    QPainterPath logical;
    for (const QRectF& r : region.rects) logical.addRect(r.normalized());
    logical.setFillRule(Qt::WindingFill);
    return logical;
}

// Raster operations beyond a plain copy, as far as they make sense on a
// picture with a transparent background: the mask tricks (AND a mask, then
// OR or XOR the image) come out right.
QPainter::CompositionMode PrepareSource(QImage& image, std::uint32_t rop) {
    auto keyOut = [&image](QRgb key) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
        }
    };
    switch (rop) {
        case rop3::kNotSrcCopy: image.invertPixels(); break;
        case rop3::kSrcAnd: keyOut(0xFFFFFF); return QPainter::CompositionMode_Multiply;
        case rop3::kSrcPaint: keyOut(0); return QPainter::CompositionMode_Lighten;
        case rop3::kSrcInvert: keyOut(0); return QPainter::CompositionMode_Difference;
        default: break;
    }
    return QPainter::CompositionMode_SourceOver;
}

}  // namespace

void Canvas::SetPixel(QPointF p, QColor c) {
    const QPointF q = ToImage().map(p);
    const double side = std::max(1.0, ScaleOf(deviceToImage_));
    const QRectF r(q.x(), q.y(), side, side);
    if (!BeginPaint(r, Work{PixelsUnder(r, size_), 0, 0})) return;
    painter_->fillRect(r, c);
}

void Canvas::Blit(const BitmapSource& bitmap, const QRectF& dest, const QRectF& source, bool sourceInDibRows,
                  std::uint32_t rop) {
    if (rop == rop3::kDestinationUnchanged || !bitmap.decode) return;
    const std::int64_t width = bitmap.extent.width, height = bitmap.extent.height;
    if (width <= 0 || height <= 0) return;  // not a bitmap we can decode
    if (source.width() <= 0 || source.height() <= 0 || dest.width() == 0 || dest.height() == 0) return;
    const QTransform m = ToImage();
    const QPolygonF to{m.map(dest.topLeft()), m.map(dest.topRight()), m.map(dest.bottomRight()),
                       m.map(dest.bottomLeft())};
    const QPolygonF from{source.topLeft(), source.topRight(), source.bottomRight(), source.bottomLeft()};
    const QRectF bounds = to.boundingRect();
    QTransform t;
    if (!QTransform::quadToQuad(from, to, t)) return;
    // The whole bitmap is decoded, and may be converted for the raster
    // operation, before its part is drawn.
    const double bitmapPixels = double(width) * double(height);
    if (!BeginPaint(bounds, Work{PixelsUnder(bounds, size_) + kBitmapPixelCost * bitmapPixels, 0, 0})) return;

    const Dib dib = bitmap.decode();
    decodedPixels_ += bitmapPixels;
    if (dib.image.isNull()) return;
    QRectF part = source;
    // DIB coordinates start at the bottom row of a bottom-up bitmap.
    if (sourceInDibRows && dib.bottomUp) part.moveTop(dib.image.height() - source.top() - source.height());
    const QPolygonF partCorners{part.topLeft(), part.topRight(), part.bottomRight(), part.bottomLeft()};
    if (!QTransform::quadToQuad(partCorners, to, t)) return;
    QImage image = dib.image;
    const QPainter::CompositionMode mode = PrepareSource(image, rop);
    const bool shrinks = std::abs(t.m11()) < 1 || std::abs(t.m22()) < 1;
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, shrinks || dc_.state.stretchMode == kStretchHalftone);
    painter_->setCompositionMode(mode);
    painter_->setTransform(t);
    painter_->drawImage(part, image, part);
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_->setTransform(QTransform());
}

void Canvas::PatBlt(const QRectF& dest, std::uint32_t rop) {
    if (rop == rop3::kDestinationUnchanged || Rop2DrawsNothing()) return;
    const QPainterPath box = Mapped(RectOutline(dest.normalized()));
    const QRectF bounds = box.controlPointRect();
    if (!BeginPaint(bounds, FillWorkFor(bounds, dc_.state.brush))) return;
    switch (rop) {
        case rop3::kBlackness: painter_->fillPath(box, Qt::black); break;
        case rop3::kWhiteness: painter_->fillPath(box, Qt::white); break;
        case rop3::kDstInvert:
        case rop3::kPatInvert:
            painter_->setCompositionMode(QPainter::CompositionMode_Difference);
            painter_->fillPath(box, rop == rop3::kDstInvert ? QColor(Qt::white) : dc_.state.brush.color);
            painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
            break;
        default: FillWith(box, dc_.state.brush); break;  // PATCOPY and the rest
    }
}

void Canvas::FillRegion(const Region& region, const Brush* brush) {
    if (Rop2DrawsNothing() || region.rects.empty() || !AffordPoints(4 * region.rects.size())) return;
    const Brush& fill = brush ? *brush : dc_.state.brush;
    const QPainterPath image = Mapped(RegionPath(region));
    const QRectF bounds = image.controlPointRect();
    if (!BeginPaint(bounds, FillWorkFor(bounds, fill))) return;
    FillShape(image, fill, Qt::WindingFill);
}

void Canvas::FrameRegion(const Region& region, const Brush& brush, QSizeF stroke) {
    if (Rop2DrawsNothing() || region.rects.empty() || !AffordPoints(4 * region.rects.size())) return;
    const QPainterPath image = Mapped(RegionPath(region).simplified());
    const double width = std::max(std::abs(stroke.width()), std::abs(stroke.height())) * ScaleOf(ToImage());
    if (!std::isfinite(width)) return;
    QPen pen(WithRop2(brush.color));
    pen.setWidthF(width < 1 ? 0.0 : std::min(width, kMaxPenWidth));
    if (!BeginPaint(image.controlPointRect(), StrokeWorkFor(image, pen), std::max(pen.widthF(), 1.0) / 2)) return;
    painter_->setTransform(QTransform::fromTranslate(0.5, 0.5));
    painter_->strokePath(image, pen);
    painter_->setTransform(QTransform());
}

void Canvas::GradientRect(const Vertex& a, const Vertex& b, bool vertical) {
    if (Rop2DrawsNothing() || !AffordPoints(4)) return;
    const QTransform m = ToImage();
    const QPainterPath box = Mapped(RectOutline(QRectF(a.p, b.p).normalized()));
    const QRectF bounds = box.controlPointRect();
    if (!BeginPaint(bounds, Work{PixelsUnder(bounds, size_), 0, 0})) return;
    QLinearGradient g(m.map(a.p), m.map(vertical ? QPointF(a.p.x(), b.p.y()) : QPointF(b.p.x(), a.p.y())));
    g.setColorAt(0, a.c);
    g.setColorAt(1, b.c);
    painter_->fillPath(box, QBrush(g));
}

void Canvas::GradientTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
    if (Rop2DrawsNothing() || !AffordPoints(3)) return;
    QPainterPath logical;
    logical.moveTo(a.p);
    logical.lineTo(b.p);
    logical.lineTo(c.p);
    logical.closeSubpath();
    const QPainterPath image = Mapped(logical);
    const QRectF bounds = image.controlPointRect();
    if (!BeginPaint(bounds, Work{PixelsUnder(bounds, size_), 0, 0})) return;
    // Shaded with the mean of the corner colours: Qt has no three-point gradient.
    const QColor mean((a.c.red() + b.c.red() + c.c.red()) / 3, (a.c.green() + b.c.green() + c.c.green()) / 3,
                      (a.c.blue() + b.c.blue() + c.c.blue()) / 3);
    painter_->fillPath(image, mean);
}

}  // namespace metafile
