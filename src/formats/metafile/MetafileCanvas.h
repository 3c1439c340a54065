#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTransform>

#include "formats/metafile/MetafileBlend.h"
#include "formats/metafile/MetafileBudget.h"
#include "formats/metafile/MetafileDeviceContext.h"
#include "formats/metafile/MetafileDib.h"
#include "formats/metafile/MetafileObjects.h"
#include "formats/metafile/MetafilePath.h"
#include "formats/metafile/MetafilePen.h"
#include "formats/metafile/MetafileRaster.h"
#include "formats/metafile/MetafileRecords.h"

// Drawing through a Windows device context (MetafileDeviceContext.h) onto a
// picture. Both metafile players (enhanced and Windows) turn their records
// into changes of the device context and of the object table, and into
// calls on this class; the GDI drawing rules they share live here: figures,
// paths, pixels, text and clipping.
//
// Coordinates go three ways: logical (what records carry) -> device (the
// reference device the metafile was made for) -> image (pixels of the
// picture). Shapes are turned into image coordinates when they are drawn or
// added to a path, as GDI keeps path points in device units.
//
// The canvas keeps geometry in its own hands, as GDI does: figures are
// flattened and scan converted into spans, pens become one-pixel lines or
// outline polygons, the clip is a banded region, and every step is charged
// before it runs. Qt only ever paints glyphs and bitmaps into small layers,
// which are then laid through the clip (DrawLayer, BlitLayer).
//
// The implementation is split by concern: the canvas itself, mapping and
// selection (MetafileCanvas.cpp), pens, brushes and the paint preamble
// (MetafilePaint.cpp), figures and paths (MetafileFigures.cpp), pixels and
// regions (MetafilePixels.cpp), text (MetafileText.cpp) and clipping
// (MetafileClip.cpp).
namespace metafile {

struct TextRun {
    QPointF reference;  // logical
    QString text;
    std::vector<double> advances;  // logical, one per character, or empty
    std::uint32_t options = 0;     // eto::*
    std::optional<QRectF> rect;    // logical, for eto::kOpaque / eto::kClipped
};

enum class ArcKind { Arc, ArcTo, Chord, Pie };

// An embedded bitmap as a record holds it: its declared size, read from its
// header alone, and how to decode it. The canvas charges the size before it
// decodes, and decodes only what it will draw.
struct BitmapSource {
    DibExtent extent;
    std::function<Dib()> decode;
};

class Canvas {
public:
    // `target` (Format_ARGB32_Premultiplied) null makes a canvas that draws
    // nothing and only collects the bounds of what would be drawn (in image
    // coordinates).
    Canvas(QImage* target, const QTransform& deviceToImage, QSize imageSize, double unitsPerMmX, double unitsPerMmY,
           std::size_t objectSlots);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The work budget of this playing (see WorkBudget). Once it is spent the
    // players stop; records already playing draw nothing more.
    bool BudgetSpent() const { return budget_.Spent(); }
    void CountRecord() { budget_.CountRecord(); }
    // Charges the work of reading a record's points before they are read.
    bool AffordPoints(std::uint64_t points) { return budget_.Afford(Work{0, points, 0}); }
    const WorkBudget& Budget() const { return budget_; }
    // Pixels of embedded bitmaps decoded so far.
    double DecodedBitmapPixels() const { return decodedPixels_; }

    // Bounds of everything a measuring canvas was asked to draw; empty when
    // nothing was.
    QRectF MeasuredBounds() const { return measured_; }

    // The device context the records set and the canvas draws through, and
    // the objects they create.
    DeviceContext& Dc() { return dc_; }
    ObjectTable& Objects() { return objects_; }

    // Selects the object in `slot` into the device context; a region becomes
    // the clip.
    void Select(std::size_t slot);
    // A pattern brush whose tile is an embedded bitmap: the bitmap is charged
    // and decoded here (a measuring canvas skips it). Null slot: the lowest
    // free one.
    void StorePatternBrush(std::optional<std::size_t> slot, Brush brush, const BitmapSource& tile);

