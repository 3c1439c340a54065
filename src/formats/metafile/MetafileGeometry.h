#pragma once

#include <cmath>

#include <QRectF>
#include <QTransform>

// Small pieces of geometry the parts of the metafile canvas share.
namespace metafile {

// Wider pens cover any picture anyway.
inline constexpr double kMaxPenWidth = 16384;

// How much a transform scales areas, as a length factor.
inline double ScaleOf(const QTransform& t) { return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21())); }

}  // namespace metafile
