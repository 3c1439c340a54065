
/*
 * Turns regions, scan conversions and plain conditions into pixel sets of the same kind, so that a
 * test can compare the player's geometry with a simple definition using ==. Of and Scanned also
 * check their input while filling the set. IsBanded looks at the rectangles themselves, since two
 * regions covering the same pixels may be divided differently. RandomRects supplies input for such
 * comparisons.
 */
#include "support/MetafilePixelSet.h"

#include <algorithm>

namespace metafile_tests {

PixelSet PixelSet::Where(int width, int height, const std::function<bool(int x, int y)>& inside) {
    PixelSet set(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (inside(x, y)) set.Set(x, y);
    return set;
}

PixelSet PixelSet::Of(const metafile::PixelRegion& region, int width, int height) {
    PixelSet set(width, height);
    // QRect's right() and bottom() are the last pixel inside, hence <=; an empty rectangle gives
    // no pixels.
    for (const QRect& r : region)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                // The expectation does not stop the loop; Set ignores a pixel outside the picture.
                EXPECT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << "pixel " << x << "," << y << " outside";
                set.Set(x, y);
            }
    return set;
}

PixelSet PixelSet::Scanned(const metafile::Figures& figures, metafile::FillRule rule, int width, int height) {
    PixelSet set(width, height);
    metafile::ScanConverter scan(figures, rule, QRect(0, 0, width, height));
    // One call covers rows y0 up to but not including y1, all with the same spans; x1 is likewise
    // excluded. A pixel already in the set means that the scan sent it twice.
    scan.Run([&](int y0, int y1, std::span<const metafile::Span> spans) {
        for (int y = y0; y < y1; ++y)
            for (const metafile::Span& s : spans)
                for (int x = s.x0; x < s.x1; ++x) {
                    EXPECT_FALSE(set.Has(x, y)) << "pixel " << x << "," << y << " sent twice";
                    set.Set(x, y);
                }
    });
    return set;
}

std::size_t PixelSet::Count() const { return std::size_t(std::count(on_.begin(), on_.end(), 1)); }

// GoogleTest finds this function by its name and argument type and uses it to print sets in a
// failed comparison.
void PrintTo(const PixelSet& set, std::ostream* out) {
    *out << "\n";
    for (int y = 0; y < set.Height(); ++y) {
        for (int x = 0; x < set.Width(); ++x) *out << (set.Has(x, y) ? '#' : '.');
        *out << "\n";
    }
}

::testing::AssertionResult IsBanded(const metafile::PixelRegion& region) {
    const QRect* previousBand = nullptr;
    const QRect* band = region.begin();
    // Each turn handles one band, the run of rectangles from band up to end that share a top. An
    // empty region has no bands and passes.
    while (band != region.end()) {
        const QRect* end = band;
        while (end != region.end() && end->y() == band->y()) ++end;
        for (const QRect* r = band; r != end; ++r) {
            if (r->isEmpty()) return ::testing::AssertionFailure() << "an empty rectangle";
            if (r->height() != band->height()) return ::testing::AssertionFailure() << "a band of uneven height";
            // At least one free column must lie between neighbours: after a rectangle at x 2 of
            // width 3, the next may start at 6 but not at 5.
            if (r != band && r->x() <= (r - 1)->x() + (r - 1)->width())
                return ::testing::AssertionFailure() << "rectangles out of order or touching at y " << r->y();
        }
        if (previousBand) {
            if (band->y() < previousBand->y() + previousBand->height())
                return ::testing::AssertionFailure() << "bands overlap at y " << band->y();
            // Such a band should have been merged into the one above: it starts right where that
            // ends and has the same columns. The previous band ends where this one begins in the
            // array, so band - previousBand is its count; comparing counts first keeps std::equal
            // within it.
            const bool continues =
                band->y() == previousBand->y() + previousBand->height() && end - band == band - previousBand &&
                std::equal(band, end, previousBand,
                           [](const QRect& a, const QRect& b) { return a.x() == b.x() && a.width() == b.width(); });
            if (continues) return ::testing::AssertionFailure() << "the band at y " << band->y() << " repeats";
        }
        previousBand = band;
        band = end;
    }
    return ::testing::AssertionSuccess();
}

std::vector<QRect> RandomRects(std::mt19937& random, int count, int width, int height) {
    std::vector<QRect> rects;
    for (int i = 0; i < count; ++i) {
        // Both limits can be drawn, since they are edges rather than pixels: x1 may equal width.
        // Two equal edges give an empty rectangle.
        std::uniform_int_distribution<int> x(0, width), y(0, height);
        int x0 = x(random), x1 = x(random), y0 = y(random), y1 = y(random);
        if (x1 < x0) std::swap(x0, x1);
        if (y1 < y0) std::swap(y0, y1);
        rects.emplace_back(x0, y0, x1 - x0, y1 - y0);
    }
    return rects;
}

}  // namespace metafile_tests
