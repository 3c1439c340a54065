// Pens, brushes and the one way into painting: the preamble that measures
// and charges, fills of figures as spans through the clip, and strokes as
// one-pixel lines or outline polygons.
#include <algorithm>
#include <cmath>

#include "formats/metafile/MetafileCanvas.h"
#include "formats/metafile/MetafileGeometry.h"

namespace metafile {
namespace {

// Dashes the outline of a wide pen may be cut into; finer patterns are
// drawn solid (dashes that fine look solid anyway).
constexpr double kMaxDashes = 30'000;
// Dash patterns of wide pens, in pen widths.
const std::vector<double> kWideDash{4, 2}, kWideDot{1, 2}, kWideDashDot{4, 2, 1, 2}, kWideDashDotDot{4, 2, 1, 2, 1, 2},
    kWideAlternate{1, 1};

// The pattern of a one-pixel pen. User styles count in pixels, or in
// logical units (`scale` pixels each) for a geometric pen; a pattern whose
// period is under two pixels cannot be seen and draws solid.
std::vector<int> CosmeticPatternOf(const Pen& p, double scale) {
    switch (p.style & penstyle::kKindMask) {
        case penstyle::kDash: return CosmeticPattern(CosmeticStyle::Dash);
        case penstyle::kDot: return CosmeticPattern(CosmeticStyle::Dot);
        case penstyle::kDashDot: return CosmeticPattern(CosmeticStyle::DashDot);
        case penstyle::kDashDotDot: return CosmeticPattern(CosmeticStyle::DashDotDot);
        case penstyle::kAlternate: return CosmeticPattern(CosmeticStyle::Alternate);
        case penstyle::kUserStyle: {
            // Without the geometric bit the lengths are already pixels, so the transform must not
            // scale them.
            const double unit = (p.style & penstyle::kGeometric) ? scale : 1.0;
            std::vector<int> pattern;
            double period = 0;
            for (std::size_t i = 0; i < p.dashes.size() && i < 16; ++i) {
                const double length = std::clamp(p.dashes[i] * unit, 0.0, 1000.0);
                period += length;
                // An entry is at least one pixel long, while the period adds up the unrounded
                // lengths. So {0.4, 0.4} gives the pattern {1, 1} but a period of 0.8, and the
                // test below makes it solid.
                pattern.push_back(std::max(1, int(std::lround(length))));
            }
            // Dashes and gaps alternate, so the list needs an even length. An odd one repeats its
            // last entry: {4, 2, 1} becomes {4, 2, 1, 1}.
            if (pattern.size() % 2 == 1) pattern.push_back(pattern.back());
            if (!std::isfinite(period) || period < 2) return {};
            return pattern;
        }
        default: return {};
    }
}

// The dash pattern of a wide pen `width` pixels wide, in pixels; `scale`
// takes logical units (user styles) to pixels. Empty: solid.
std::vector<double> WideDashesOf(const Pen& p, double width, double scale) {
    const std::vector<double>* base = nullptr;
    switch (p.style & penstyle::kKindMask) {
        case penstyle::kDash: base = &kWideDash; break;
        case penstyle::kDot: base = &kWideDot; break;
        case penstyle::kDashDot: base = &kWideDashDot; break;
        case penstyle::kDashDotDot: base = &kWideDashDotDot; break;
        case penstyle::kAlternate: base = &kWideAlternate; break;
        case penstyle::kUserStyle: {
            std::vector<double> pattern;
            double sum = 0;
            for (std::size_t i = 0; i < p.dashes.size() && i < 16; ++i) {
                // Unlike in a one-pixel pattern, a length of zero stays zero here. That is why the
                // sum is tested below: a list of zeros has no period to step along a line by, and
                // draws solid.
                pattern.push_back(std::clamp(p.dashes[i] * scale, 0.0, 1000.0 * width));
                sum += pattern.back();
            }
            if (pattern.size() % 2 == 1) pattern.push_back(pattern.back());
            if (!std::isfinite(sum) || sum <= 0.01) return {};
            return pattern;
        }
        default: return {};
    }
    std::vector<double> pattern = *base;
    // The stock patterns grow with the pen: a dashed pen 5 pixels wide gets dashes of 20 pixels
    // and gaps of 10.
    for (double& d : pattern) d *= width;
    return pattern;
}

// Style bits that match none of the listed caps or joins give round ones. The width is capped
// here, and SelectedPen takes the capped value for the dashes as well, so both stay in proportion.
WidePen WidePenOf(const Pen& p, double width, double miterLimit) {
    WidePen pen;
    pen.width = std::min(width, kMaxPenWidth);
    switch (p.style & penstyle::kCapMask) {
        case penstyle::kCapSquare: pen.cap = LineCap::Square; break;
        case penstyle::kCapFlat: pen.cap = LineCap::Flat; break;
        default: pen.cap = LineCap::Round; break;
    }
    switch (p.style & penstyle::kJoinMask) {
        case penstyle::kJoinBevel: pen.join = LineJoin::Bevel; break;
        case penstyle::kJoinMiter: pen.join = LineJoin::Miter; break;
        default: pen.join = LineJoin::Round; break;
    }
    pen.miterLimit = std::clamp(miterLimit, 1.0, 100.0);
    return pen;
}

// A monochrome pattern takes the text colour for 0 bits and the background
// colour for 1 bits.
QImage MonoTile(const QImage& pattern, QRgb fore, QRgb back) {
    QImage tile = pattern.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < tile.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
        // The non-const scanLine gives the tile pixels of its own, so the brush's pattern keeps
        // its black and white and can be coloured again after the text or background colour
        // changes.
        for (int x = 0; x < tile.width(); ++x) row[x] = (qGray(row[x]) >= 128) ? back : fore;
    }
    return tile;
}

}  // namespace

