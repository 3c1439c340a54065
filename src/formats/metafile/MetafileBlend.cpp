// Blits sampled pixel by pixel onto the picture (AlphaBlend, MaskBlt,
// PlgBlt, TransparentBlt): the layers they lay.
#include "formats/metafile/MetafileBlend.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace metafile {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u, kRgb = 0x00FFFFFFu;

// v * k / 255, rounded.
std::uint32_t Times(std::uint32_t v, std::uint32_t k) { return (v * k + 127) / 255; }

// The pixels of an ARGB32 image, read without a call per pixel.
class Pixels {
public:
    explicit Pixels(const QImage& image)
        : image_(image),
          bits_(reinterpret_cast<const QRgb*>(image_.constBits())),
          stride_(image_.bytesPerLine() / 4),
          width_(image_.width()),
          height_(image_.height()) {}
    bool Null() const { return bits_ == nullptr; }
    // The pixel the point (x, y) falls on, or nothing when it lies outside.
    const QRgb* At(double x, double y) const {
        if (!(x >= 0 && y >= 0 && x < width_ && y < height_)) return nullptr;
        return bits_ + std::ptrdiff_t(y) * stride_ + int(x);
    }

private:
    QImage image_;  // shared, not copied
    const QRgb* bits_;
    qsizetype stride_;
    int width_, height_;
};

// What one sampling reads, with the pixel its point falls on.
class Sampler {
public:
    Sampler(const LayerBlit& blit, const QImage& source, bool sourceHasAlpha, const QImage& mask)
        : blit_(blit),
          source_(source),
          mask_(mask),
          sourceHasAlpha_(sourceHasAlpha),
          part_(blit.source.normalized()),
          maskOffset_(blit.maskAt - blit.source.topLeft()) {}

    // Puts the source pixel at (u, v) of the bitmap into the foreground or
    // background layer's pixel; leaves both when the point is not part of
    // the blit.
    void Put(double u, double v, std::uint32_t& foreground, std::uint32_t* background) const {
        if (!(u >= part_.left() && u < part_.right() && v >= part_.top() && v < part_.bottom())) return;
        QRgb p = kOpaque;  // an operation that reads no source
        if (!source_.Null()) {
            // Pixels beyond the bitmap are not part of it.
            const QRgb* at = source_.At(u, v);
            if (!at) return;
            p = *at;
            if (blit_.transparent && (p & kRgb) == *blit_.transparent) return;
        }
        const QRgb laid = blit_.blend ? BlendedPixel(p, sourceHasAlpha_, *blit_.blend) : (p | kOpaque);
        if (laid >> 24 == 0) return;  // blended in fully transparent: nothing changes
        (!background || MaskSet(u, v) ? foreground : *background) = laid;
    }

private:
    // The mask pixel under (u, v): set unless black. A mask smaller than the
    // source leaves the rest as without a mask, set.
    bool MaskSet(double u, double v) const {
        if (mask_.Null()) return true;
        const QRgb* at = mask_.At(u + maskOffset_.x(), v + maskOffset_.y());
        return !at || (*at & kRgb) != 0;
    }

    const LayerBlit& blit_;
    Pixels source_, mask_;
    bool sourceHasAlpha_;
    QRectF part_;
    QPointF maskOffset_;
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
