#include "formats/metafile/MetafileCanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>

namespace metafile {
namespace {

// A file of n bytes holds at most n/8 records; these budgets only bite for
// files that loop the rasteriser on purpose (huge shapes, millions of points).
constexpr std::uint64_t kMaxRecords = 1'000'000;
constexpr std::uint64_t kMaxPoints = 4'000'000;
constexpr std::size_t kMaxSavedStates = 1024;
// Pixels a file may make us touch: a billion, plus 64 times the picture. A
// page of drawing touches a few times its own area; a file that fills the
// largest picture over and over stops after a few seconds.
constexpr double kBasePixelBudget = 1e9, kPicturesOfPixels = 64;
// Shapes beyond this distance (image pixels) from the picture are dropped:
// nothing of them could show, and the rasteriser's fixed-point arithmetic
// gives up far before.
constexpr double kCoordinateLimit = 1e7;
constexpr double kFontPixels = 64;  // size the font is set at; glyphs are scaled from it
// Wider pens cover any picture anyway (and Qt refuses widths from 32768 on).
constexpr double kMaxPenWidth = 16384;
// Dashes along a longer outline (image pixels) are drawn solid: every dash
// is a separate piece for the stroker.
constexpr double kMaxDashedLength = 1e6;

bool Finite(const QTransform& t) {
    const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (double x : v)
        if (!std::isfinite(x) || std::abs(x) > kCoordinateLimit) return false;
    return std::abs(t.determinant()) > 1e-12;
}

double Scale(const QTransform& t) { return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21())); }

QPainterPath Outline(const QRectF& r) {
    QPainterPath p;
    p.moveTo(r.topLeft());
    p.lineTo(r.topRight());
    p.lineTo(r.bottomRight());
    p.lineTo(r.bottomLeft());
    p.closeSubpath();
    return p;
}

