#pragma once

#include <cmath>

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

// Small pieces of geometry the parts of the metafile canvas share.
namespace metafile {

// Wider pens cover any picture anyway (and Qt refuses widths from 32768 on).
inline constexpr double kMaxPenWidth = 16384;

// How much a transform scales areas, as a length factor.
inline double ScaleOf(const QTransform& t) { return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21())); }

// A rectangle as a closed figure, so that it can be transformed as a shape.
inline QPainterPath RectOutline(const QRectF& r) {
    QPainterPath p;
    p.moveTo(r.topLeft());
    p.lineTo(r.topRight());
    p.lineTo(r.bottomRight());
    p.lineTo(r.bottomLeft());
    p.closeSubpath();
    return p;
}

}  // namespace metafile
