#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <QRect>
#include <QRegion>

// Regions of picture pixels as GDI keeps regions and clips: rectangles in
// bands of rows, each band's rectangles in order from the left, apart, none
// touching the next. QRegion holds them; it is only a data structure here and
// never goes to a painter. Every operation has a cost that can be known
// before it runs, so that a hostile file is charged for its regions before
// they are made (see WorkBudget).
namespace metafile {

// A run of pixels [x0, x1) of one row.
struct Span {
    int x0 = 0, x1 = 0;
    bool operator==(const Span&) const = default;
};

enum class RegionOp { And, Or, Xor, Diff, Copy };

class PixelRegion {
public:
    PixelRegion() = default;
    explicit PixelRegion(const QRect& r) : region_(r) {}

    // From rectangles in any order, overlapping or not: a sweep over the
    // rows where rectangles begin and end. RectsCost tells beforehand what
    // it walks: for each rectangle, the bands of that sweep it spans.
    static std::uint64_t RectsCost(std::span<const QRect> rects);
    static PixelRegion FromRects(std::span<const QRect> rects);

    bool Empty() const { return region_.isEmpty(); }
    QRect Bounds() const { return region_.boundingRect(); }
    std::size_t RectCount() const { return std::size_t(region_.rectCount()); }
    std::size_t BandCount() const;
    bool Contains(int x, int y) const { return region_.contains(QPoint(x, y)); }
    // The rectangles, band by band, top to bottom and left to right.
    const QRect* begin() const { return region_.begin(); }
    const QRect* end() const { return region_.end(); }
    bool operator==(const PixelRegion& other) const { return region_ == other.region_; }

    // What Combine walks (and the most rectangles it makes): the bands of
    // the two regions side by side, each with the rectangles of both.
    static std::uint64_t CombineCost(const PixelRegion& a, const PixelRegion& b);
    static PixelRegion Combine(const PixelRegion& a, const PixelRegion& b, RegionOp op);

    // Moved by (dx, dy) and cut to `bounds`; what leaves `bounds` is lost.
    // Costs its rectangles.
    PixelRegion Offset(int dx, int dy, const QRect& bounds) const;
    PixelRegion Cut(const QRect& bounds) const;

    // The pixels FrameRgn paints with a brush of w x h: those within w
    // columns of a pixel outside the region in their row, or within h rows
    // of one in their column. Each step is charged through `afford`
    // (rectangles walked) before it runs; once it says no, the frame is
    // empty.
    using Afford = std::function<bool(std::uint64_t rectsWalked)>;
    PixelRegion Frame(int w, int h, const Afford& afford) const;

private:
    friend class BandBuilder;
    explicit PixelRegion(QRegion r) : region_(std::move(r)) {}
    // The pixels whose column stays in the region for `length` rows from
    // theirs downwards; nothing when `afford` refuses a step.
    std::optional<PixelRegion> RunsDown(int length, const Afford& afford) const;
    // Each rectangle narrowed by w on both sides.
    PixelRegion ShrunkInRows(int w) const;

    QRegion region_;
};

// Collects bands of spans, top to bottom, into a region: a band that
// continues the one before with the same spans joins it, as GDI's regions
// are kept. Spans must be in order, apart, none touching the next.
class BandBuilder {
public:
    void Add(int y0, int y1, std::span<const Span> spans);
    std::size_t RectCount() const { return rects_.size(); }
    PixelRegion Take();

private:
    std::vector<QRect> rects_;
    std::size_t lastBand_ = 0;  // where the last band's rectangles begin
    int lastBottom_ = 0;
};

}  // namespace metafile