// False means the caller must draw nothing, for one of three reasons: the bounds are beyond the
// coordinate limit, there is no target and the figure was only measured, or the budget cannot pay
// for the work. The margin widens what is measured and plays no part in painting.
bool Canvas::BeginPaint(const QRectF& bounds, const Work& work, double margin) {
    if (!WithinCoordinateLimit(bounds)) return false;
    if (!target_) {
        Measure(bounds.adjusted(-margin, -margin, margin, margin));
        return false;
    }
    return budget_.Afford(work);
}

void Canvas::Measure(const QRectF& r) {
    // BeginPaint has checked the bounds, but not with the margin added, so the limit is tested
    // again.
    if (!WithinCoordinateLimit(r)) return;
    const QRectF n = r.normalized();
    // The first rectangle is taken as it is; joining it to the initial value of measured_ could
    // pull in an area nothing was drawn in.
    if (!measuredAny_) {
        measured_ = n;
        measuredAny_ = true;
        return;
    }
    // With (10, 10)-(20, 20) measured, adding (5, 15)-(12, 40) gives (5, 10)-(20, 40). A rectangle
    // of zero size still counts, where QRectF::united would skip it.
    measured_.setCoords(std::min(measured_.left(), n.left()), std::min(measured_.top(), n.top()),
                        std::max(measured_.right(), n.right()), std::max(measured_.bottom(), n.bottom()));
}

Raster& Canvas::Paint() {
    // The clip is handed over at each call because the raster only holds a pointer to it, and
    // DrawLayer leaves the raster with none. raster_ is used unchecked, so callers first pass
    // BeginPaint or test target_.
    raster_->SetClip(dc_.state.clip ? &*dc_.state.clip : nullptr);
    return *raster_;
}

QRect Canvas::VisibleArea() const {
    if (!target_) return QRect();
    return dc_.state.clip ? dc_.state.clip->Bounds().intersected(Picture()) : Picture();
}

void Canvas::DrawLayer(const QImage& layer, QPoint at, const QRect* within) {
    if (!target_ || layer.isNull()) return;
    if (!within) return Paint().Blend(layer, at);
    // Cut to `within` on top of the clip: a region of its own for this layer.
    PixelRegion cut(within->intersected(Picture()));
    if (dc_.state.clip) {
        // Combining two regions can cost far more than the blend's own setup, so it is charged
        // before it is done; if refused, the layer is not drawn.
        if (!budget_.Afford(Work{0, 0, PixelRegion::CombineCost(*dc_.state.clip, cut), 0})) return;
        cut = PixelRegion::Combine(*dc_.state.clip, cut, RegionOp::And);
    }
    raster_->SetClip(&cut);
    raster_->Blend(layer, at);
    // `cut` ends with this function, so the raster must not keep a pointer to it.
    raster_->SetClip(nullptr);
}

void Canvas::BlitLayer(const QImage& layer, QPoint at, std::uint32_t rop3) {
    if (!target_ || layer.isNull()) return;
    Paint().Blit(layer, at, rop3, InkOf(dc_.state.brush));
}