    // Figures, in logical coordinates.
    void MoveTo(QPointF p);
    void LineTo(QPointF p);
    void Polyline(std::span<const QPointF> points);
    void PolylineTo(std::span<const QPointF> points);
    void PolyBezier(std::span<const QPointF> points);
    void PolyBezierTo(std::span<const QPointF> points);
    void PolyDraw(std::span<const QPointF> points, std::span<const std::uint8_t> types);
    void Polygon(std::span<const QPointF> points);
    void PolyPolygon(std::span<const QPointF> points, std::span<const std::uint32_t> counts);
    void PolyPolyline(std::span<const QPointF> points, std::span<const std::uint32_t> counts);
    void Rectangle(const QRectF& box);
    void RoundRect(const QRectF& box, QSizeF corner);
    void Ellipse(const QRectF& box);
    void Arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind);
    void AngleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees);
    void SetPixel(QPointF p, QColor c);
    void Text(const TextRun& run);

    // Pixels. `dest` is logical; `source` in the bitmap's pixels, counted
    // from its top row, or from its first stored row when
    // `sourceInDibRows` (DIB coordinates of a bottom-up bitmap).
    void Blit(const BitmapSource& bitmap, const QRectF& dest, const QRectF& source, bool sourceInDibRows,
              std::uint32_t rop);
    void PatBlt(const QRectF& dest, std::uint32_t rop);
    void FillRegion(const Region& region, const Brush* brush);  // null: the selected brush
    void InvertRegion(const Region& region);
    void FrameRegion(const Region& region, const Brush& brush, QSizeF stroke);
    struct Vertex {
        QPointF p;
        QColor c;
    };
    void GradientRect(const Vertex& a, const Vertex& b, bool vertical);
    void GradientTriangle(const Vertex& a, const Vertex& b, const Vertex& c);

    // Paths.
    void BeginPath();
    void EndPath() { dc_.path.open = false; }
    void AbortPath();
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void WidenPath();
    void SelectClipPath(int mode);

    // Clipping.
    void IntersectClipRect(const QRectF& r);
    void ExcludeClipRect(const QRectF& r);
    void OffsetClip(QPointF d);
    // `rects` in device units; `mode` one of clipmode::*.
    void SelectClipRects(std::span<const QRectF> rects, int mode);
    void SelectClipRegion(const Region* region);  // logical units; null clears

    // Layers: pixels drawn aside (glyphs with QPainter, a bitmap mapped to
    // its destination) and then put into the picture through the clip.
    // Where a layer can change pixels: the clip's bounds cut to the
    // picture, in image pixels; empty on a measuring canvas. Make layers no
    // larger than this.
    QRect VisibleArea() const;
    // Charges `work` (and, on a measuring canvas, records `bounds` instead,
    // grown by `margin`): false means do not draw. Every layer is charged
    // this way before it is made.
    bool BeginPaint(const QRectF& bounds, const Work& work, double margin = 0);
    // `layer` (Format_ARGB32_Premultiplied) laid with its top-left pixel at
    // `at` (image pixels) over the picture (source over), inside the clip
    // and, when given, inside `within` too (image pixels, e.g. the
    // rectangle of clipped text).
    void DrawLayer(const QImage& layer, QPoint at, const QRect* within = nullptr);
    // `layer`'s pixels combined with the picture's by a ternary raster
    // operation, the selected brush as the pattern, inside the clip; layer
    // pixels with alpha 0 are not part of the bitmap.
    void BlitLayer(const QImage& layer, QPoint at, std::uint32_t rop3);

