// Drawing that is not a figure: pixels, blits of embedded bitmaps, pattern
// blits, regions and gradients. All of it reaches the picture through the
// clip (Raster), charged before it is done.
#include <algorithm>
#include <cmath>

#include <QPainter>

#include "formats/metafile/MetafileCanvas.h"
#include "formats/metafile/MetafileGeometry.h"

namespace metafile {
namespace {

// Rectangles may come with negative sides, hence normalized(). Under a rotation mapRect gives the
// enclosing box, so this serves as a bound for BeginPaint and not as the shape to fill.
QRectF BoundsOfRects(std::span<const QRectF> rects, const QTransform& m) {
    QRectF bounds;
    for (const QRectF& r : rects) bounds = bounds.united(m.mapRect(r.normalized()));
    return bounds;
}

// Colours from `a` to `b` by a fraction (0 to 1) of the way, read once.
struct Ramp {
    Ramp(QColor a, QColor b) : r(a.red()), g(a.green()), bl(a.blue()) {
        // The differences keep their sign, so a channel can fall: from 200 to 100, a quarter of
        // the way gives 175.
        dr = b.red() - r, dg = b.green() - g, db = b.blue() - bl;
    }
    QRgb At(double t) const {
        return qRgb(int(std::lround(r + dr * t)), int(std::lround(g + dg * t)), int(std::lround(bl + db * t)));
    }
    int r, g, bl, dr = 0, dg = 0, db = 0;
};

// Shading works out each pixel's colour: a few times a plain fill.
constexpr double kShadePixelCost = 4;

// Whether a binary raster operation reads the pattern (the brush).
bool UsesPattern(int rop2) {
    // Bits 2 and 3 of the table are the results for a set pattern bit, bits 0 and 1 those for a
    // clear one; if the pairs agree the pattern has no say. Operation 13 has table 1100 and reads
    // it, operation 6 has 0101 and does not.
    const int table = (std::clamp(rop2, 1, 16) - 1) & 15;
    return ((table >> 2) & 3) != (table & 3);
}

}  // namespace

void Canvas::SetPixel(QPointF p, QColor c) {
    const QPointF q = ToImage().map(p);
    // A device pixel covers this many of the picture's.
    const double side = std::max(1.0, ScaleOf(deviceToImage_));
    const QRectF r(q.x(), q.y(), side, side);
    if (!BeginPaint(r, Work{0, 0, 0, 0})) return;
    // The position goes to the nearest pixel and the side to a whole number, at least 1 because of
    // the max above. A point at (2.6, 3.2) with side 2.4 sets the 2 by 2 square at (3, 3).
    const QRect pixels(QPoint(int(std::floor(q.x() + 0.5)), int(std::floor(q.y() + 0.5))),
                       QSize(int(std::lround(side)), int(std::lround(side))));
    // SetPixel sets the colour, whatever the raster operation.
    FillRegionWith(PixelRegion(pixels.intersected(Picture())), Ink::Solid(c.rgb()));
}

void Canvas::Blit(const BitmapSource& bitmap, const QRectF& dest, const QRectF& source, bool sourceInDibRows,
                  std::uint32_t rop) {
    if (rop == rop3::kDestinationUnchanged || !bitmap.decode) return;
    // Such an operation needs no pixels from the bitmap, so it is never decoded.
    if (!ReadsSource(rop)) return PatBlt(dest, rop);
    const std::int64_t width = bitmap.extent.width, height = bitmap.extent.height;
    if (width <= 0 || height <= 0) return;  // not a bitmap we can decode
    // A negative destination size is let through and mirrors the bitmap: at x = 100 with width
    // -50, its left edge lands on 100 and its right edge on 50.
    if (source.width() <= 0 || source.height() <= 0 || dest.width() == 0 || dest.height() == 0) return;
    const QTransform m = ToImage();
    const QPolygonF to{m.map(dest.topLeft()), m.map(dest.topRight()), m.map(dest.bottomRight()),
                       m.map(dest.bottomLeft())};
    const QRectF bounds = to.boundingRect();
    // Only the visible part of the destination is drawn; the whole bitmap
    // is decoded first.
    const QRect cell = bounds.toAlignedRect().intersected(VisibleArea());
    // Computed in double, so that large extents cannot overflow.
    const double bitmapPixels = double(width) * double(height);
    const double cellPixels = double(cell.width()) * cell.height();
    // The extent is known without decoding, so the cost of the decode is charged before it is
    // spent.
    if (!BeginPaint(bounds, Work{cellPixels + kBitmapPixelCost * bitmapPixels, 0, 0, 0})) return;
    if (cell.isEmpty()) return;
    const Dib dib = bitmap.decode();
    // Counted even if the decode gives a null image.
    decodedPixels_ += bitmapPixels;
    if (dib.image.isNull()) return;
    QRectF part = source;
    // DIB coordinates start at the bottom row of a bottom-up bitmap.
    if (sourceInDibRows && dib.bottomUp) part.moveTop(dib.image.height() - source.top() - source.height());
    const QPolygonF partCorners{part.topLeft(), part.topRight(), part.bottomRight(), part.bottomLeft()};
    QTransform t;
    // The corners in both polygons go round in the same order, which is what pairs them up. A
    // destination squashed to a line has no such transform, and nothing is drawn.
    if (!QTransform::quadToQuad(partCorners, to, t)) return;
    QImage layer(cell.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    // A new QImage holds arbitrary memory. Pixels the bitmap does not reach, as beside a rotated
    // one, must keep alpha 0, since Raster's layer operations skip those.
    layer.fill(0);
    QPainter painter(&layer);
    const bool shrinks = std::abs(t.m11()) < 1 || std::abs(t.m22()) < 1;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, shrinks || dc_.state.stretchMode == kStretchHalftone);
    // Moves the cell's corner to the layer's origin, as the layer holds only the visible part.
    painter.setTransform(t * QTransform::fromTranslate(-cell.left(), -cell.top()));
    // Target and source are the same rectangle because the painter's transform does all the
    // mapping.
    painter.drawImage(part, dib.image, part);
    // The painter has to let go of the layer before its pixels are read.
    painter.end();
    BlitLayer(layer, cell.topLeft(), rop);
}

void Canvas::PatBlt(const QRectF& dest, std::uint32_t rop) {
    if (rop == rop3::kDestinationUnchanged) return;
    Ink ink = InkOf(dc_.state.brush);
    ink.rop2 = Rop2Of(rop);  // the record's operation, not the device context's
    // A null brush stops only an operation that reads the pattern; inverting the destination works
    // without a brush.
    if (ink.PaintsNothing() || (UsesPattern(ink.rop2) && dc_.state.brush.kind == Brush::Kind::Null)) return;
    if (!BeginPaint(ToImage().mapRect(dest.normalized()), Work{})) return;
    if (const auto region = RegionOfRect(dest)) FillRegionWith(*region, ink);
}

void Canvas::FillRegion(const Region& region, const Brush* brush) {
    if (Rop2DrawsNothing() || region.rects.empty() || !AffordPoints(region.rects.size())) return;
    // A null pointer stands for the device context's current brush.
    const Brush& fill = brush ? *brush : dc_.state.brush;
    if (fill.kind == Brush::Kind::Null || !BeginPaint(BoundsOfRects(region.rects, ToImage()), Work{})) return;
    if (const auto pixels = RegionOfRects(region.rects, ToImage())) FillRegionWith(*pixels, InkOf(fill));
}

// Every colour bit of the region's pixels turned over, whatever the brush.
void Canvas::InvertRegion(const Region& region) {
    // Its table gives the inverted picture bit for either pen bit, so the colour 0 passed below
    // has no effect. The device context's own operation is not consulted.
    constexpr int kR2Not = 6;
    if (region.rects.empty() || !AffordPoints(region.rects.size())) return;
    if (!BeginPaint(BoundsOfRects(region.rects, ToImage()), Work{})) return;
    if (const auto pixels = RegionOfRects(region.rects, ToImage())) FillRegionWith(*pixels, Ink::Solid(0, kR2Not));
}

void Canvas::FrameRegion(const Region& region, const Brush& brush, QSizeF stroke) {
    if (Rop2DrawsNothing() || region.rects.empty() || !AffordPoints(region.rects.size())) return;
    const QTransform m = ToImage();
    // Each side of the stroke is scaled by the length its axis has after mapping, so rotation does
    // not change it: 2 units under a scale of 3 give 6 pixels.
    const double w = std::abs(stroke.width()) * std::hypot(m.m11(), m.m12());
    const double h = std::abs(stroke.height()) * std::hypot(m.m21(), m.m22());
    // Rounding an infinity or NaN to an integer has no defined result, so these stop here.
    if (!std::isfinite(w) || !std::isfinite(h) || brush.kind == Brush::Kind::Null) return;
    const QRectF bounds = BoundsOfRects(region.rects, m);
    if (!BeginPaint(bounds, Work{}, std::max(w, h))) return;
    const auto pixels = RegionOfRects(region.rects, m);
    if (!pixels) return;
    // Wider than the picture frames as much as the picture's width does.
    const int limit = std::max(size_.width(), size_.height()) + 1;
    // At least one pixel, so that a thin frame does not vanish when scaled down.
    const int fw = std::clamp(int(std::lround(w)), 1, limit), fh = std::clamp(int(std::lround(h)), 1, limit);
    // The charge goes in as a callback, made with the rectangle counts that Frame supplies.
    const PixelRegion frame = pixels->Frame(fw, fh, [this](std::uint64_t rects) {
        return budget_.Afford(Work{0, 0, rects, 0});
    });
    FillRegionWith(frame, InkOf(brush));
}

void Canvas::GradientRect(const Vertex& a, const Vertex& b, bool vertical) {
    // Shade writes its colours directly, so the raster operation counts here only when it draws
    // nothing.
    if (Rop2DrawsNothing() || !AffordPoints(4)) return;
    const QTransform m = ToImage();
    const QRectF logical = QRectF(a.p, b.p).normalized();
    if (!BeginPaint(m.mapRect(logical), Work{})) return;
    const auto region = RegionOfRect(logical);
    if (!region) return;
    const QRect covered = region->Bounds().intersected(VisibleArea());
    const double pixels = double(covered.width()) * covered.height();
    if (covered.isEmpty() || !budget_.Afford(Work{kShadePixelCost * pixels, 0, 0, 0})) return;
    // The axis runs from `a` to the opposite side, taken from the corners as given and not from
    // the normalized rectangle. If b lies left of a, the colours therefore run leftwards; a
    // rotated map turns the axis too.
    const QPointF from = m.map(a.p), to = m.map(vertical ? QPointF(a.p.x(), b.p.y()) : QPointF(b.p.x(), a.p.y()));
    const QPointF along = to - from;
    const double length2 = QPointF::dotProduct(along, along);
    const Ramp ramp(a.c, b.c);
    auto colourAt = [&](int x, int y) {
        // The pixel's projection on the axis as a fraction of its length: from x = 100 to 200, a
        // pixel at 125 gives 0.25. An axis of no length gives the colour of `a`.
        const double t = length2 > 0 ? ((x - from.x()) * along.x() + (y - from.y()) * along.y()) / length2 : 0;
        return ramp.At(std::clamp(t, 0.0, 1.0));
    };
    Raster& raster = Paint();
    for (const QRect& r : *region) {
        // QRect's right() and bottom() are the last pixel inside, while spans and rows end one
        // past it.
        const Span span{r.left(), r.right() + 1};
        raster.Shade(r.top(), r.bottom() + 1, std::span<const Span>(&span, 1), colourAt);
    }
}

void Canvas::GradientTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
    if (Rop2DrawsNothing() || !AffordPoints(3)) return;
    const QTransform m = ToImage();
    const QPointF pa = m.map(a.p), pb = m.map(b.p), pc = m.map(c.p);
    Figures triangle;
    const QPointF corners[] = {pa, pb, pc};
    triangle.Add(corners, true);
    if (!BeginPaint(triangle.Bounds(), Work{})) return;
    Raster& raster = Paint();
    // Built before the charge below, which needs its crossings.
    ScanConverter scan(triangle, FillRule::Alternate, raster.Area());
    const QRectF covered = triangle.Bounds().intersected(QRectF(raster.Area()));
    // Charges the visible part of the bounding box, which is never less than the triangle's share
    // of it.
    if (!budget_.Afford(Work{kShadePixelCost * covered.width() * covered.height(), 0, 0, scan.Crossings()})) return;
    // Each pixel in the colour of its place between the corners.
    const int rgb[3][3] = {{a.c.red(), a.c.green(), a.c.blue()},
                           {b.c.red(), b.c.green(), b.c.blue()},
                           {c.c.red(), c.c.green(), c.c.blue()}};
    // Twice the signed area; its sign cancels in the divisions below, so the corners may go round
    // either way.
    const double det = (pb.x() - pa.x()) * (pc.y() - pa.y()) - (pc.x() - pa.x()) * (pb.y() - pa.y());
    auto colourAt = [&](int x, int y) {
        // Corners on one line have no area to divide by.
        if (det == 0) return a.c.rgb();
        // The weights of b and c; a gets the remainder. With corners (0, 0), (10, 0) and (0, 10),
        // the pixel (2, 3) has det 100, u = 0.2 and v = 0.3, which leaves 0.5 for a.
        const double u = ((x - pa.x()) * (pc.y() - pa.y()) - (pc.x() - pa.x()) * (y - pa.y())) / det;
        const double v = ((pb.x() - pa.x()) * (y - pa.y()) - (x - pa.x()) * (pb.y() - pa.y())) / det;
        // A pixel on the edge can fall slightly outside the corners and get a negative weight.
        // Once that is raised to 0 the weights may add up to more than 1, hence the second clamp
        // in `channel`.
        const double wa = std::clamp(1 - u - v, 0.0, 1.0), wb = std::clamp(u, 0.0, 1.0), wc = std::clamp(v, 0.0, 1.0);
        auto channel = [&](int k) {
            return std::clamp(int(std::lround(wa * rgb[0][k] + wb * rgb[1][k] + wc * rgb[2][k])), 0, 255);
        };
        return qRgb(channel(0), channel(1), channel(2));
    };
    scan.Run([&](int y0, int y1, std::span<const Span> spans) { raster.Shade(y0, y1, spans, colourAt); });
}

}  // namespace metafile
