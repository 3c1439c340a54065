// Text: fonts made from the selected LOGFONT, placed by the text alignment
// and the record's advances, charged glyph by glyph.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include "formats/metafile/MetafileCanvas.h"
#include "formats/metafile/MetafileGeometry.h"
#include "formats/metafile/MetafileSymbolFonts.h"

namespace metafile {
namespace {

constexpr double kFontPixels = 64;  // size the font is set at; glyphs are scaled from it
// Glyphs smaller than this (image pixels) are not drawn, nor larger ones:
// those cover any picture.
constexpr double kMinGlyphHeight = 0.5, kMaxGlyphHeight = 20000, kMinGlyphWidth = 0.05, kMaxGlyphWidth = 200000;

bool SameFont(const Font& a, const Font& b) {
    return a.height == b.height && a.width == b.width && a.weight == b.weight && a.italic == b.italic &&
           a.underline == b.underline && a.strikeOut == b.strikeOut && a.face == b.face;
}

// The font at kFontPixels, how many of its pixels one logical unit of the
// LOGFONT height is (`em`), and how much wider it is asked to be.
// The symbol fonts are not on this system: their text has been turned into
// the characters it stands for (MetafileCharsets.h), drawn in a family that
// has them all.
QFont MakeFont(const Font& f, double& em, double& stretch) {
    QFont font(f.face.isEmpty()                           ? QStringLiteral("Arial")
               : SymbolFontOf(f.face) != SymbolFont::None ? QString::fromLatin1(kSymbolFamily)
                                                          : f.face);
    font.setPixelSize(int(kFontPixels));
    if (f.weight > 0) font.setWeight(QFont::Weight(std::clamp(f.weight, 100, 900)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    const QFontMetricsF fm(font);
    em = std::abs(double(f.height));
    // A positive height asks for the character cell (ascent + descent).
    if (f.height > 0 && fm.height() > 0) em = f.height * kFontPixels / (fm.ascent() + fm.descent());
    stretch = 1;
    if (f.width != 0 && em > 0 && fm.averageCharWidth() > 0)
        stretch = std::clamp(std::abs(f.width) / (fm.averageCharWidth() * em / kFontPixels), 0.1, 10.0);
    return font;
}

}  // namespace

// Where a run's characters go, in font pixels, and how font pixels map to
// the picture.
struct Canvas::TextPlacement {
    QFont font;
    QTransform local;              // font pixels -> image
    std::vector<double> advances;  // font pixels, one per character, or empty: the font's own
    double x0 = 0;                 // left end of the run
    double baseline = 0;
    double ascent = 0, descent = 0;
    double width = 0;
    double glyphReach = 0;       // how far past its place a glyph may draw
    double left = 0, right = 0;  // the span of the characters' places, from x0

    QRectF Cell() const { return QRectF(x0, baseline - ascent, width, ascent + descent); }
    // A box no glyph of the run leaves, and whether it misses a picture.
    QRectF Reach() const {
        return QRectF(QPointF(x0 + left - glyphReach, baseline - ascent - glyphReach),
                      QPointF(x0 + right + glyphReach, baseline + descent + glyphReach));
    }
    bool Misses(QSize picture) const { return !local.mapRect(Reach()).intersects(QRectF(QPointF(), picture)); }

    // Calls draw(position, text) for each piece drawn at once: the whole
    // run, or each character at its own advance.
    template <class Draw>
    void ForEachPiece(const QString& text, Draw&& draw) const {
        if (advances.empty()) return draw(QPointF(x0, baseline), text);
        double x = x0;
        const int n = int(text.size());
        for (int i = 0, a = 0; i < n; ++i, ++a) {
            const int len = (text[i].isHighSurrogate() && i + 1 < n) ? 2 : 1;
            draw(QPointF(x, baseline), text.mid(i, len));
            if (std::size_t(a) < advances.size()) x += advances[std::size_t(a)];
            i += len - 1;
        }
    }
};

// Making a font is charged: a face Qt has not seen sends it through the
// font database's fallbacks.
const Canvas::FontCache* Canvas::SelectedFont() {
    if (!fontCache_ || !SameFont(fontCache_->font, dc_.state.font)) {
        const bool newFace = !fontFaces_.contains(dc_.state.font.face);
        if (!budget_.Afford(Work{newFace ? kNewFontFaceCost : kKnownFontCost, 0, 0})) return nullptr;
        fontFaces_.insert(dc_.state.font.face);
        auto cache = std::make_unique<FontCache>();
        cache->font = dc_.state.font;
        cache->qfont = MakeFont(dc_.state.font, cache->em, cache->stretch);
        fontCache_ = std::move(cache);
    }
    return fontCache_.get();
}

void Canvas::PaintOpaqueBox(const TextRun& run) {
    if (!(run.options & eto::kOpaque) || !run.rect) return;
    if (!BeginPaint(ToImage().mapRect(run.rect->normalized()), Work{})) return;
    if (const auto box = RegionOfRect(*run.rect)) FillRegionWith(*box, Ink::Solid(dc_.state.bkColor.rgb()));
}

// How a run's characters sit on the baseline and where the run lies, with
// `unitsToFont` font pixels to a logical unit along it; false for a run
// that cannot reach the picture, which is then neither shaped nor drawn.
bool Canvas::SpanText(const TextRun& run, double unitsToFont, TextPlacement& place) const {
    const QFontMetricsF fm(place.font);
    place.ascent = fm.ascent();
    place.descent = fm.descent();
    place.glyphReach = 2 * std::max(fm.maxWidth(), place.ascent + place.descent);
    place.width = place.left = place.right = 0;
    for (double a : run.advances) {
        place.advances.push_back(a * unitsToFont);
        place.width += place.advances.back();
        place.left = std::min(place.left, place.width);
        place.right = std::max(place.right, place.width);
    }
    const bool updatesPosition = (dc_.state.textAlign & textalign::kUpdateCp) != 0;
    if (run.advances.empty()) {
        // A run placed well away from the picture is not shaped: however it
        // is aligned, each glyph stays within glyphReach of the run.
        place.x0 = -double(run.text.size()) * place.glyphReach;
        place.right = -2 * place.x0;
        if (!Measuring() && !updatesPosition && place.Misses(size_)) return false;
        place.width = place.right = fm.horizontalAdvance(run.text);
    }
    const std::uint32_t horizontal = dc_.state.textAlign & textalign::kHorizontalMask;
    const std::uint32_t vertical = dc_.state.textAlign & textalign::kVerticalMask;
    place.x0 = horizontal == textalign::kCenter ? -place.width / 2 : horizontal == textalign::kRight ? -place.width : 0;
    place.baseline = vertical == textalign::kBaseline ? 0
                     : vertical == textalign::kBottom ? -place.descent
                                                      : place.ascent;  // top
    return true;
}

bool Canvas::PlaceText(const TextRun& run, TextPlacement& place) {
    const QTransform m = ToImage();
    const bool updatesPosition = (dc_.state.textAlign & textalign::kUpdateCp) != 0;
    const QPointF origin = updatesPosition ? dc_.state.position : m.map(run.reference);
    const QPointF ex(m.m11(), m.m12()), ey(m.m21(), m.m22());
    const double sx = std::hypot(ex.x(), ex.y()), sy = std::hypot(ey.x(), ey.y());
    if (sx <= 0 || sy <= 0) return false;

    const FontCache* selected = SelectedFont();
    if (!selected) return false;
    const FontCache& font = *selected;
    double kx, ky;       // image pixels per font pixel, along and across the baseline
    if (font.em == 0) {  // the default font: about 13 pixels on the reference device
        ky = 13 * ScaleOf(deviceToImage_) / kFontPixels;
        kx = ky;
    } else {
        ky = font.em * sy / kFontPixels;
        kx = font.em * sx * font.stretch / kFontPixels;
    }
    if (!std::isfinite(kx) || !std::isfinite(ky) || ky * kFontPixels < kMinGlyphHeight ||
        ky * kFontPixels > kMaxGlyphHeight || kx * kFontPixels < kMinGlyphWidth || kx * kFontPixels > kMaxGlyphWidth)
        return false;

    // The baseline follows the logical x axis, turned by the escapement
    // (counter-clockwise on the screen).
    const double theta = std::atan2(ex.y(), ex.x()) - dc_.state.font.escapement * std::numbers::pi / 1800;
    const QPointF u(std::cos(theta), std::sin(theta)), down(-std::sin(theta), std::cos(theta));
    place.font = font.qfont;
    place.local = QTransform(kx * u.x(), kx * u.y(), ky * down.x(), ky * down.y(), origin.x(), origin.y());
    if (!SpanText(run, sx / kx, place)) return false;
    if (!WithinCoordinateLimit(place.local.mapRect(place.Cell()))) return false;
    if (updatesPosition && (dc_.state.textAlign & textalign::kHorizontalMask) == 0)
        dc_.state.position = place.local.map(QPointF(place.x0 + place.width, 0));
    return true;
}

void Canvas::AddTextToPath(const TextRun& run, const TextPlacement& place) {
    // Each glyph's outline is charged before it joins the path.
    place.ForEachPiece(run.text, [&](QPointF at, const QString& piece) {
        QPainterPath glyphs;
        glyphs.addText(at, place.font, piece);
        if (AffordPoints(std::uint64_t(glyphs.elementCount()))) AddToPath(place.local.map(glyphs), true);
    });
}

void Canvas::PaintText(const TextRun& run, const TextPlacement& place) {
    const QRectF cell = place.local.mapRect(place.Cell());
    if (Measuring()) {
        // Clipped text covers no more than its rectangle, however far the
        // text runs past it, and nothing where the two do not meet.
        if (!(run.options & eto::kClipped) || !run.rect) return Measure(cell);
        const QRectF shown = cell.intersected(ToImage().mapRect(run.rect->normalized()));
        if (!shown.isEmpty()) Measure(shown);
        return;
    }
    // Every glyph is charged for the pixels of its own cell: glyphs drawn
    // over one another cost each time; so is each character laid out and
    // drawn on its own, at its own advance.
    const QFontMetricsF fm(place.font);
    const bool opaqueCell = dc_.state.bkMode == kBkOpaque && !(run.options & eto::kOpaque);
    Work work{opaqueCell ? PixelsUnder(cell, size_) : 0.0, 0, 0};
    place.ForEachPiece(run.text, [&](QPointF at, const QString& piece) {
        if (!place.advances.empty()) work.pixels += kGlyphPieceCost;
        // A single character's advance is the font's own figure; only a
        // longer piece is laid out.
        const double advance = piece.size() == 1 ? fm.horizontalAdvance(piece[0]) : fm.horizontalAdvance(piece);
        const QRectF glyph(at.x(), at.y() - place.ascent, advance, place.ascent + place.descent);
        work.pixels += kGlyphPixelCost * PixelsUnder(place.local.mapRect(glyph), size_);
    });
    if (!BeginPaint(cell, work)) return;

    // The glyphs are drawn aside into a layer of the visible part of their
    // cell, grown by an em for glyphs that reach out of it, then laid into
    // the picture through the clip.
    const double em = place.ascent + place.descent;
    const QRectF reach = place.local.mapRect(place.Cell().adjusted(-em, -em / 2, em, em / 2));
    const QRect visible = reach.toAlignedRect().intersected(VisibleArea());
    if (visible.isEmpty()) return;
    QRect within;
    if ((run.options & eto::kClipped) && run.rect) within = ToImage().mapRect(run.rect->normalized()).toRect();
    QImage layer(visible.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(0);
    QPainter painter(&layer);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(-visible.left(), -visible.top());
    if (opaqueCell) {
        QPainterPath back;
        back.addRect(place.Cell());
        painter.fillPath(place.local.map(back), dc_.state.bkColor);
    }
    painter.setTransform(place.local, true);
    painter.setFont(place.font);
    painter.setPen(WithRop2(dc_.state.textColor));
    place.ForEachPiece(run.text, [&](QPointF at, const QString& piece) { painter.drawText(at, piece); });
    painter.end();
    DrawLayer(layer, visible.topLeft(), within.isNull() ? nullptr : &within);
}

void Canvas::Text(const TextRun& run) {
    if (budget_.Spent()) return;
    PaintOpaqueBox(run);
    if (!fonts_ || run.text.isEmpty()) return;
    // Each character is charged before the run is shaped, measured or
    // drawn, wherever it falls: runs outside the picture cost too.
    if (!budget_.Afford(Work{kGlyphCost * double(run.text.size()), 0, 0})) return;
    TextPlacement place;
    if (!PlaceText(run, place)) return;
    if (run.options & eto::kGlyphIndex) return;  // glyph numbers of a font we do not have
    if (dc_.path.open) return AddTextToPath(run, place);
    if (!Measuring() && place.Misses(size_)) return;
    PaintText(run, place);
}

}  // namespace metafile
