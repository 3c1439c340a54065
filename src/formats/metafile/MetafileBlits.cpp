// The canvas's blits sampled pixel by pixel (MetafileBlend.h): charged,
// sampled into layers and laid through the clip.
#include <cmath>
#include <optional>

#include "formats/metafile/MetafileBlend.h"
#include "formats/metafile/MetafileCanvas.h"
#include "formats/metafile/MetafileRaster.h"

namespace metafile {
namespace {

// A layer pixel is mapped back to the source, sampled, masked and then laid
// by a raster operation: some six plain fills' worth.
constexpr double kSampledPixelCost = 6;

// A blend or a left-out colour needs the source's pixels whatever the raster operation. The
// background operation counts only with a mask, since without one no pixel ever takes it.
bool ReadsAnySource(const LayerBlit& blit, bool masked) {
    return blit.blend || blit.transparent || ReadsSource(blit.rop) || (masked && ReadsSource(blit.backgroundRop));
}

double PixelsOf(const BitmapSource* b) { return b ? double(b->extent.width) * double(b->extent.height) : 0.0; }

}  // namespace

// Maps the destination's three corners to the picture and divides its edges by the source's size,
// giving the step per source pixel; the offset then puts the source's own corner on the first.
// With an identity mapping, a source from x = 10, 20 wide, landing on 100 to 140 gives a step of 2
// and an offset of 100 - 2 * 10 = 80. A negative width or height mirrors.
std::optional<QTransform> Canvas::SourceToImage(const LayerBlit& blit) const {
    const double w = blit.source.width(), h = blit.source.height();
    if (w == 0 || h == 0 || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
    const QTransform m = ToImage();
    const QPointF o = m.map(blit.dest.topLeft);
    const QPointF across = m.map(blit.dest.topRight) - o, down = m.map(blit.dest.bottomLeft) - o;
    const double m11 = across.x() / w, m12 = across.y() / w, m21 = down.x() / h, m22 = down.y() / h;
    const QTransform t(m11, m12, m21, m22, o.x() - m11 * blit.source.left() - m21 * blit.source.top(),
                       o.y() - m12 * blit.source.left() - m22 * blit.source.top());
    if (!t.isInvertible()) return std::nullopt;
    return t;
}

void Canvas::SampledBlit(const LayerBlit& blit, const BitmapSource* source, const BitmapSource* mask) {
    // An unusable mask is dropped and the blit goes on without it, while an unusable source that
    // is needed ends the blit.
    if (mask && (mask->extent.width <= 0 || mask->extent.height <= 0 || !mask->decode)) mask = nullptr;
    const bool masked = mask && !blit.blend;
    if (!ReadsAnySource(blit, masked))
        source = nullptr;
    else if (!source || source->extent.width <= 0 || source->extent.height <= 0 || !source->decode)
        return;
    if (!blit.blend && blit.rop == rop3::kDestinationUnchanged && !(masked && blit.backgroundRop != blit.rop)) return;
    const std::optional<QTransform> toImage = SourceToImage(blit);
    if (!toImage) return;
    const QRectF bounds = toImage->map(QPolygonF(blit.source)).boundingRect();
    // Checked before the bounds are rounded to integers, which huge or non-finite values would not
    // fit.
    if (!WithinCoordinateLimit(bounds)) return;
    // Each picture pixel of the destination's bounds that can change is
    // sampled, on top of the bitmaps' decoding.
    const QRect area = bounds.toAlignedRect() & VisibleArea();
    const double bitmapPixels = PixelsOf(source) + PixelsOf(masked ? mask : nullptr);
    const double layerPixels = double(area.width()) * area.height() * (masked ? 2 : 1);
    // BeginPaint comes before the empty test: on a measuring canvas the area is always empty, yet
    // the bounds must still be recorded.
    if (!BeginPaint(bounds, Work{kSampledPixelCost * layerPixels + kBitmapPixelCost * bitmapPixels, 0, 0}) ||
        area.isEmpty())
        return;

    const Dib from = source ? source->decode() : Dib{};
    const Dib maskDib = masked ? mask->decode() : Dib{};
    decodedPixels_ += bitmapPixels;
    // SampleLayers takes a null source for an operation that reads none and would lay opaque
    // black.
    if (source && from.image.isNull()) return;
    const BlitLayers layers = SampleLayers(blit, from.image, from.hasAlpha, maskDib.image, toImage->inverted(), area);
    if (layers.foreground.isNull()) return;
    if (blit.blend)
        DrawLayer(layers.foreground, layers.at);
    else
        BlitLayer(layers.foreground, layers.at, blit.rop);
    // Each sampled pixel went into only one of the two layers, so this never touches what the
    // foreground laid.
    if (!layers.background.isNull() && blit.backgroundRop != rop3::kDestinationUnchanged)
        BlitLayer(layers.background, layers.at, blit.backgroundRop);
}

}  // namespace metafile