double PathLength(const QPainterPath& p) {
    double length = 0;
    for (int i = 1; i < p.elementCount(); ++i) {
        const QPainterPath::Element a = p.elementAt(i - 1), b = p.elementAt(i);
        if (!b.isMoveTo()) length += std::hypot(b.x - a.x, b.y - a.y);
    }
    return length;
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
      pixelBudget_(kBasePixelBudget + kPicturesOfPixels * double(imageSize.width()) * double(imageSize.height())) {
    // Text needs Qt's font database, which only a QGuiApplication provides.
    fonts_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

Canvas::~Canvas() = default;

void Canvas::CountRecord() {
    if (++records_ > kMaxRecords) exhausted_ = true;
}

bool Canvas::Charge(std::uint64_t points) {
    points_ += points;
    if (points_ > kMaxPoints) exhausted_ = true;
    return !exhausted_;
}

bool Canvas::ChargePixels(double pixels) {
    pixels_ += std::max(pixels, 1.0);
    if (pixels_ > pixelBudget_) exhausted_ = true;
    return !exhausted_;
}

struct Canvas::FontCache {
    Font font;
    QFont qfont;
    double em = 0;
    double stretch = 1;
};

namespace {
bool SameFont(const Font& a, const Font& b) {
    return a.height == b.height && a.width == b.width && a.weight == b.weight && a.italic == b.italic &&
           a.underline == b.underline && a.strikeOut == b.strikeOut && a.face == b.face;
}
}  // namespace

// ---- Mapping ---------------------------------------------------------------

QTransform Canvas::PageTransform() const {
    double sx = 1, sy = 1;
    const double mmX = unitsPerMmX_, mmY = unitsPerMmY_;
    switch (dc_.mapMode) {
        case 2: sx = mmX * 0.1, sy = -mmY * 0.1; break;                    // MM_LOMETRIC
        case 3: sx = mmX * 0.01, sy = -mmY * 0.01; break;                  // MM_HIMETRIC
        case 4: sx = mmX * 0.254, sy = -mmY * 0.254; break;                // MM_LOENGLISH
        case 5: sx = mmX * 0.0254, sy = -mmY * 0.0254; break;              // MM_HIENGLISH
        case 6: sx = mmX * 25.4 / 1440, sy = -mmY * 25.4 / 1440; break;    // MM_TWIPS
        case 7:                                                            // MM_ISOTROPIC
        case 8:                                                            // MM_ANISOTROPIC
            sx = dc_.viewportExt.x() / dc_.windowExt.x();
            sy = dc_.viewportExt.y() / dc_.windowExt.y();
            if (dc_.mapMode == 7) {
                const double s = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(s, sx);
                sy = std::copysign(s, sy);
            }
            break;
        default: break;  // MM_TEXT
    }
    return QTransform(sx, 0, 0, sy, dc_.viewportOrg.x() - dc_.windowOrg.x() * sx,
                      dc_.viewportOrg.y() - dc_.windowOrg.y() * sy);
}

QTransform Canvas::ToImage() const { return dc_.world * PageTransform() * deviceToImage_; }

QPainterPath Canvas::Mapped(const QPainterPath& logical) const { return ToImage().map(logical); }

void Canvas::SetMapMode(int mode) {
    if (mode >= 1 && mode <= 8) dc_.mapMode = mode;
}

void Canvas::SetWindowOrg(QPointF p) { dc_.windowOrg = p; }
void Canvas::SetViewportOrg(QPointF p) { dc_.viewportOrg = p; }

// Extents only count in the two scalable modes, and never as zero.
void Canvas::SetWindowExt(QPointF e) {
    if (dc_.mapMode >= 7 && e.x() != 0 && e.y() != 0) dc_.windowExt = e;
}
void Canvas::SetViewportExt(QPointF e) {
    if (dc_.mapMode >= 7 && e.x() != 0 && e.y() != 0) dc_.viewportExt = e;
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
        case 1: break;                           // MWT_IDENTITY
        case 2: result = t * dc_.world; break;   // MWT_LEFTMULTIPLY: t applies first
        case 3: result = dc_.world * t; break;   // MWT_RIGHTMULTIPLY
        case 4: result = t; break;               // MWT_SET
        default: return;
    }
    if (Finite(result)) dc_.world = result;
}

// ---- Objects ---------------------------------------------------------------

void Canvas::Store(std::size_t slot, Object object) {
    if (slot < objects_.size()) objects_[slot] = std::move(object);
}

void Canvas::StoreInFreeSlot(Object object) {
    for (Object& o : objects_)
        if (std::holds_alternative<std::monostate>(o)) {
            o = std::move(object);
            return;
        }
}

const Object* Canvas::At(std::size_t slot) const { return slot < objects_.size() ? &objects_[slot] : nullptr; }

void Canvas::Select(std::size_t slot) {
    const Object* o = At(slot);
    if (!o) return;
    if (const auto* pen = std::get_if<Pen>(o)) dc_.pen = *pen;
    else if (const auto* brush = std::get_if<Brush>(o)) dc_.brush = *brush;
    else if (const auto* font = std::get_if<Font>(o)) dc_.font = *font;
    else if (const auto* region = std::get_if<Region>(o)) SelectClipRegion(region);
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
    switch (index & 0x7FFFFFFF) {
        case 0: case 18: brush(Brush::Kind::Solid, Qt::white); break;  // WHITE_BRUSH, DC_BRUSH
        case 1: brush(Brush::Kind::Solid, QColor(0xC0, 0xC0, 0xC0)); break;
        case 2: brush(Brush::Kind::Solid, QColor(0x80, 0x80, 0x80)); break;
        case 3: brush(Brush::Kind::Solid, QColor(0x40, 0x40, 0x40)); break;
        case 4: brush(Brush::Kind::Solid, Qt::black); break;
        case 5: brush(Brush::Kind::Null, Qt::white); break;
        case 6: pen(0, Qt::white); break;
        case 7: case 19: pen(0, Qt::black); break;  // BLACK_PEN, DC_PEN
        case 8: pen(5, Qt::black); break;            // NULL_PEN
        case 10: case 11: case 12: case 13: case 14: case 16: case 17: dc_.font = Font{}; break;
        default: break;
    }
}

void Canvas::Delete(std::size_t slot) {
    if (slot < objects_.size()) objects_[slot] = std::monostate{};
}

// ---- Drawing ---------------------------------------------------------------

// The pixels of the picture that a rectangle (image coordinates) covers.
double Canvas::Area(const QRectF& r) const {
    const QRectF inside = r.normalized().intersected(QRectF(0, 0, size_.width(), size_.height()));
    return inside.isEmpty() ? 0.0 : (inside.width() + 2) * (inside.height() + 2);
}

bool Canvas::Sane(const QRectF& r) const {
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) &&
           std::isfinite(r.bottom()) && std::abs(r.left()) < kCoordinateLimit &&
           std::abs(r.right()) < kCoordinateLimit && std::abs(r.top()) < kCoordinateLimit &&
           std::abs(r.bottom()) < kCoordinateLimit;
}

void Canvas::Measure(const QRectF& r) {
    if (!Sane(r)) return;
    const QRectF n = r.normalized();
    if (!measuredAny_) {
        measured_ = n;
        measuredAny_ = true;
        return;
    }
    measured_.setCoords(std::min(measured_.left(), n.left()), std::min(measured_.top(), n.top()),
                        std::max(measured_.right(), n.right()), std::max(measured_.bottom(), n.bottom()));
}

QColor Canvas::Rop(QColor c) const {
    switch (dc_.rop2) {
        case 1: return Qt::black;                                        // R2_BLACK
        case 16: return Qt::white;                                       // R2_WHITE
        case 4: return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());  // R2_NOTCOPYPEN
        default: return c;
    }
}