private:
    struct TextPlacement;
    // The font of the last text drawn, kept while the selected font stays.
    struct FontCache {
        Font font;
        QFont qfont;
        double em = 0;       // font pixels per logical unit of height
        double stretch = 1;  // asked width over the font's own
    };

    // Mapping (MetafileCanvas.cpp).
    QTransform ToImage() const;

    // The pen as it draws on the picture (MetafilePaint.cpp).
    struct PenShape {
        enum class Kind { None, Cosmetic, Wide } kind = Kind::None;
        Ink ink;
        std::vector<int> cosmetic;   // one-pixel pattern, pixels; empty: solid
        WidePen wide;                // Wide: the outline's pen
        std::vector<double> dashes;  // Wide: dash pattern, pixels; empty: solid
        double Reach() const { return kind == Kind::Wide ? wide.width : 1.0; }
    };
    PenShape SelectedPen() const;
    Ink InkOf(const Brush& brush) const;
    Ink SolidInk(QColor c) const;
    // Text's colour under the raster operations text follows.
    QColor WithRop2(QColor c) const;
    bool Rop2DrawsNothing() const { return dc_.state.rop2 == rop2::kNop; }
    void Measure(const QRectF& r);
    // The raster with the clip of the moment.
    Raster& Paint();
    // Fills figures (image coordinates) as they are, closed, charged first.
    void FillFigures(const Figures& figures, FillRule rule, const Ink& ink);
    void FillRegionWith(const PixelRegion& region, const Ink& ink);
    void Stroke(const Figures& lines, const PenShape& pen);
    void StrokeCosmetic(const Figures& lines, const PenShape& pen);
    void StrokeWide(const Figures& lines, const PenShape& pen);
    void Draw(const FigurePath& image, bool fill, bool stroke);

    // Figures and paths (MetafileFigures.cpp). A shape goes to the path
    // being recorded, or is drawn at once; `points` is charged before
    // `build` adds it (image coordinates). A shape that `continues` starts
    // at the current position and moves it to its end.
    using Build = std::function<void(FigurePath&)>;
    void Shape(std::uint64_t points, bool fill, bool stroke, bool continues, const Build& build);
    void AddArcTo(FigurePath& out, const QRectF& box, QPointF start, QPointF end, ArcKind kind, bool continues) const;
    // Glyph outlines (image coordinates) into the path being recorded.
    void AddToPath(const QPainterPath& image, bool startsFigure);
    // The box of a shape in the picture's pixels when the mapping keeps the
    // axes (false otherwise), and the sign of arcs there.
    bool ImageBox(const QRectF& logical, QRectF& box) const;
    int Turn() const;
    int ImageTurn() const;
    void DrawPath(bool fill, bool stroke);

    // Text (MetafileText.cpp).
    bool Measuring() const { return target_ == nullptr; }
    const FontCache* SelectedFont();  // null once the budget is spent
    bool SpanText(const TextRun& run, double unitsToFont, TextPlacement& placement) const;
    bool PlaceText(const TextRun& run, TextPlacement& placement);
    void PaintOpaqueBox(const TextRun& run);
    void AddTextToPath(const TextRun& run, const TextPlacement& placement);
    void PaintText(const TextRun& run, const TextPlacement& placement);

    // Clipping and regions (MetafileClip.cpp).
    void CombineClip(const PixelRegion& r, int mode);
    // The pixels of figures (image coordinates), charged first; none when
    // refused.
    std::optional<PixelRegion> RegionOfFigures(const Figures& figures, FillRule rule);
    // The pixels of rectangles mapped by `toImage`; none when refused.
    std::optional<PixelRegion> RegionOfRects(std::span<const QRectF> rects, const QTransform& toImage);
    std::optional<PixelRegion> RegionOfRect(const QRectF& logical);
    QRect Picture() const { return QRect(QPoint(0, 0), size_); }

    QImage* target_;
    std::unique_ptr<Raster> raster_;
    QTransform deviceToImage_;
    QSize size_;
    DeviceContext dc_;
    ObjectTable objects_;
    QRectF measured_;
    bool measuredAny_ = false;
    WorkBudget budget_;
    double decodedPixels_ = 0;
    std::unique_ptr<FontCache> fontCache_;
    QSet<QString> fontFaces_;  // faces asked for so far
    bool fonts_ = false;

    // Blits sampled pixel by pixel, through the clip (MetafileBlits.cpp).
public:
    // `source` null when the blit reads none; `mask` null: none.
    void SampledBlit(const LayerBlit& blit, const BitmapSource* source, const BitmapSource* mask);

private:
    // The map of the blit's source bitmap onto the picture; none when it
    // flattens the source to a line.
    std::optional<QTransform> SourceToImage(const LayerBlit& blit) const;
};

}  // namespace metafile