// Black, white and the inverted pen do not depend on what lies underneath, so they can be given as
// a plain colour: (255, 0, 10) inverted is (0, 255, 245). Other modes return the colour unchanged.
QColor Canvas::WithRop2(QColor c) const {
    switch (dc_.state.rop2) {
        case rop2::kBlack: return Qt::black;
        case rop2::kWhite: return Qt::white;
        case rop2::kNotCopyPen: return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
        default: return c;
    }
}

Ink Canvas::SolidInk(QColor c) const { return Ink::Solid(c.rgb(), dc_.state.rop2); }

// Starts from a solid ink that carries the current rop2, then adds what the kind of brush needs. A
// Null brush also comes back as solid ink, so a caller that fills has to test the kind first, as
// Draw does. Colours are read from the state now; a later change does not reach an ink already
// made.
Ink Canvas::InkOf(const Brush& brush) const {
    Ink ink = SolidInk(brush.color);
    switch (brush.kind) {
        case Brush::Kind::Null:
        case Brush::Kind::Solid: break;
        case Brush::Kind::Hatched:
            ink.kind = Ink::Kind::Hatch;
            ink.hatch = std::clamp(brush.hatch, 0, 5);
            ink.opaqueBackground = dc_.state.bkMode == kBkOpaque;
            ink.background = dc_.state.bkColor.rgb();
            break;
        case Brush::Kind::Pattern:
            // Without a tile the ink stays solid, in the brush's own colour.
            if (brush.pattern.isNull()) break;
            ink.kind = Ink::Kind::Tile;
            ink.tile = brush.pattern.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            break;
        case Brush::Kind::Mono:
            if (brush.pattern.isNull()) break;
            ink.kind = Ink::Kind::Tile;
            ink.tile = MonoTile(brush.pattern, dc_.state.textColor.rgb(), dc_.state.bkColor.rgb());
            break;
    }
    return ink;
}

Canvas::PenShape Canvas::SelectedPen() const {
    PenShape shape;
    const Pen& p = dc_.state.pen;
    if ((p.style & penstyle::kKindMask) == penstyle::kNull) return shape;
    // One factor stands for both directions: a transform that scales by 2 across and 8 down gives
    // 4, so a pen 3 units wide is 12 pixels wide everywhere. A width of 0 stays 0 and takes the
    // one-pixel branch at any scale.
    const double scale = ScaleOf(ToImage());
    const double width = p.width * scale;
    // The shape still has its default kind here, which Draw treats as having no pen.
    if (!std::isfinite(width)) return shape;
    shape.ink = SolidInk(p.color);
    // A pen that rounds to one pixel walks pixels, as GDI draws it.
    if (width < 1.5) {
        shape.kind = PenShape::Kind::Cosmetic;
        shape.cosmetic = CosmeticPatternOf(p, scale);
        return shape;
    }
    shape.kind = PenShape::Kind::Wide;
    shape.wide = WidePenOf(p, width, dc_.state.miterLimit);
    shape.dashes = WideDashesOf(p, shape.wide.width, scale);
    return shape;
}

void Canvas::FillFigures(const Figures& figures, FillRule rule, const Ink& ink) {
    if (figures.Empty() || ink.PaintsNothing()) return;
    Raster& raster = Paint();
    // The scan is set up before the charge because its count of crossings is part of the price.
    ScanConverter scan(figures, rule, raster.Area());
    const QRectF covered = figures.Bounds().intersected(QRectF(raster.Area()));
    // A tile is made afresh for each fill.
    const double tile = double(ink.tile.width()) * ink.tile.height();
    // The whole fill is paid for before its first pixel, so a refused one leaves nothing half
    // painted.
    if (!budget_.Afford(Work{covered.width() * covered.height() + tile, 0, 0, scan.Crossings()})) return;
    scan.Run([&](int y0, int y1, std::span<const Span> spans) { raster.Fill(y0, y1, spans, ink); });
}

void Canvas::FillRegionWith(const PixelRegion& region, const Ink& ink) {
    if (region.Empty() || ink.PaintsNothing()) return;
    // Only the part inside the clip's bounds and the picture is charged. While measuring,
    // VisibleArea is empty.
    const QRect covered = region.Bounds().intersected(VisibleArea());
    const double tile = double(ink.tile.width()) * ink.tile.height();
    const Work work{double(covered.width()) * covered.height() + tile, 0, region.RectCount(), 0};
    if (!budget_.Afford(work)) return;
    Paint().Fill(region, ink);
}