bool Canvas::PenFor(QPen& q) const {
    const Pen& p = dc_.pen;
    const std::uint32_t kind = p.style & 0x0F;
    if (kind == 5) return false;  // PS_NULL
    q = QPen(Rop(p.color));
    const double width = p.width * Scale(ToImage());
    if (!std::isfinite(width)) return false;
    const bool cosmetic = width < 1.0;
    q.setWidthF(cosmetic ? 0.0 : std::min(width, kMaxPenWidth));
    switch (p.style & 0x0F00) {
        case 0x100: q.setCapStyle(Qt::SquareCap); break;
        case 0x200: q.setCapStyle(Qt::FlatCap); break;
        default: q.setCapStyle(Qt::RoundCap); break;
    }
    switch (p.style & 0xF000) {
        case 0x1000: q.setJoinStyle(Qt::BevelJoin); break;
        case 0x2000: q.setJoinStyle(Qt::MiterJoin); break;
        default: q.setJoinStyle(Qt::RoundJoin); break;
    }
    q.setMiterLimit(std::clamp(dc_.miterLimit, 1.0, 100.0));
    // Dash lengths: GDI's own pixel patterns for thin pens; for wide pens
    // Qt's patterns, which scale with the width as GDI's do.
    switch (kind) {
        case 1: cosmetic ? q.setDashPattern({18, 6}) : q.setStyle(Qt::DashLine); break;
        case 2: cosmetic ? q.setDashPattern({3, 3}) : q.setStyle(Qt::DotLine); break;
        case 3: cosmetic ? q.setDashPattern({9, 6, 3, 6}) : q.setStyle(Qt::DashDotLine); break;
        case 4: cosmetic ? q.setDashPattern({9, 3, 3, 3, 3, 3}) : q.setStyle(Qt::DashDotDotLine); break;
        case 8: q.setDashPattern({1, 1}); break;  // PS_ALTERNATE
        case 7: {                                  // PS_USERSTYLE, lengths in logical units
            QList<qreal> pattern;
            double sum = 0;
            const double unit = cosmetic ? 1.0 : std::max(p.width, 1e-9);
            for (double d : p.dashes) {
                const double v = std::clamp(d / unit, 0.0, 1000.0);
                pattern.append(v);
                sum += v;
            }
            if (pattern.size() % 2 == 1) pattern.append(pattern.back());
            if (!pattern.isEmpty() && sum > 0.01) q.setDashPattern(pattern);
            break;
        }
        default: break;
    }
    return true;
}

void Canvas::ApplyClip() {
    if (dc_.clip)
        painter_->setClipRegion(*dc_.clip);
    else
        painter_->setClipping(false);
}

void Canvas::FillWith(const QPainterPath& image, const Brush& brush) {
    switch (brush.kind) {
        case Brush::Kind::Null: return;
        case Brush::Kind::Solid: painter_->fillPath(image, Rop(brush.color)); return;
        case Brush::Kind::Hatched: {
            static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                          Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            if (dc_.bkMode == 2) painter_->fillPath(image, dc_.bkColor);
            const bool known = brush.hatch >= 0 && brush.hatch < 6;
            painter_->fillPath(image, QBrush(Rop(brush.color), known ? kHatches[brush.hatch] : Qt::SolidPattern));
            return;
        }
        case Brush::Kind::Pattern:
            if (brush.pattern.isNull())
                painter_->fillPath(image, Rop(brush.color));
            else
                painter_->fillPath(image, QBrush(brush.pattern));
            return;
        case Brush::Kind::Mono: {
            if (brush.pattern.isNull()) return;
            // A monochrome pattern takes the text colour for 0 bits and the
            // background colour for 1 bits.
            if (!ChargePixels(double(brush.pattern.width()) * brush.pattern.height())) return;
            QImage tile = brush.pattern.convertToFormat(QImage::Format_ARGB32);
            const QRgb fore = dc_.textColor.rgb(), back = dc_.bkColor.rgb();
            for (int y = 0; y < tile.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
                for (int x = 0; x < tile.width(); ++x) row[x] = (qGray(row[x]) >= 128) ? back : fore;
            }
            painter_->fillPath(image, QBrush(tile));
            return;
        }
    }
}

