#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSet>
#include <QString>
#include <QTransform>

#include "formats/metafile/MetafileBudget.h"
#include "formats/metafile/MetafileDib.h"
#include "formats/metafile/MetafileRecords.h"

class QPainter;
class QPen;

// The drawing state of a Windows device context as metafile records change
// it, played onto a QPainter. Both metafile players (enhanced and Windows)
// turn their records into calls on this class; the GDI rules they share live
// here: mapping modes, world transform, object table, current position,
// paths, clipping and saved states.
//
// Coordinates go three ways: logical (what records carry) -> device (the
// reference device the metafile was made for) -> image (pixels of the
// picture). Shapes are turned into image coordinates when they are drawn or
// added to a path, as GDI keeps path points in device units.
//
// The implementation is split by concern: device state, mapping and objects
// (MetafileCanvas.cpp), pens, brushes and the paint preamble
// (MetafilePaint.cpp), figures and paths (MetafileFigures.cpp), pixels and
// regions (MetafilePixels.cpp), text (MetafileText.cpp) and clipping
// (MetafileClip.cpp).
namespace metafile {

struct Pen {
    std::uint32_t style = 0;  // PS_* kind, end cap, join and PS_GEOMETRIC bits
    double width = 0;         // logical units; 0 draws one pixel wide
    QColor color = Qt::black;
    std::vector<double> dashes;  // PS_USERSTYLE lengths, logical units
};

struct Brush {
    enum class Kind { Solid, Null, Hatched, Pattern, Mono };
    Kind kind = Kind::Solid;
    QColor color = Qt::white;
    int hatch = 0;
    QImage pattern;  // Pattern: the tile; Mono: 1 = background, 0 = text colour
};

struct Font {
    int height = 0;  // logical; < 0 character height, > 0 cell height, 0 default
    int width = 0;
    int escapement = 0;  // tenths of a degree, counter-clockwise
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString face;
};

// A region in logical units (WMF regions, EMF region fills).
struct Region {
    std::vector<QRectF> rects;
};

struct Placeholder {};  // palettes and other objects that only take a slot

using Object = std::variant<std::monostate, Pen, Brush, Font, Region, Placeholder>;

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
    // `painter` null makes a canvas that draws nothing and only collects the
    // bounds of what would be drawn (in image coordinates).
    Canvas(QPainter* painter, const QTransform& deviceToImage, QSize imageSize, double unitsPerMmX, double unitsPerMmY,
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

    // Mapping.
    void SetMapMode(int mode);
    void SetWindowOrg(QPointF p);
    void SetWindowExt(QPointF e);
    void SetViewportOrg(QPointF p);
    void SetViewportExt(QPointF e);
    void OffsetWindowOrg(QPointF d) { SetWindowOrg(dc_.windowOrg + d); }
    void OffsetViewportOrg(QPointF d) { SetViewportOrg(dc_.viewportOrg + d); }
    void ScaleWindowExt(double xNum, double xDen, double yNum, double yDen);
    void ScaleViewportExt(double xNum, double xDen, double yNum, double yDen);
    void SetWorldTransform(const QTransform& t);
    void ModifyWorldTransform(const QTransform& t, std::uint32_t mode);

    // Attributes.
    void SetTextColor(QColor c) { dc_.textColor = c; }
    void SetBkColor(QColor c) { dc_.bkColor = c; }
    void SetBkMode(int m) { dc_.bkMode = m; }
    void SetTextAlign(std::uint32_t a) { dc_.textAlign = a; }
    void SetPolyFillMode(int m) { dc_.polyFillMode = m; }
    void SetRop2(int r) { dc_.rop2 = r; }
    void SetStretchMode(int m) { dc_.stretchMode = m; }
    void SetArcDirection(int d) { dc_.arcClockwise = d == 2; }
    void SetMiterLimit(double m) { dc_.miterLimit = m; }
    int Rop2() const { return dc_.rop2; }

    // Object table. Enhanced metafiles name the slot; Windows metafiles take
    // the lowest free one.
    void Store(std::size_t slot, Object object);
    void StoreInLowestFreeSlot(Object object);
    // A pattern brush whose tile is an embedded bitmap: the bitmap is charged
    // and decoded here (a measuring canvas skips it). Null slot: the lowest
    // free one.
    void StorePatternBrush(std::optional<std::size_t> slot, Brush brush, const BitmapSource& tile);
    void Select(std::size_t slot);
    void SelectStock(std::uint32_t index);
    void Delete(std::size_t slot);
    const Object* At(std::size_t slot) const;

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
    void FrameRegion(const Region& region, const Brush& brush, QSizeF stroke);
    struct Vertex {
        QPointF p;
        QColor c;
    };
    void GradientRect(const Vertex& a, const Vertex& b, bool vertical);
    void GradientTriangle(const Vertex& a, const Vertex& b, const Vertex& c);

    // Paths.
    void BeginPath();
    void EndPath() { inPath_ = false; }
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

    void SaveDC();
    void RestoreDC(int which);

private:
    struct DcState {
        int mapMode = mapmode::kText;
        QPointF windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
        QTransform world;
        Pen pen;
        Brush brush;
        Font font;
        QColor textColor = Qt::black;
        QColor bkColor = Qt::white;
        int bkMode = kBkOpaque;
        std::uint32_t textAlign = 0;
        int polyFillMode = kFillAlternate;
        int rop2 = rop2::kCopyPen;
        int stretchMode = 1;
        bool arcClockwise = false;
        double miterLimit = 10;
        QPointF position;             // image coordinates
        std::optional<QRegion> clip;  // image pixels; none: the whole picture
    };
    struct TextPlacement;
    // The font of the last text drawn, kept while the selected font stays.
    struct FontCache {
        Font font;
        QFont qfont;
        double em = 0;       // font pixels per logical unit of height
        double stretch = 1;  // asked width over the font's own
    };

    // Mapping (MetafileCanvas.cpp).
    QTransform PageTransform() const;
    QTransform ToImage() const;
    QPainterPath Mapped(const QPainterPath& logical) const;

    // The paint preamble (MetafilePaint.cpp): every step that paints goes
    // through it with the bounds (image coordinates) and the work it will
    // do. A measuring canvas records the bounds, grown by `margin`, and
    // paints nothing; otherwise the work is charged, the painter's transform
    // reset and the clip region applied. False: do not paint.
    bool BeginPaint(const QRectF& bounds, const Work& work, double margin = 0);
    // Pens and brushes (MetafilePaint.cpp).
    bool PenFor(QPen& pen) const;
    Work StrokeWorkFor(const QPainterPath& image, QPen& pen) const;
    Work FillWorkFor(const QRectF& bounds, const Brush& brush) const;
    void FillWith(const QPainterPath& image, const Brush& brush);
    QColor WithRop2(QColor c) const;
    bool Rop2DrawsNothing() const { return dc_.rop2 == rop2::kNop; }
    void Draw(const QPainterPath& image, bool fill, bool stroke);
    void Measure(const QRectF& r);

    // Figures and paths (MetafileFigures.cpp).
    void Emit(const QPainterPath& image, bool fill, bool stroke, bool startsFigure);
    void AddToPath(const QPainterPath& image, bool startsFigure);
    void ContinueFigure(const QPainterPath& piece);
    QPainterPath ArcPath(const QRectF& box, QPointF start, QPointF end, ArcKind kind) const;
    void FillShape(const QPainterPath& image, const Brush& brush, Qt::FillRule rule);

    // Text (MetafileText.cpp).
    const FontCache* SelectedFont();  // null once the budget is spent
    bool PlaceText(const TextRun& run, TextPlacement& placement);
    void PaintOpaqueBox(const TextRun& run);
    void AddTextToPath(const TextRun& run, const TextPlacement& placement);
    void PaintText(const TextRun& run, const TextPlacement& placement);

    // Clipping (MetafileClip.cpp).
    void ApplyClip();
    void CombineClip(const QRegion& r, int mode);
    QRegion ToRegion(const QPainterPath& image) const;
    QRegion RegionOfRects(std::span<const QRectF> rects, const QTransform& toImage);

    QPainter* painter_;
    QTransform deviceToImage_;
    QSize size_;
    double unitsPerMmX_, unitsPerMmY_;
    std::vector<Object> objects_;
    // Slots that were free when last looked at, lowest on top (a min-heap):
    // taking the lowest free slot costs a logarithm, not a walk of the table.
    std::vector<std::size_t> freeSlots_;
    DcState dc_;
    std::vector<DcState> saved_;
    bool inPath_ = false;
    bool figureOpen_ = false;
    QPainterPath path_;  // image coordinates
    QRectF measured_;
    bool measuredAny_ = false;
    WorkBudget budget_;
    double decodedPixels_ = 0;
    std::unique_ptr<FontCache> fontCache_;
    QSet<QString> fontFaces_;  // faces asked for so far
    bool fonts_ = false;
};

}  // namespace metafile