// Walks the lines twice with the same helper: once to count pixels for the budget, once to paint.
// The helper adds the line from the last point back to the first for a closed figure.
void Canvas::StrokeCosmetic(const Figures& lines, const PenShape& pen) {
    CosmeticLines walker(size_, pen.cosmetic);
    auto eachLine = [&lines](auto&& line) {
        for (std::size_t f = 0; f < lines.figures.size(); ++f) {
            const std::size_t begin = lines.Begin(f), end = lines.figures[f].end;
            for (std::size_t i = begin + 1; i < end; ++i) line(f, lines.points[i - 1], lines.points[i]);
            if (lines.figures[f].closed && end - begin > 1) line(f, lines.points[end - 1], lines.points[begin]);
        }
    };
    double pixels = 0;
    eachLine([&](std::size_t, QPointF a, QPointF b) { pixels += double(walker.Pixels(a, b)); });
    if (!budget_.Afford(Work{kLinePixelCost * pixels, 0, 0, 0})) return;
    Raster& raster = Paint();
    // An opaque background shows between dashes, so gaps are painted too; a solid pen has none.
    const bool paintGaps = dc_.state.bkMode == kBkOpaque && !pen.cosmetic.empty();
    const Ink gap = SolidInk(dc_.state.bkColor);
    // No figure has this index, so the pattern is also restarted for the first one.
    std::size_t figure = lines.figures.size();
    eachLine([&](std::size_t f, QPointF a, QPointF b) {
        // The dash pattern runs on around the corners of a figure and starts again only with the
        // next.
        if (f != figure) walker.Restart();
        figure = f;
        walker.Line(a, b, [&](const PixelRun& run) {
            if (!run.dash && !paintGaps) return;
            raster.FillRun(run.y, run.x0, run.x1, run.dash ? pen.ink : gap);
        });
    });
}

void Canvas::StrokeWide(const Figures& lines, const PenShape& pen) {
    Figures cut;
    const Figures* outlined = &lines;
    if (!pen.dashes.empty()) {
        const double dashes = DashCount(lines, pen.dashes);
        // Past the limit `outlined` still points at the uncut lines, which draws them solid. The
        // test also bounds the conversion below, at 60,000 points.
        if (dashes <= kMaxDashes) {
            if (!budget_.Afford(Work{0, std::uint64_t(2 * dashes), 0, 0})) return;
            cut = CutDashes(lines, pen.dashes);
            outlined = &cut;
        }
    }
    // Charged from an estimate before StrokeOutline builds the polygons, so an outline that is too
    // large is never allocated.
    if (!budget_.Afford(Work{0, OutlinePoints(*outlined, pen.wide), 0, 0})) return;
    // Where an outline covers a spot twice in the same direction, Winding keeps it filled;
    // Alternate would leave a hole.
    FillFigures(StrokeOutline(*outlined, pen.wide), FillRule::Winding, pen.ink);
}

void Canvas::Stroke(const Figures& lines, const PenShape& pen) {
    if (lines.Empty() || pen.ink.PaintsNothing()) return;
    if (pen.kind == PenShape::Kind::Cosmetic) StrokeCosmetic(lines, pen);
    if (pen.kind == PenShape::Kind::Wide) StrokeWide(lines, pen);
}

// Takes a path already in image coordinates through all the steps: choose pen and brush, measure
// or charge, flatten, fill, stroke.
void Canvas::Draw(const FigurePath& image, bool fill, bool stroke) {
    if (Rop2DrawsNothing() || image.Empty()) return;
    const PenShape pen = stroke ? SelectedPen() : PenShape{};
    const bool hasPen = pen.kind != PenShape::Kind::None;
    const bool hasFill = fill && dc_.state.brush.kind != Brush::Kind::Null;
    // Leaving before BeginPaint keeps a figure with neither pen nor brush from widening the
    // measured picture or using up budget.
    if (!hasPen && !hasFill) return;
    const double reach = hasPen ? pen.Reach() : 0;
    // This pays for the flattening only; the fill and the stroke charge for themselves later, and
    // either can be refused alone.
    if (!BeginPaint(image.ControlBounds(), Work{kFigureCost, image.FlatPoints(), 0, 0}, reach / 2)) return;
    // Curves far off the picture become chords: nothing on it changes.
    const double grow = reach + 2;
    const Figures flat = image.Flatten(QRectF(Picture()).adjusted(-grow, -grow, grow, grow));
    if (hasFill)
        FillFigures(flat, dc_.state.polyFillMode == kFillWinding ? FillRule::Winding : FillRule::Alternate,
                    InkOf(dc_.state.brush));
    // The stroke comes after the fill so that the pen lies on top of the figure's inside.
    if (hasPen) Stroke(flat, pen);
}

}  // namespace metafile