void Canvas::Draw(const QPainterPath& image, bool fill, bool stroke) {
    if (Skips() || image.isEmpty()) return;
    const QRectF bounds = image.controlPointRect();
    if (!Sane(bounds)) return;
    QPen pen;
    const bool hasPen = stroke && PenFor(pen);
    const bool hasFill = fill && dc_.brush.kind != Brush::Kind::Null;
    if (!hasPen && !hasFill) return;
    if (!painter_) {
        const double half = hasPen ? std::max(pen.widthF(), 1.0) / 2 : 0;
        Measure(bounds.adjusted(-half, -half, half, half));
        return;
    }
    if (!ChargePixels(Area(bounds))) return;
    painter_->setTransform(QTransform());
    ApplyClip();
    if (hasFill) {
        QPainterPath filled = image;
        filled.setFillRule(dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
        FillWith(filled, dc_.brush);
    }
    if (hasPen) {
        if (pen.style() != Qt::SolidLine && PathLength(image) > kMaxDashedLength) pen.setStyle(Qt::SolidLine);
        // GDI's pen at x = 10 paints pixel column 10, whose centre is 10.5.
        painter_->setTransform(QTransform::fromTranslate(0.5, 0.5));
        painter_->strokePath(image, pen);
        painter_->setTransform(QTransform());
    }
}

void Canvas::AddToPath(const QPainterPath& image, bool startsFigure) {
    if (startsFigure || !figureOpen_) {
        path_.addPath(image);
    } else {
        path_.connectPath(image);
    }
    figureOpen_ = false;
}

void Canvas::Emit(const QPainterPath& image, bool fill, bool stroke, bool startsFigure) {
    if (!Charge(std::uint64_t(image.elementCount()))) return;
    if (inPath_)
        AddToPath(image, startsFigure);
    else
        Draw(image, fill, stroke);
}

// A piece that starts at the current position (LineTo, the "...To"
// records): it joins the open figure of a path being recorded, or is
// stroked; either way the current position moves to its end.
void Canvas::ContinueFigure(const QPainterPath& piece) {
    if (inPath_) {
        if (!figureOpen_) path_.moveTo(dc_.position);
        path_.connectPath(piece);
        figureOpen_ = true;
    } else {
        Draw(piece, false, true);
    }
    dc_.position = piece.currentPosition();
}

void Canvas::MoveTo(QPointF p) {
    dc_.position = ToImage().map(p);
    if (inPath_) {
        path_.moveTo(dc_.position);
        figureOpen_ = true;
    }
}

void Canvas::LineTo(QPointF p) {
    PolylineTo(std::span<const QPointF>(&p, 1));
}

void Canvas::PolylineTo(std::span<const QPointF> points) {
    if (points.empty() || !Charge(points.size())) return;
    const QTransform m = ToImage();
    QPainterPath line;
    line.moveTo(dc_.position);
    for (QPointF p : points) line.lineTo(m.map(p));
    ContinueFigure(line);
}

void Canvas::PolyBezierTo(std::span<const QPointF> points) {
    const std::size_t n = points.size() / 3 * 3;
    if (n == 0 || !Charge(n)) return;
    const QTransform m = ToImage();
    QPainterPath curve;
    curve.moveTo(dc_.position);
    for (std::size_t i = 0; i < n; i += 3) curve.cubicTo(m.map(points[i]), m.map(points[i + 1]), m.map(points[i + 2]));
    ContinueFigure(curve);
}

void Canvas::Polyline(std::span<const QPointF> points) {
    if (points.size() < 2) return;
    const QTransform m = ToImage();
    QPainterPath line;
    line.moveTo(m.map(points[0]));
    for (std::size_t i = 1; i < points.size(); ++i) line.lineTo(m.map(points[i]));
    Emit(line, false, true, true);
}

void Canvas::PolyBezier(std::span<const QPointF> points) {
    if (points.size() < 4) return;
    const QTransform m = ToImage();
    QPainterPath curve;
    curve.moveTo(m.map(points[0]));
    for (std::size_t i = 1; i + 2 < points.size(); i += 3)
        curve.cubicTo(m.map(points[i]), m.map(points[i + 1]), m.map(points[i + 2]));
    Emit(curve, false, true, true);
}

void Canvas::PolyDraw(std::span<const QPointF> points, std::span<const std::uint8_t> types) {
    const std::size_t n = std::min(points.size(), types.size());
    if (n == 0 || !Charge(n)) return;
    constexpr std::uint8_t kClose = 1, kLineTo = 2, kBezierTo = 4, kMoveTo = 6;
    const QTransform m = ToImage();
    QPainterPath p;
    p.moveTo(dc_.position);
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF q = m.map(points[i]);
        switch (types[i] & ~kClose) {
            case kMoveTo: p.moveTo(q); break;
            case kLineTo: p.lineTo(q); break;
            case kBezierTo:
                if (i + 2 < n) {
                    p.cubicTo(q, m.map(points[i + 1]), m.map(points[i + 2]));
                    i += 2;
                }
                break;
            default: return;  // GDI refuses the whole record
        }
        if (types[i] & kClose) p.closeSubpath();
    }
    ContinueFigure(p);
}

void Canvas::Polygon(std::span<const QPointF> points) {
    if (points.size() < 2) return;
    const QTransform m = ToImage();
    QPainterPath shape;
    shape.moveTo(m.map(points[0]));
    for (std::size_t i = 1; i < points.size(); ++i) shape.lineTo(m.map(points[i]));
    shape.closeSubpath();
    Emit(shape, true, true, true);
}

void Canvas::PolyPolygon(std::span<const QPointF> points, std::span<const std::uint32_t> counts) {
    const QTransform m = ToImage();
    QPainterPath shape;
    std::size_t at = 0;
    for (std::uint32_t count : counts) {
        if (count > points.size() - at) return;
        if (count >= 2) {
            shape.moveTo(m.map(points[at]));
            for (std::size_t i = 1; i < count; ++i) shape.lineTo(m.map(points[at + i]));
            shape.closeSubpath();
        }
        at += count;
    }
    Emit(shape, true, true, true);
}

void Canvas::PolyPolyline(std::span<const QPointF> points, std::span<const std::uint32_t> counts) {
    const QTransform m = ToImage();
    QPainterPath lines;
    std::size_t at = 0;
    for (std::uint32_t count : counts) {
        if (count > points.size() - at) return;
        if (count >= 2) {
            lines.moveTo(m.map(points[at]));
            for (std::size_t i = 1; i < count; ++i) lines.lineTo(m.map(points[at + i]));
        }
        at += count;
    }
    Emit(lines, false, true, true);
}

void Canvas::Rectangle(const QRectF& box) { Emit(Mapped(Outline(box.normalized())), true, true, true); }

void Canvas::RoundRect(const QRectF& box, QSizeF corner) {
    QPainterPath shape;
    const QRectF r = box.normalized();
    shape.addRoundedRect(r, std::min(std::abs(corner.width()) / 2, r.width() / 2),
                         std::min(std::abs(corner.height()) / 2, r.height() / 2));
    Emit(Mapped(shape), true, true, true);
}

void Canvas::Ellipse(const QRectF& box) {
    QPainterPath shape;
    shape.addEllipse(box.normalized());
    Emit(Mapped(shape), true, true, true);
}

