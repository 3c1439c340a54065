/*
 * Draws on small bitmaps through their canvas and checks which pixels changed, in what colour, and
 * what the bitmap reported. Lines depend on state the canvas keeps between calls: MoveTo sets the
 * pen position, and each LineTo starts there and leaves the pen at its end. The line tests fill a
 * bitmap with a colour the stroke does not use, draw, and compare the pixels found with a list or
 * with the points of a LineSpan, the type that computes a line's steps and the range of them
 * inside an area. The last tests copy one bitmap into another with Draw.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "picture/Bitmap.h"
#include "picture/Canvas.h"

namespace {
using Pixel = std::pair<int, int>;

// Gives the positions as a set, so a comparison does not depend on the order in which pixels were
// drawn.
std::set<Pixel> PixelsOf(TBitmap& b, TColor color) {
    std::set<Pixel> found;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.GetPixel(x, y) == color) found.insert({x, y});
    return found;
}

// A bitmap of one colour, so both black and white strokes show.
std::unique_ptr<TBitmap> Filled(int w, int h, TColor c) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->SetPixel(x, y, c);
    return b;
}
}  // namespace

// What a new canvas draws with: a line from the corner, solid, black and one
// pixel wide.
TEST(Canvas, ANewCanvasDrawsASolidBlackThinLineFromTheCorner) {
    TBitmap b;
    b.SetSize(5, 2);
    TCanvas* c = b.Canvas();
    c->LineTo(4, 0);
    // The end point (4, 0) is not drawn, so the first row is black for x 0 to 3 and white at 4.
    // The white also shows what SetSize fills a new bitmap with.
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(b.GetPixel(x, 0), x < 4 ? TColor(0x000000) : TColor(0xFFFFFF)) << x;
        EXPECT_EQ(b.GetPixel(x, 1), TColor(0xFFFFFF)) << x;
    }
    EXPECT_EQ(b.Canvas(), c) << "a bitmap keeps its canvas";
}

TEST(Canvas, PixelsReadAndWriteThroughTheBitmap) {
    TBitmap b;
    b.SetSize(3, 2);
    TCanvas* c = b.Canvas();
    // The first index is x, the second y. An element has to be converted to TColor to be compared;
    // at x = 3, just past the width of 3, reading gives clInvalidColor.
    c->Pixels[2][1] = 0x00336699;
    EXPECT_EQ(TColor(c->Pixels[2][1]), 0x00336699u);
    EXPECT_EQ(b.GetPixel(2, 1), 0x00336699u);
    EXPECT_EQ(TColor(c->Pixels[3][0]), clInvalidColor);
}

TEST(LineTo, DrawsTheStartButNotTheEndAndMovesThePen) {
    auto bOwner = Filled(30, 20, clWhite);
    TBitmap& b = *bOwner;
    TCanvas* c = b.Canvas();
    c->MoveTo(10, 10);
    c->LineTo(20, 10);
    std::set<Pixel> expected;
    for (int x = 10; x <= 19; ++x) expected.insert({x, 10});
    EXPECT_EQ(PixelsOf(b, clBlack), expected);
    EXPECT_EQ(c->PenPos(), (TPoint{20, 10}));
}

TEST(LineTo, FollowsTheIntegerLine) {
    struct Case {
        TPoint from, to;
        std::set<Pixel> pixels;
    };
    // The longer axis advances one pixel a step and the other is rounded to the nearest. From
    // (0,0) to (5,2), y runs 0, 0.4, 0.8, 1.2, 1.6 and is drawn as 0, 0, 1, 1, 2. The second case
    // swaps the axes, the third runs backwards, and a line that ends where it starts has no steps
    // and draws nothing.
    const Case cases[] = {
        {{0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {{0, 0}, {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {{4, 4}, {0, 0}, {{4, 4}, {3, 3}, {2, 2}, {1, 1}}},
        {{3, 0}, {3, 3}, {{3, 0}, {3, 1}, {3, 2}}},
        {{5, 5}, {5, 5}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from.X << "," << k.from.Y << " -> " << k.to.X << "," << k.to.Y);
        auto bOwner = Filled(8, 8, clWhite);
        TBitmap& b = *bOwner;
        b.Canvas()->MoveTo(k.from.X, k.from.Y);
        b.Canvas()->LineTo(k.to.X, k.to.Y);
        EXPECT_EQ(PixelsOf(b, clBlack), k.pixels);
    }
}

TEST(LineTo, ClipsToTheBitmapExactlyWhereTheWholeLineWouldPass) {
    // Every line between points around a small bitmap: what is drawn must be
    // the inside part of the unclipped line, pixel for pixel.
    const int w = 9, h = 7;
    // The four step sizes and starting values put both ends on every side of the bitmap as well as
    // inside it, at many slopes.
    for (int x0 = -12; x0 <= 20; x0 += 4)
        for (int y0 = -10; y0 <= 16; y0 += 5)
            for (int x1 = -13; x1 <= 21; x1 += 5)
                for (int y1 = -11; y1 <= 17; y1 += 4) {
                    auto bOwner = Filled(w, h, clWhite);
                    TBitmap& b = *bOwner;
                    b.Canvas()->MoveTo(x0, y0);
                    b.Canvas()->LineTo(x1, y1);
                    const LineSpan whole = LineSpan::Clip({x0, y0}, {x1, y1}, 1 << 20, 1 << 20);
                    std::set<Pixel> expected;
                    // Runs over all steps and not from first to last: points with negative
                    // coordinates lie outside even this huge area, and the test does its own
                    // clipping below.
                    for (std::int64_t i = 0; i < whole.steps; ++i) {
                        const TPoint p = whole.Point(i);
                        if (p.X >= 0 && p.Y >= 0 && p.X < w && p.Y < h) expected.insert({p.X, p.Y});
                    }
                    ASSERT_EQ(PixelsOf(b, clBlack), expected) << x0 << "," << y0 << " -> " << x1 << "," << y1;
                }
}

TEST(LineTo, FarOutsideCoordinatesAreClippedWithoutWalkingThem) {
    // The part of the line that is walked is the clipped span: only the steps
    // that land inside, found without stepping through the billions outside.
    // Each case states that span exactly, and the line drawn is its pixels.
    constexpr int kMin = -2'147'483'647 - 1, kMax = 2'147'483'647;
    struct Case {
        TPoint from, to;
        std::int64_t steps, first, last;  // the whole line, and the steps inside
    };
    // The range is half-open. In the first case x is i - 2'000'000'000, so x 0 to 49 are steps
    // 2'000'000'000 up to but not including 2'000'000'050. The diagonal stops after 40 because the
    // height runs out first. The third case goes left and enters at x = 49, after 1'999'999'951
    // steps. The last has 2^32 - 1 steps, more than an int holds, hence the 64-bit counts.
    const Case cases[] = {
        {{-2'000'000'000, 5}, {2'000'000'000, 5}, 4'000'000'000, 2'000'000'000, 2'000'000'050},
        {{-2'000'000'000, -2'000'000'000}, {2'000'000'000, 2'000'000'000}, 4'000'000'000, 2'000'000'000, 2'000'000'040},
        {{2'000'000'000, 7}, {-2'000'000'000, 7}, 4'000'000'000, 1'999'999'951, 2'000'000'001},
        {{-100, -100}, {-50, 300}, 400, 0, 0},                          // never inside
        {{kMax, kMin}, {kMin, kMax}, std::int64_t(kMax) - kMin, 0, 0},  // as far as int goes, never inside
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from.X << "," << k.from.Y << " -> " << k.to.X << "," << k.to.Y);
        const LineSpan span = LineSpan::Clip(k.from, k.to, 50, 40);
        EXPECT_EQ(span.steps, k.steps);
        EXPECT_EQ(span.first, k.first);
        EXPECT_EQ(span.last, k.last);
        std::set<Pixel> expected;
        for (std::int64_t i = span.first; i < span.last; ++i) expected.insert({span.Point(i).X, span.Point(i).Y});

        auto bOwner = Filled(50, 40, clWhite);
        TCanvas* c = bOwner->Canvas();
        c->MoveTo(k.from.X, k.from.Y);
        c->LineTo(k.to.X, k.to.Y);
        EXPECT_EQ(PixelsOf(*bOwner, clBlack), expected);
        // The pen goes to the end that was asked for, not to where clipping stopped, even when
        // nothing was drawn.
        EXPECT_EQ(c->PenPos(), k.to);
    }
}

TEST(LineTo, DottedLinesPaintTheirGapsInTheBrushColour) {
    // Neither the pen's black nor the brush's white, so a gap left unpainted would fail the check
    // below.
    auto bOwner = Filled(40, 3, RGBColor(9, 9, 9));
    TBitmap& b = *bOwner;
    TCanvas* c = b.Canvas();
    c->Pen.Style = psDot;
    c->Pen.Color = clBlack;
    c->MoveTo(0, 1);
    c->LineTo(40, 1);
    int dots = 0, gaps = 0;
    for (int x = 0; x < 40; ++x) {
        const TColor p = b.GetPixel(x, 1);
        ASSERT_TRUE(p == clBlack || p == clWhite) << x;
        (p == clBlack ? dots : gaps)++;
        // The line starts at x = 0, so x is also the position in the pattern: the first kDotOn
        // pixels of each period are dots.
        const bool expectDot = x % kDotPeriod < kDotOn;
        EXPECT_EQ(p == clBlack, expectDot) << x;
    }
    EXPECT_GT(dots, 0);
    EXPECT_GT(gaps, 0);
    EXPECT_EQ(b.GetPixel(5, 0), RGBColor(9, 9, 9)) << "nothing beside the line";
}

TEST(LineTo, TheDotPatternRunsOnAcrossSegmentsAndRestartsAtMoveTo) {
    auto oneOwner = Filled(30, 1, RGBColor(9, 9, 9));
    auto piecesOwner = Filled(30, 1, RGBColor(9, 9, 9));
    TBitmap& one = *oneOwner;
    TBitmap& pieces = *piecesOwner;
    one.Canvas()->Pen.Style = psDot;
    one.Canvas()->MoveTo(0, 0);
    one.Canvas()->LineTo(30, 0);
    TCanvas* c = pieces.Canvas();
    c->Pen.Style = psDot;
    c->MoveTo(0, 0);
    // Each call paints the single pixel x - 1. If the pattern restarted at every segment, all of
    // them would be dots and the row would not match the one drawn in one go.
    for (int x = 1; x <= 30; ++x) c->LineTo(x, 0);  // a slow drag: one pixel per move
    for (int x = 0; x < 30; ++x) EXPECT_EQ(pieces.GetPixel(x, 0), one.GetPixel(x, 0)) << x;
    c->Pen.Color = clBlack;
    c->MoveTo(3, 0);
    // Paints only pixel 3, the first after MoveTo, so it is a dot wherever it fell in the earlier
    // pattern.
    c->LineTo(4, 0);
    EXPECT_EQ(pieces.GetPixel(3, 0), clBlack) << "a pattern starts with a dot";
}

TEST(LineTo, AWhiteDottedLineLooksSolid) {
    auto bOwner = Filled(20, 1, clBlack);
    TBitmap& b = *bOwner;
    // Dots take the white pen and gaps the white brush, so all 20 pixels turn white on the black
    // ground.
    b.Canvas()->Pen.Style = psDot;
    b.Canvas()->Pen.Color = clWhite;
    b.Canvas()->MoveTo(0, 0);
    b.Canvas()->LineTo(20, 0);
    EXPECT_EQ(PixelsOf(b, clWhite).size(), 20u);
}

TEST(Canvas, EveryChangeNotifiesWithTheChangedArea) {
    TBitmap b;
    b.SetSize(10, 10);
    std::vector<TRect> areas;
    // Set after SetSize, so that only the drawing below can add areas.
    b.OnChange = [&](const TRect& r) { areas.push_back(r); };
    TCanvas* c = b.Canvas();
    c->Pixels[3][4] = clBlack;
    c->MoveTo(1, 1);
    c->LineTo(5, 3);
    c->MoveTo(-5, -5);
    c->LineTo(-1, -9);  // outside: nothing changes
    // One area for the pixel and one for the first line. Right and bottom are exclusive: pixel
    // (3,4) gives {3, 4, 4, 5}, and a line whose last drawn pixel is (4,3) ends at 5 and 4.
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0], (TRect{3, 4, 4, 5}));
    EXPECT_EQ(areas[1], (TRect{1, 1, 5, 4}));  // (1,1) (2,2) (3,2) (4,3)
}

TEST(Draw, CopiesClippedAndAnEmptyGraphicDrawsNothing) {
    auto targetOwner = Filled(5, 4, clBlack);
    TBitmap& target = *targetOwner;
    TBitmap source;
    source.SetSize(3, 3);
    source.SetPixel(0, 0, RGBColor(1, 2, 3));
    int changes = 0;
    target.OnChange = [&](const TRect&) { ++changes; };
    // Of the 3 x 3 source only two columns and two rows fit at (3, 2) in a 5 x 4 target. At (-2,
    // -2) below, only the source's last pixel lands, on (0, 0).
    target.Canvas()->Draw(3, 2, source);
    EXPECT_EQ(target.GetPixel(3, 2), RGBColor(1, 2, 3));
    EXPECT_EQ(target.GetPixel(4, 3), clWhite);
    EXPECT_EQ(target.GetPixel(2, 2), clBlack);
    EXPECT_EQ(target.GetPixel(3, 1), clBlack);
    target.Canvas()->Draw(-2, -2, source);
    EXPECT_EQ(target.GetPixel(0, 0), clWhite);
    EXPECT_EQ(target.GetPixel(1, 1), clBlack);
    EXPECT_EQ(changes, 2);

    // Has a width but no height, so there is nothing to copy. Neither this nor a picture wholly
    // outside the target may report a change.
    TBitmap empty;
    empty.SetWidth(7);
    target.Canvas()->Draw(0, 0, empty);
    target.Canvas()->Draw(100, 100, source);
    EXPECT_EQ(changes, 2);
}

TEST(Draw, IntoATableBitmapStoresNearestColours) {
    TBitmap target;
    DibFormat f;
    f.bitCount = 8;
    f.colorTable = {clBlack, RGBColor(250, 250, 250)};
    target.Allocate(2, 2, f);
    // Raw values are indices into the table, so 0 makes the whole target black before the copy.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) target.SetRawPixel(x, y, 0);
    TBitmap white;
    white.SetSize(1, 2);
    // White is not in the table; the nearest entry, 250 in each channel, is stored instead. Column
    // 0 is outside the copy and stays black.
    target.Canvas()->Draw(1, 0, white);
    EXPECT_EQ(target.GetPixel(1, 0), RGBColor(250, 250, 250));
    EXPECT_EQ(target.GetPixel(0, 0), clBlack);
}
