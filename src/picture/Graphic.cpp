#include "picture/Graphic.h"

#include <algorithm>

#include "picture/Exceptions.h"

TRect TRect::Intersect(const TRect& o) const {
    TRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right), std::min(Bottom, o.Bottom)};
    if (r.IsEmpty()) return TRect{};
    return r;
}

TRect TRect::Union(const TRect& o) const {
    if (IsEmpty()) return o;
    if (o.IsEmpty()) return *this;
    return TRect{std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right), std::max(Bottom, o.Bottom)};
}

void TGraphic::AssignTo(TBitmap&) const { throw EInvalidOperation("Cannot turn this picture into a bitmap"); }
