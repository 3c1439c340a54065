#pragma once

#include <cstdint>

#include <QRectF>
#include <QSize>

// What playing a metafile may cost. A file of a few kilobytes can ask for
// unbounded work (a pen wider than the picture dragged a thousand times,
// glyphs stacked in one place, a path widened again and again), so each
// drawing step says beforehand what it will touch and is done only when the
// budget still covers it. Once the budget is spent the rest of the file is
// skipped: what was drawn stays.
namespace metafile {

// What one drawing step will touch.
struct Work {
    double pixels = 0;              // picture pixels filled, stroked, blitted; bitmap pixels decoded or converted
    std::uint64_t points = 0;       // path elements built, stroked or dashed
    std::uint64_t regionRects = 0;  // rectangles that region operations walk
    std::uint64_t crossings = 0;    // edge crossings scan conversion walks: for each row, the edges that cross it

    Work& operator+=(const Work& more) {
        pixels += more.pixels;
        points += more.points;
        regionRects += more.regionRects;
        crossings += more.crossings;
        return *this;
    }
};

// What kinds of work cost, in pixels of a plain fill (about 1.5 ns each on
// a two-core machine): a one-pixel line is walked run by run, some three
// times a fill per pixel; every figure drawn costs its path, flattening and
// scan set-up, about a microsecond; an embedded bitmap is decoded and then
// sampled, some 10 ns per pixel; a glyph is filled as a path, about three
// times a plain fill; looking up a font face costs a quarter of a
// millisecond when the face is new, far less when it is known.
inline constexpr double kLinePixelCost = 3, kFigureCost = 700, kBitmapPixelCost = 8, kGlyphPixelCost = 3,
                        kNewFontFaceCost = 200'000, kKnownFontCost = 2'000;

// Each character of a text record, drawn or not, for shaping it; and each
// character drawn on its own (a record that gives every character its
// advance), which costs Qt a layout of its own, several times the shaping.
inline constexpr double kGlyphCost = 300, kGlyphPieceCost = 2500;

// Most points one path may hold after WidenPath; a widening that would
// make more is refused.
inline constexpr std::uint64_t kMaxPathPoints = 250'000;

class WorkBudget {
public:
    explicit WorkBudget(QSize picture);

    // The one charging step: adds `work` and tells whether the budget still
    // covers everything charged. Once it does not, it never does again.
    bool Afford(const Work& work);
    // Every record played counts, drawing or not.
    void CountRecord();
    bool Spent() const { return spent_; }
    const Work& Charged() const { return charged_; }
    std::uint64_t Records() const { return records_; }

private:
    Work limit_;
    Work charged_;
    std::uint64_t records_ = 0;
    bool spent_ = false;
};

// The pixels of a picture of `picture` size that a rectangle in image
// coordinates covers, with a pixel of antialiasing on each side.
double PixelsUnder(const QRectF& image, QSize picture);

// True when every coordinate of `r` is finite and near enough to the
// picture for the rasteriser's fixed-point arithmetic.
bool WithinCoordinateLimit(const QRectF& r);

}  // namespace metafile
