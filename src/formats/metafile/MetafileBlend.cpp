// Blits sampled pixel by pixel onto the picture (AlphaBlend, MaskBlt,
// PlgBlt, TransparentBlt): the layers they lay.
#include "formats/metafile/MetafileBlend.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace metafile {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u, kRgb = 0x00FFFFFFu;

// v * k / 255, rounded.
std::uint32_t Times(std::uint32_t v, std::uint32_t k) { return (v * k + 127) / 255; }

// What one sampling reads, with the pixel its point falls on.
class Sampler {
public:
    Sampler(const LayerBlit& blit, const QImage& source, bool sourceHasAlpha, const QImage& mask)
        : blit_(blit), source_(source), mask_(mask), sourceHasAlpha_(sourceHasAlpha), part_(blit.source.normalized()) {}

    // Puts the source pixel at (u, v) of the bitmap into the foreground or
    // background layer's pixel; leaves both when the point is not part of
    // the blit.
    void Put(double u, double v, std::uint32_t& foreground, std::uint32_t* background) const {
        if (!(u >= part_.left() && u < part_.right() && v >= part_.top() && v < part_.bottom())) return;
        QRgb p = kOpaque;  // an operation that reads no source
        if (!source_.isNull()) {
            const int x = int(std::floor(u)), y = int(std::floor(v));
            // Pixels beyond the bitmap are not part of it.
            if (x < 0 || y < 0 || x >= source_.width() || y >= source_.height()) return;
            p = reinterpret_cast<const QRgb*>(source_.constScanLine(y))[x];
            if (blit_.transparent && (p & kRgb) == *blit_.transparent) return;
        }
        const QRgb laid = blit_.blend ? BlendedPixel(p, sourceHasAlpha_, *blit_.blend) : (p | kOpaque);
        if (laid >> 24 == 0) return;  // blended in fully transparent: nothing changes
        (MaskSet(u, v) || !background ? foreground : *background) = laid;
    }

private:
    // The mask pixel under (u, v): set unless black. A mask smaller than the
    // source leaves the rest as without a mask, set.
    bool MaskSet(double u, double v) const {
        if (mask_.isNull()) return true;
        const int x = int(std::floor(blit_.maskAt.x() + u - blit_.source.left()));
        const int y = int(std::floor(blit_.maskAt.y() + v - blit_.source.top()));
        if (x < 0 || y < 0 || x >= mask_.width() || y >= mask_.height()) return true;
        return (reinterpret_cast<const QRgb*>(mask_.constScanLine(y))[x] & kRgb) != 0;
    }

    const LayerBlit& blit_;
    const QImage& source_;
    const QImage& mask_;
    bool sourceHasAlpha_;
    QRectF part_;
};

QImage ClearLayer(QSize size) {
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    if (!layer.isNull()) layer.fill(0);
    return layer;
}

}  // namespace

QRgb BlendedPixel(QRgb source, bool sourceHasAlpha, const BlendFunction& blend) {
    const std::uint32_t a = sourceHasAlpha ? source >> 24 : 255;
    // A premultiplied colour is never more than its alpha.
    const std::uint32_t r = std::min<std::uint32_t>(qRed(source), a), g = std::min<std::uint32_t>(qGreen(source), a),
                        b = std::min<std::uint32_t>(qBlue(source), a);
    const std::uint32_t k = blend.constantAlpha;
    return Times(a, k) << 24 | Times(r, k) << 16 | Times(g, k) << 8 | Times(b, k);
}

BlitLayers SampleLayers(const LayerBlit& blit, const QImage& source, bool sourceHasAlpha, const QImage& mask,
                        const QTransform& imageToSource, const QRect& area) {
    BlitLayers layers{area.topLeft(), ClearLayer(area.size()), QImage()};
    const bool masked = !mask.isNull() && !blit.blend;
    if (masked) layers.background = ClearLayer(area.size());
    if (layers.foreground.isNull() || (masked && layers.background.isNull())) return {};
    const QImage argb = source.isNull() ? source : source.convertToFormat(QImage::Format_ARGB32);
    const Sampler sampler(blit, argb, sourceHasAlpha,
                          mask.isNull() ? mask : mask.convertToFormat(QImage::Format_ARGB32));
    // Along a row the source point moves by the map's first column.
    const double du = imageToSource.m11(), dv = imageToSource.m12();
    for (int row = 0; row < area.height(); ++row) {
        auto* fore = reinterpret_cast<std::uint32_t*>(layers.foreground.scanLine(row));
        auto* back = masked ? reinterpret_cast<std::uint32_t*>(layers.background.scanLine(row)) : nullptr;
        const QPointF start = imageToSource.map(QPointF(area.left() + 0.5, area.top() + row + 0.5));
        for (int x = 0; x < area.width(); ++x)
            sampler.Put(start.x() + x * du, start.y() + x * dv, fore[x], back ? back + x : nullptr);
    }
    return layers;
}

}  // namespace metafile
