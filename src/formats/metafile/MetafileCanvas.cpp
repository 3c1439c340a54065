// The device context itself: mapping modes, world transform, object table
// and saved states.
#include "formats/metafile/MetafileCanvas.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>

#include "formats/metafile/MetafileGeometry.h"

namespace metafile {
namespace {

constexpr std::size_t kMaxSavedStates = 1024;
// World transforms beyond this scale or shift put every shape out of reach
// of the rasteriser.
constexpr double kTransformLimit = 1e7;

bool Finite(const QTransform& t) {
    const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (double x : v)
        if (!std::isfinite(x) || std::abs(x) > kTransformLimit) return false;
    return std::abs(t.determinant()) > 1e-12;
}

}  // namespace

Canvas::Canvas(QPainter* painter, const QTransform& deviceToImage, QSize imageSize, double unitsPerMmX,
               double unitsPerMmY, std::size_t objectSlots)
    : painter_(painter),
      deviceToImage_(deviceToImage),
      size_(imageSize),
      unitsPerMmX_(unitsPerMmX),
      unitsPerMmY_(unitsPerMmY),
      objects_(objectSlots),
      freeSlots_(objectSlots),
      budget_(imageSize) {
    // Ascending order is already a min-heap.
    for (std::size_t i = 0; i < objectSlots; ++i) freeSlots_[i] = i;
    // Text needs Qt's font database, which only a QGuiApplication provides.
    fonts_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

Canvas::~Canvas() = default;

// ---- Mapping ---------------------------------------------------------------

QTransform Canvas::PageTransform() const {
    double sx = 1, sy = 1;
    const double mmX = unitsPerMmX_, mmY = unitsPerMmY_;
    switch (dc_.mapMode) {
        case mapmode::kLoMetric: sx = mmX * 0.1, sy = -mmY * 0.1; break;
        case mapmode::kHiMetric: sx = mmX * 0.01, sy = -mmY * 0.01; break;
        case mapmode::kLoEnglish: sx = mmX * 0.254, sy = -mmY * 0.254; break;
        case mapmode::kHiEnglish: sx = mmX * 0.0254, sy = -mmY * 0.0254; break;
        case mapmode::kTwips: sx = mmX * 25.4 / 1440, sy = -mmY * 25.4 / 1440; break;
        case mapmode::kIsotropic:
        case mapmode::kAnisotropic:
            sx = dc_.viewportExt.x() / dc_.windowExt.x();
            sy = dc_.viewportExt.y() / dc_.windowExt.y();
            if (dc_.mapMode == mapmode::kIsotropic) {
                const double s = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(s, sx);
                sy = std::copysign(s, sy);
            }
            break;
        default: break;  // MM_TEXT: device units
    }
    return QTransform(sx, 0, 0, sy, dc_.viewportOrg.x() - dc_.windowOrg.x() * sx,
                      dc_.viewportOrg.y() - dc_.windowOrg.y() * sy);
}

QTransform Canvas::ToImage() const { return dc_.world * PageTransform() * deviceToImage_; }

QPainterPath Canvas::Mapped(const QPainterPath& logical) const { return ToImage().map(logical); }

void Canvas::SetMapMode(int mode) {
    if (mode >= mapmode::kText && mode <= mapmode::kAnisotropic) dc_.mapMode = mode;
}

void Canvas::SetWindowOrg(QPointF p) { dc_.windowOrg = p; }
void Canvas::SetViewportOrg(QPointF p) { dc_.viewportOrg = p; }

// Extents only count in the two scalable modes, and never as zero.
void Canvas::SetWindowExt(QPointF e) {
    if (dc_.mapMode >= mapmode::kIsotropic && e.x() != 0 && e.y() != 0) dc_.windowExt = e;
}
void Canvas::SetViewportExt(QPointF e) {
    if (dc_.mapMode >= mapmode::kIsotropic && e.x() != 0 && e.y() != 0) dc_.viewportExt = e;
}
void Canvas::ScaleWindowExt(double xNum, double xDen, double yNum, double yDen) {
    if (xDen != 0 && yDen != 0)
        SetWindowExt(QPointF(std::trunc(dc_.windowExt.x() * xNum / xDen), std::trunc(dc_.windowExt.y() * yNum / yDen)));
}
void Canvas::ScaleViewportExt(double xNum, double xDen, double yNum, double yDen) {
    if (xDen != 0 && yDen != 0)
        SetViewportExt(
            QPointF(std::trunc(dc_.viewportExt.x() * xNum / xDen), std::trunc(dc_.viewportExt.y() * yNum / yDen)));
}

void Canvas::SetWorldTransform(const QTransform& t) {
    if (Finite(t)) dc_.world = t;
}

void Canvas::ModifyWorldTransform(const QTransform& t, std::uint32_t mode) {
    QTransform result;
    switch (mode) {
        case mwt::kIdentity: break;
        case mwt::kLeftMultiply: result = t * dc_.world; break;  // t applies first
        case mwt::kRightMultiply: result = dc_.world * t; break;
        case mwt::kSet: result = t; break;
        default: return;
    }
    if (Finite(result)) dc_.world = result;
}

// ---- Objects ---------------------------------------------------------------

void Canvas::Store(std::size_t slot, Object object) {
    if (slot < objects_.size()) objects_[slot] = std::move(object);
}

void Canvas::StoreInLowestFreeSlot(Object object) {
    // Slots taken since they were freed (by Store) are dropped on the way.
    while (!freeSlots_.empty()) {
        std::pop_heap(freeSlots_.begin(), freeSlots_.end(), std::greater<>());
        const std::size_t slot = freeSlots_.back();
        freeSlots_.pop_back();
        if (std::holds_alternative<std::monostate>(objects_[slot])) {
            objects_[slot] = std::move(object);
            return;
        }
    }
}

const Object* Canvas::At(std::size_t slot) const { return slot < objects_.size() ? &objects_[slot] : nullptr; }

void Canvas::Select(std::size_t slot) {
    const Object* o = At(slot);
    if (!o) return;
    if (const auto* pen = std::get_if<Pen>(o))
        dc_.pen = *pen;
    else if (const auto* brush = std::get_if<Brush>(o))
        dc_.brush = *brush;
    else if (const auto* font = std::get_if<Font>(o))
        dc_.font = *font;
    else if (const auto* region = std::get_if<Region>(o))
        SelectClipRegion(region);
}

void Canvas::SelectStock(std::uint32_t index) {
    auto brush = [this](Brush::Kind kind, QColor c) {
        dc_.brush = Brush{};
        dc_.brush.kind = kind;
        dc_.brush.color = c;
    };
    auto pen = [this](std::uint32_t style, QColor c) {
        dc_.pen = Pen{};
        dc_.pen.style = style;
        dc_.pen.color = c;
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
        case stock::kDefaultGuiFont: dc_.font = Font{}; break;
        default: break;
    }
}

void Canvas::Delete(std::size_t slot) {
    if (slot >= objects_.size() || std::holds_alternative<std::monostate>(objects_[slot])) return;
    objects_[slot] = std::monostate{};
    freeSlots_.push_back(slot);
    std::push_heap(freeSlots_.begin(), freeSlots_.end(), std::greater<>());
}

void Canvas::StorePatternBrush(std::optional<std::size_t> slot, Brush brush, const BitmapSource& tile) {
    // A measuring canvas only needs to know that the brush paints.
    const double pixels = double(tile.extent.width) * double(tile.extent.height);
    if (painter_ && budget_.Afford(Work{kBitmapPixelCost * pixels, 0, 0})) {
        brush.pattern = tile.decode().image;
        decodedPixels_ += pixels;
    }
    if (slot)
        Store(*slot, std::move(brush));
    else
        StoreInLowestFreeSlot(std::move(brush));
}

// ---- Saved states ----------------------------------------------------------

void Canvas::SaveDC() {
    if (saved_.size() < kMaxSavedStates) saved_.push_back(dc_);
}

void Canvas::RestoreDC(int which) {
    // Negative: that many states back; positive: the n-th state saved.
    std::size_t target;
    if (which < 0) {
        const std::size_t back = std::size_t(-std::int64_t(which));
        if (back > saved_.size()) return;
        target = saved_.size() - back;
    } else {
        if (which == 0 || std::size_t(which) > saved_.size()) return;
        target = std::size_t(which) - 1;
    }
    dc_ = saved_[target];
    saved_.resize(target);
}

}  // namespace metafile