// GDI names the arc's ends by two points; each end is where the line from the
// ellipse's centre through the point meets the ellipse. Qt takes the
// parametric angles of those ends.
QPainterPath Canvas::ArcPath(const QRectF& box, QPointF start, QPointF end, ArcKind kind) const {
    QPainterPath p;
    const QRectF r = box.normalized();
    if (r.width() <= 0 || r.height() <= 0) return p;
    const QPointF c = r.center();
    const double rx = r.width() / 2, ry = r.height() / 2;
    auto angle = [&](QPointF q) {
        return std::atan2(-(q.y() - c.y()) / ry, (q.x() - c.x()) / rx) * 180 / std::numbers::pi;
    };
    const double a0 = angle(start), a1 = angle(end);
    double sweep = a1 - a0;
    if (dc_.arcClockwise) {
        while (sweep >= 0) sweep -= 360;
    } else {
        while (sweep <= 0) sweep += 360;
    }
    if (kind == ArcKind::Pie) {
        p.moveTo(c);
        p.arcTo(r, a0, sweep);
        p.closeSubpath();
    } else {
        p.arcMoveTo(r, a0);
        p.arcTo(r, a0, sweep);
        if (kind == ArcKind::Chord) p.closeSubpath();
    }
    return p;
}

void Canvas::Arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind) {
    const QPainterPath arc = Mapped(ArcPath(box, start, end, kind));
    if (arc.isEmpty()) return;
    if (kind != ArcKind::ArcTo) {
        Emit(arc, kind != ArcKind::Arc, true, true);
        return;
    }
    if (!Charge(std::uint64_t(arc.elementCount()))) return;
    QPainterPath p;
    p.moveTo(dc_.position);
    p.connectPath(arc);
    ContinueFigure(p);
}

void Canvas::AngleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees) {
    if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees) || radius <= 0) return;
    sweepDegrees = std::clamp(sweepDegrees, -3600.0, 3600.0);
    QPainterPath arc;
    const QRectF r(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    arc.arcMoveTo(r, startDegrees);
    arc.arcTo(r, std::fmod(startDegrees, 360.0), sweepDegrees);
    const QPainterPath mapped = Mapped(arc);
    if (!Charge(std::uint64_t(mapped.elementCount()))) return;
    QPainterPath p;
    p.moveTo(dc_.position);
    p.connectPath(mapped);
    ContinueFigure(p);
}

void Canvas::SetPixel(QPointF p, QColor c) {
    const QPointF q = ToImage().map(p);
    const double side = std::max(1.0, Scale(deviceToImage_));
    const QRectF r(q.x(), q.y(), side, side);
    if (!Sane(r)) return;
    if (!painter_) return Measure(r);
    painter_->setTransform(QTransform());
    ApplyClip();
    painter_->fillRect(r, c);
}

