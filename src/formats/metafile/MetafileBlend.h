#pragma once

#include <cstdint>
#include <optional>

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QTransform>

// Blits that sample a bitmap onto the picture's pixels one by one: the
// source may land on any parallelogram (a rotated or sheared world
// transform, a parallelogram blit), a mask may choose between two raster
// operations, a colour may be left out, and the source may be blended in by
// its alpha. Each picture pixel takes the source pixel its centre falls on.
namespace metafile {

// How a bitmap is blended over the picture (BLENDFUNCTION with AC_SRC_OVER):
// its colours scaled by `constantAlpha` / 255, and, with `sourceAlpha`
// (AC_SRC_ALPHA), its own premultiplied alpha used as well.
struct BlendFunction {
    std::uint8_t constantAlpha = 255;
    bool sourceAlpha = false;
};

// Where a source rectangle lands, in logical units: the points its
// top-left, top-right and bottom-left corners go to.
struct Parallelogram {
    QPointF topLeft, topRight, bottomLeft;
    static Parallelogram Of(const QRectF& r) { return {r.topLeft(), r.topRight(), r.bottomLeft()}; }
};

// One such blit, as a record asks for it.
struct LayerBlit {
    QRectF source;  // in the bitmap's pixels, counted from its top row
    Parallelogram dest;
    // Where the source's top-left pixel falls in the mask bitmap; the mask
    // spans the source's size pixel for pixel.
    QPointF maskAt;
    std::uint32_t rop = 0x00CC0020;            // where the mask is set, or everywhere without one
    std::uint32_t backgroundRop = 0x00AA0029;  // where the mask is clear
    std::optional<QRgb> transparent;           // a source colour (0xRRGGBB) left out
    std::optional<BlendFunction> blend;        // blended in instead of a raster operation
};

// The images one blit lays on the picture, with their top-left corner at
// `at`: Format_ARGB32_Premultiplied, alpha 0 where they leave the picture
// alone. `foreground` takes the blit's operation (or blend), `background`
// the background operation of a masked blit.
struct BlitLayers {
    QPoint at;
    QImage foreground;
    QImage background;
};

// Samples `source` (ARGB32; null when the operation reads no source) and
// `mask` (null: none) over the picture pixels `area`, `imageToSource`
// taking a picture point to the source bitmap's. Pixels whose centre falls
// outside the blit's source rectangle, or on a left-out colour, stay out.
// Returns null layers when their memory cannot be had.
BlitLayers SampleLayers(const LayerBlit& blit, const QImage& source, bool sourceHasAlpha, const QImage& mask,
                        const QTransform& imageToSource, const QRect& area);

// A source pixel as a blend lays it: premultiplied, its colours no more
// than its alpha, scaled by the constant alpha.
QRgb BlendedPixel(QRgb source, bool sourceHasAlpha, const BlendFunction& blend);

}  // namespace metafile
