/*
 * Holds the drawing state that metafile records change and derives from it the mapping from
 * logical to device units. The setters only store values in `state`; PageTransform works the scale
 * and shift out afresh on each call, and LogicalToDevice applies it after the world transform. A
 * value out of range is dropped and the previous one stays. Order matters for extents: they are
 * taken only once a scalable mapping mode is set. SaveDC pushes a copy of the whole `state`, which
 * RestoreDC can bring back.
 */
#include "formats/metafile/MetafileDeviceContext.h"

#include <algorithm>
#include <cmath>

namespace metafile {
namespace {

constexpr std::size_t kMaxSavedStates = 1024;
// World transforms beyond this scale or shift put every shape out of reach
// of the rasteriser.
constexpr double kTransformLimit = 1e7;

// Also refuses a transform that flattens shapes or all but does: a scale of 1e-7 on both axes has
// determinant 1e-14 and fails.
bool Finite(const QTransform& t) {
    const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (double x : v)
        if (!std::isfinite(x) || std::abs(x) > kTransformLimit) return false;
    return std::abs(t.determinant()) > 1e-12;
}

}  // namespace

DeviceContext::DeviceContext(double unitsPerMmX, double unitsPerMmY)
    : unitsPerMmX_(unitsPerMmX), unitsPerMmY_(unitsPerMmY) {}

// ---- Mapping ---------------------------------------------------------------

QTransform DeviceContext::PageTransform() const {
    double sx = 1, sy = 1;
    const double mmX = unitsPerMmX_, mmY = unitsPerMmY_;
    switch (state.mapMode) {
        // In the fixed modes y grows upwards, hence the negative sy. With 10 device units per
        // millimetre, 100 units of 0.254 mm in kLoEnglish span 254 device units.
        case mapmode::kLoMetric: sx = mmX * 0.1, sy = -mmY * 0.1; break;
        case mapmode::kHiMetric: sx = mmX * 0.01, sy = -mmY * 0.01; break;
        case mapmode::kLoEnglish: sx = mmX * 0.254, sy = -mmY * 0.254; break;
        case mapmode::kHiEnglish: sx = mmX * 0.0254, sy = -mmY * 0.0254; break;
        case mapmode::kTwips: sx = mmX * 25.4 / 1440, sy = -mmY * 25.4 / 1440; break;
        case mapmode::kIsotropic:
        case mapmode::kAnisotropic:
            // SetWindowExt refuses zeros, which keeps these divisors usable.
            sx = state.viewportExt.x() / state.windowExt.x();
            sy = state.viewportExt.y() / state.windowExt.y();
            if (state.mapMode == mapmode::kIsotropic) {
                // Both axes take the smaller scale, each with its own sign: 2 and -1 become 1 and
                // -1.
                const double s = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(s, sx);
                sy = std::copysign(s, sy);
            }
            break;
        default: break;  // MM_TEXT: device units
    }
    // The shift puts the window origin on the viewport origin: with origins 10 and 5 and scale 2
    // it is -15, so x = 10 maps to 5.
    return QTransform(sx, 0, 0, sy, state.viewportOrg.x() - state.windowOrg.x() * sx,
                      state.viewportOrg.y() - state.windowOrg.y() * sy);
}

void DeviceContext::SetMapMode(int mode) {
    if (mode >= mapmode::kText && mode <= mapmode::kAnisotropic) state.mapMode = mode;
}

void DeviceContext::SetWindowExt(QPointF e) {
    if (state.mapMode >= mapmode::kIsotropic && e.x() != 0 && e.y() != 0) state.windowExt = e;
}

void DeviceContext::SetViewportExt(QPointF e) {
    if (state.mapMode >= mapmode::kIsotropic && e.x() != 0 && e.y() != 0) state.viewportExt = e;
}

void DeviceContext::ScaleWindowExt(double xNum, double xDen, double yNum, double yDen) {
    // A result truncated to zero is refused by SetWindowExt: extent 1 scaled by 1/2 stays 1.
    if (xDen != 0 && yDen != 0)
        SetWindowExt(
            QPointF(std::trunc(state.windowExt.x() * xNum / xDen), std::trunc(state.windowExt.y() * yNum / yDen)));
}

void DeviceContext::ScaleViewportExt(double xNum, double xDen, double yNum, double yDen) {
    if (xDen != 0 && yDen != 0)
        SetViewportExt(
            QPointF(std::trunc(state.viewportExt.x() * xNum / xDen), std::trunc(state.viewportExt.y() * yNum / yDen)));
}

void DeviceContext::SetWorldTransform(const QTransform& t) {
    if (Finite(t)) state.world = t;
}

void DeviceContext::ModifyWorldTransform(const QTransform& t, std::uint32_t mode) {
    QTransform result;
    switch (mode) {
        // `result` is still the identity it was constructed as, so this resets the world
        // transform.
        case mwt::kIdentity: break;
        case mwt::kLeftMultiply: result = t * state.world; break;  // t applies first
        case mwt::kRightMultiply: result = state.world * t; break;
        case mwt::kSet: result = t; break;
        default: return;
    }
    // The product is checked, not just `t`: scales of 1e4 and 1e4 are each in range but multiply
    // to 1e8.
    if (Finite(result)) state.world = result;
}

// ---- Stock objects ---------------------------------------------------------

void DeviceContext::SelectStock(std::uint32_t index) {
    auto brush = [this](Brush::Kind kind, QColor c) {
        // Starting from a fresh Brush keeps nothing of the one selected before.
        state.brush = Brush{};
        state.brush.kind = kind;
        state.brush.color = c;
    };
    auto pen = [this](std::uint32_t style, QColor c) {
        state.pen = Pen{};
        state.pen.style = style;
        state.pen.color = c;
    };
    switch (index & ~stock::kHighBit) {
        case stock::kWhiteBrush:
        case stock::kDcBrush: brush(Brush::Kind::Solid, Qt::white); break;
        case stock::kLightGrayBrush: brush(Brush::Kind::Solid, QColor(0xC0, 0xC0, 0xC0)); break;
        case stock::kGrayBrush: brush(Brush::Kind::Solid, QColor(0x80, 0x80, 0x80)); break;
        case stock::kDarkGrayBrush: brush(Brush::Kind::Solid, QColor(0x40, 0x40, 0x40)); break;
        case stock::kBlackBrush: brush(Brush::Kind::Solid, Qt::black); break;
        case stock::kNullBrush: brush(Brush::Kind::Null, Qt::white); break;
        case stock::kWhitePen: pen(0, Qt::white); break;
        case stock::kBlackPen:
        case stock::kDcPen: pen(0, Qt::black); break;
        case stock::kNullPen: pen(penstyle::kNull, Qt::black); break;
        case stock::kOemFixedFont:
        case stock::kAnsiFixedFont:
        case stock::kAnsiVarFont:
        case stock::kSystemFont:
        case stock::kDeviceDefaultFont:
        case stock::kSystemFixedFont:
        case stock::kDefaultGuiFont: state.font = Font{}; break;
        default: break;
    }
}

// ---- Saved states ----------------------------------------------------------

void DeviceContext::SaveDC() {
    // Once full, a further save is dropped, and RestoreDC(-1) then finds the last state kept.
    if (saved_.size() < kMaxSavedStates) saved_.push_back(state);
}

void DeviceContext::RestoreDC(int which) {
    std::size_t target;
    if (which < 0) {
        // Widened before negating, because the lowest int has no positive counterpart.
        const std::size_t back = std::size_t(-std::int64_t(which));
        if (back > saved_.size()) return;
        target = saved_.size() - back;
    } else {
        if (which == 0 || std::size_t(which) > saved_.size()) return;
        target = std::size_t(which) - 1;
    }
    state = saved_[target];
    // The restored state and all saved after it go: with three saved, -1 leaves two and 1 leaves
    // none. The copy above must come first.
    saved_.resize(target);
}

}  // namespace metafile