QFont Canvas::MakeFont(double& emLogical, double& stretch) const {
    const Font& f = dc_.font;
    QFont font(f.face.isEmpty() ? QStringLiteral("Arial") : f.face);
    font.setPixelSize(int(kFontPixels));
    if (f.weight > 0) font.setWeight(QFont::Weight(std::clamp(f.weight, 100, 900)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    const QFontMetricsF fm(font);
    emLogical = std::abs(double(f.height));
    // A positive height asks for the character cell (ascent + descent).
    if (f.height > 0 && fm.height() > 0) emLogical = f.height * kFontPixels / (fm.ascent() + fm.descent());
    stretch = 1;
    if (f.width != 0 && emLogical > 0 && fm.averageCharWidth() > 0)
        stretch = std::clamp(std::abs(f.width) / (fm.averageCharWidth() * emLogical / kFontPixels), 0.1, 10.0);
    return font;
}

void Canvas::Text(const TextRun& run) {
    const QTransform m = ToImage();
    if ((run.options & kEtoOpaque) && run.rect) {
        const QPainterPath box = Mapped(Outline(run.rect->normalized()));
        if (Sane(box.controlPointRect())) {
            if (!painter_) {
                Measure(box.controlPointRect());
            } else if (ChargePixels(Area(box.controlPointRect()))) {
                painter_->setTransform(QTransform());
                ApplyClip();
                painter_->fillPath(box, dc_.bkColor);
            }
        }
    }
    if (!fonts_ || run.text.isEmpty()) return;

    const bool updatesPosition = (dc_.textAlign & 1) != 0;
    const QPointF origin = updatesPosition ? dc_.position : m.map(run.reference);
    const QPointF ex(m.m11(), m.m12()), ey(m.m21(), m.m22());
    const double sx = std::hypot(ex.x(), ex.y()), sy = std::hypot(ey.x(), ey.y());
    if (sx <= 0 || sy <= 0) return;

    if (!fontCache_ || !SameFont(fontCache_->font, dc_.font)) {
        auto cache = std::make_unique<FontCache>();
        cache->font = dc_.font;
        cache->qfont = MakeFont(cache->em, cache->stretch);
        fontCache_ = std::move(cache);
    }
    const QFont& font = fontCache_->qfont;
    const double em = fontCache_->em, stretch = fontCache_->stretch;
    double kx, ky;  // image pixels per font pixel, along and across the baseline
    if (em == 0) {  // the default font: about 13 pixels on the reference device
        ky = 13 * Scale(deviceToImage_) / kFontPixels;
        kx = ky;
    } else {
        ky = em * sy / kFontPixels;
        kx = em * sx * stretch / kFontPixels;
    }
    if (!std::isfinite(kx) || !std::isfinite(ky) || ky * kFontPixels < 0.5 || ky * kFontPixels > 20000 ||
        kx * kFontPixels < 0.05 || kx * kFontPixels > 200000)
        return;

    // The baseline follows the logical x axis, turned by the escapement
    // (counter-clockwise on the screen).
    const double theta = std::atan2(ex.y(), ex.x()) - dc_.font.escapement * std::numbers::pi / 1800;
    const QPointF u(std::cos(theta), std::sin(theta)), down(-std::sin(theta), std::cos(theta));
    const QTransform local(kx * u.x(), kx * u.y(), ky * down.x(), ky * down.y(), origin.x(), origin.y());

    const QFontMetricsF fm(font);
    std::vector<double> advances;  // font pixels
    double width = 0;
    if (!run.advances.empty()) {
        for (double a : run.advances) {
            advances.push_back(a * sx / kx);
            width += advances.back();
        }
    } else {
        width = fm.horizontalAdvance(run.text);
    }
    double x0 = 0;
    if ((dc_.textAlign & 6) == 6)
        x0 = -width / 2;
    else if (dc_.textAlign & 2)
        x0 = -width;
    double baseline = fm.ascent();  // TA_TOP
    if ((dc_.textAlign & 24) == 24)
        baseline = 0;
    else if (dc_.textAlign & 8)
        baseline = -fm.descent();

    const QRectF cell(x0, baseline - fm.ascent(), width, fm.ascent() + fm.descent());
    const QRectF imageCell = local.mapRect(cell);
    if (!Sane(imageCell)) return;
    if (updatesPosition && (dc_.textAlign & 6) == 0) dc_.position = local.map(QPointF(x0 + width, 0));
    if (run.options & kEtoGlyphIndex) return;  // glyph numbers of a font we do not have

    // Character positions: the file's advances, or the font's own layout.
    auto forEachPiece = [&](auto&& draw) {
        if (advances.empty()) return draw(QPointF(x0, baseline), run.text);
        double x = x0;
        const int n = int(run.text.size());
        for (int i = 0, a = 0; i < n; ++i, ++a) {
            const int len = (run.text[i].isHighSurrogate() && i + 1 < n) ? 2 : 1;
            draw(QPointF(x, baseline), run.text.mid(i, len));
            if (std::size_t(a) < advances.size()) x += advances[std::size_t(a)];
            i += len - 1;
        }
    };

    if (inPath_) {
        QPainterPath glyphs;
        forEachPiece([&](QPointF at, const QString& s) { glyphs.addText(at, font, s); });
        if (Charge(std::uint64_t(glyphs.elementCount()))) AddToPath(local.map(glyphs), true);
        return;
    }
    if (!painter_) return Measure(imageCell);
    if (!ChargePixels(Area(imageCell))) return;

    painter_->setTransform(QTransform());
    ApplyClip();
    if ((run.options & kEtoClipped) && run.rect)
        painter_->setClipPath(Mapped(Outline(run.rect->normalized())), Qt::IntersectClip);
    if (dc_.bkMode == 2 && !(run.options & kEtoOpaque)) {
        QPainterPath back;
        back.addRect(cell);
        painter_->fillPath(local.map(back), dc_.bkColor);
    }
    painter_->setTransform(local);
    painter_->setFont(font);
    painter_->setPen(Rop(dc_.textColor));
    forEachPiece([&](QPointF at, const QString& s) { painter_->drawText(at, s); });
    painter_->setTransform(QTransform());
}

// ---- Pixels ----------------------------------------------------------------

void Canvas::Blit(const QImage& source, const QRectF& dest, const QRectF& from, std::uint32_t rop) {
    if (source.isNull() || rop == 0x00AA0029) return;  // 0x00AA0029: destination unchanged
    if (from.width() <= 0 || from.height() <= 0 || dest.width() == 0 || dest.height() == 0) return;
    const QTransform m = ToImage();
    const QPolygonF to{m.map(dest.topLeft()), m.map(dest.topRight()), m.map(dest.bottomRight()),
                       m.map(dest.bottomLeft())};
    const QPolygonF src{from.topLeft(), from.topRight(), from.bottomRight(), from.bottomLeft()};
    const QRectF bounds = to.boundingRect();
    QTransform t;
    if (!Sane(bounds) || !QTransform::quadToQuad(src, to, t)) return;
    if (!painter_) return Measure(bounds);
    if (!ChargePixels(Area(bounds) + double(source.width()) * source.height())) return;

    // Raster operations beyond a plain copy, as far as they make sense on a
    // picture with a transparent background: the mask tricks (AND a mask,
    // then OR or XOR the image) come out right.
    QImage image = source;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    auto keyOut = [&image](QRgb key) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
        }
    };
    switch (rop) {
        case 0x00330008: image.invertPixels(); break;  // NOTSRCCOPY
        case 0x008800C6: keyOut(0xFFFFFF), mode = QPainter::CompositionMode_Multiply; break;  // SRCAND
        case 0x00EE0086: keyOut(0), mode = QPainter::CompositionMode_Lighten; break;          // SRCPAINT
        case 0x00660046: keyOut(0), mode = QPainter::CompositionMode_Difference; break;       // SRCINVERT
        default: break;
    }
    painter_->setTransform(QTransform());
    ApplyClip();
    const bool shrinks = std::abs(t.m11()) < 1 || std::abs(t.m22()) < 1;
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, shrinks || dc_.stretchMode == 4);
    painter_->setCompositionMode(mode);
    painter_->setTransform(t);
    painter_->drawImage(from, image, from);
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_->setTransform(QTransform());
}

void Canvas::PatBlt(const QRectF& dest, std::uint32_t rop) {
    if (rop == 0x00AA0029 || Skips()) return;
    const QPainterPath box = Mapped(Outline(dest.normalized()));
    const QRectF bounds = box.controlPointRect();
    if (!Sane(bounds)) return;
    if (!painter_) return Measure(bounds);
    if (!ChargePixels(Area(bounds))) return;
    painter_->setTransform(QTransform());
    ApplyClip();
    switch (rop) {
        case 0x00000042: painter_->fillPath(box, Qt::black); break;  // BLACKNESS
        case 0x00FF0062: painter_->fillPath(box, Qt::white); break;  // WHITENESS
        case 0x00550009:                                             // DSTINVERT
        case 0x005A0049:                                             // PATINVERT
            painter_->setCompositionMode(QPainter::CompositionMode_Difference);
            painter_->fillPath(box, rop == 0x00550009 ? QColor(Qt::white) : dc_.brush.color);
            painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
            break;
        default: FillWith(box, dc_.brush); break;  // PATCOPY and the rest
    }
}

void Canvas::FillRegion(const Region& region, const Brush* brush) {
    if (Skips() || region.rects.empty() || !Charge(4 * region.rects.size())) return;
    QPainterPath logical;
    for (const QRectF& r : region.rects) logical.addRect(r.normalized());
    const QPainterPath image = Mapped(logical);
    const QRectF bounds = image.controlPointRect();
    if (!Sane(bounds)) return;
    if (!painter_) return Measure(bounds);
    if (!ChargePixels(Area(bounds))) return;
    painter_->setTransform(QTransform());
    ApplyClip();
    QPainterPath filled = image;
    filled.setFillRule(Qt::WindingFill);
    FillWith(filled, brush ? *brush : dc_.brush);
}

void Canvas::FrameRegion(const Region& region, const Brush& brush, QSizeF stroke) {
    if (Skips() || region.rects.empty() || !Charge(4 * region.rects.size())) return;
    QPainterPath logical;
    for (const QRectF& r : region.rects) logical.addRect(r.normalized());
    logical.setFillRule(Qt::WindingFill);
    const QPainterPath image = Mapped(logical.simplified());
    const QRectF bounds = image.controlPointRect();
    if (!Sane(bounds)) return;
    if (!painter_) return Measure(bounds);
    if (!ChargePixels(Area(bounds))) return;
    const double width = std::max(std::abs(stroke.width()), std::abs(stroke.height())) * Scale(ToImage());
    painter_->setTransform(QTransform());
    ApplyClip();
    QPen pen(Rop(brush.color));
    if (!std::isfinite(width)) return;
    pen.setWidthF(width < 1 ? 0.0 : std::min(width, kMaxPenWidth));
    painter_->setTransform(QTransform::fromTranslate(0.5, 0.5));
    painter_->strokePath(image, pen);
    painter_->setTransform(QTransform());
}

void Canvas::GradientRect(const Vertex& a, const Vertex& b, bool vertical) {
    if (Skips() || !Charge(4)) return;
    const QTransform m = ToImage();
    const QPainterPath box = Mapped(Outline(QRectF(a.p, b.p).normalized()));
    const QRectF bounds = box.controlPointRect();
    if (!Sane(bounds)) return;
    if (!painter_) return Measure(bounds);
    if (!ChargePixels(Area(bounds))) return;
    QLinearGradient g(m.map(a.p), m.map(vertical ? QPointF(a.p.x(), b.p.y()) : QPointF(b.p.x(), a.p.y())));
    g.setColorAt(0, a.c);
    g.setColorAt(1, b.c);
    painter_->setTransform(QTransform());
    ApplyClip();
    painter_->fillPath(box, QBrush(g));
}

void Canvas::GradientTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
    if (Skips() || !Charge(3)) return;
    QPainterPath logical;
    logical.moveTo(a.p);
    logical.lineTo(b.p);
    logical.lineTo(c.p);
    logical.closeSubpath();
    const QPainterPath image = Mapped(logical);
    const QRectF bounds = image.controlPointRect();
    if (!Sane(bounds)) return;
    if (!painter_) return Measure(bounds);
    if (!ChargePixels(Area(bounds))) return;
    // Shaded with the mean of the corner colours: Qt has no three-point gradient.
    const QColor mean((a.c.red() + b.c.red() + c.c.red()) / 3, (a.c.green() + b.c.green() + c.c.green()) / 3,
                      (a.c.blue() + b.c.blue() + c.c.blue()) / 3);
    painter_->setTransform(QTransform());
    ApplyClip();
    painter_->fillPath(image, mean);
}

// ---- Paths -----------------------------------------------------------------

void Canvas::BeginPath() {
    path_ = QPainterPath();
    inPath_ = true;
    figureOpen_ = false;
}

void Canvas::AbortPath() {
    path_ = QPainterPath();
    inPath_ = false;
    figureOpen_ = false;
}

void Canvas::CloseFigure() {
    if (inPath_ && figureOpen_) {
        path_.closeSubpath();
        figureOpen_ = false;
    }
}

void Canvas::FillPath() {
    inPath_ = false;
    Draw(path_, true, false);
    AbortPath();
}

void Canvas::StrokePath() {
    inPath_ = false;
    Draw(path_, false, true);
    AbortPath();
}

void Canvas::StrokeAndFillPath() {
    inPath_ = false;
    Draw(path_, true, true);
    AbortPath();
}

void Canvas::WidenPath() {
    QPen pen;
    if (path_.isEmpty() || !PenFor(pen) || !Sane(path_.controlPointRect())) return;
    QPainterPathStroker stroker(pen);
    stroker.setWidth(std::max(pen.widthF(), 1.0));
    path_ = stroker.createStroke(path_);
    figureOpen_ = false;
}

// ---- Clipping --------------------------------------------------------------

namespace {
// Sutherland-Hodgman: the part of a polygon inside a rectangle. Inside the
// rectangle the result fills (odd-even or winding) exactly as the polygon.
QPolygonF ClipPolygon(const QPolygonF& polygon, const QRectF& box) {
    QPolygonF out = polygon;
    for (int edge = 0; edge < 4 && !out.isEmpty(); ++edge) {
        auto inside = [&](QPointF p) {
            switch (edge) {
                case 0: return p.x() >= box.left();
                case 1: return p.x() <= box.right();
                case 2: return p.y() >= box.top();
                default: return p.y() <= box.bottom();
            }
        };
        auto cross = [&](QPointF a, QPointF b) {
            const bool vertical = edge < 2;
            const double at = edge == 0 ? box.left() : edge == 1 ? box.right() : edge == 2 ? box.top() : box.bottom();
            const double t = vertical ? (at - a.x()) / (b.x() - a.x()) : (at - a.y()) / (b.y() - a.y());
            return QPointF(a.x() + t * (b.x() - a.x()), a.y() + t * (b.y() - a.y()));
        };
        const QPolygonF in = out;
        out.clear();
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QPointF a = in[i], b = in[(i + 1) % in.size()];
            if (inside(a)) {
                out.append(a);
                if (!inside(b)) out.append(cross(a, b));
            } else if (inside(b)) {
                out.append(cross(a, b));
            }
        }
    }
    return out;
}
}  // namespace

// Regions are made only around the picture: what lies further out can never
// show, and Qt's polygon regions misbehave (leak) with far-away corners.
QRegion Canvas::ToRegion(const QPainterPath& image) const {
    if (image.isEmpty() || !Sane(image.controlPointRect())) return QRegion();
    const double margin = std::max(size_.width(), size_.height()) + 16.0;
    const QRectF box(-margin, -margin, size_.width() + 2 * margin, size_.height() + 2 * margin);
    const QPolygonF polygon = ClipPolygon(image.toFillPolygon(), box);
    QPolygon pixels;
    pixels.reserve(polygon.size());
    for (QPointF p : polygon) pixels.append(QPoint(int(std::lround(p.x())), int(std::lround(p.y()))));
    return QRegion(pixels, image.fillRule());
}

void Canvas::CombineClip(const QRegion& r, int mode) {
    const QRegion all(0, 0, size_.width(), size_.height());
    const QRegion base = dc_.clip.value_or(all);
    switch (mode) {
        case 1: dc_.clip = base.intersected(r); break;                                     // RGN_AND
        case 2: if (dc_.clip) dc_.clip = base.united(r); break;                            // RGN_OR
        case 3: dc_.clip = base.xored(r); break;                                           // RGN_XOR
        case 4: dc_.clip = base.subtracted(r); break;                                      // RGN_DIFF
        case 5: dc_.clip = r; break;                                                       // RGN_COPY
        default: break;
    }
}

void Canvas::IntersectClipRect(const QRectF& r) { CombineClip(ToRegion(Mapped(Outline(r.normalized()))), 1); }

void Canvas::ExcludeClipRect(const QRectF& r) { CombineClip(ToRegion(Mapped(Outline(r.normalized()))), 4); }

void Canvas::OffsetClip(QPointF d) {
    if (!dc_.clip) return;
    const QTransform m = ToImage();
    const QPointF shift = m.map(d) - m.map(QPointF(0, 0));
    if (!std::isfinite(shift.x()) || !std::isfinite(shift.y()) || std::abs(shift.x()) > kCoordinateLimit ||
        std::abs(shift.y()) > kCoordinateLimit)
        return;
    dc_.clip->translate(int(std::lround(shift.x())), int(std::lround(shift.y())));
}

void Canvas::SelectClipRects(std::span<const QRectF> rects, int mode) {
    if (rects.empty()) {
        if (mode == 5) dc_.clip.reset();  // RGN_COPY of no region: no clipping
        return;
    }
    if (!Charge(4 * rects.size())) return;
    QRegion r;
    for (const QRectF& rect : rects) r += ToRegion(Outline(deviceToImage_.mapRect(rect.normalized())));
    CombineClip(r, mode);
}

void Canvas::SelectClipRegion(const Region* region) {
    if (!region) {
        dc_.clip.reset();
        return;
    }
    if (!Charge(4 * region->rects.size())) return;
    QRegion r;
    for (const QRectF& rect : region->rects) r += ToRegion(Mapped(Outline(rect.normalized())));
    CombineClip(r, 5);
}

void Canvas::SelectClipPath(int mode) {
    inPath_ = false;
    path_.setFillRule(dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    CombineClip(ToRegion(path_), mode);
    AbortPath();
}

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
