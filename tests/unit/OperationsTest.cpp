/*
 * Checks gray conversion, the high-pass filter, clearing and the elapsed-time text against small
 * hand-worked pictures and values. Pictures are mostly built from rows of gray levels, wrapped in
 * a surface over a bitmap or an image view, changed in place by the operation and read back pixel
 * by pixel. The table of filter cases runs twice, through the bitmap surface and through one
 * limited to single-pixel access, and both must give the same levels. Other cases fix what happens
 * when a view's picture is empty or holds a graphic that is not a bitmap.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/FakeGraphic.h"
#include "ops/Operations.h"
#include "picture/Exceptions.h"

namespace {
using Rows = std::vector<std::vector<int>>;

// A 24-bit picture whose pixels are the gray levels given, top row first.
std::unique_ptr<TBitmap> GrayPicture(const Rows& rows) {
    // The width comes from the first row, so there must be at least one row and none may be
    // shorter than the first.
    auto b = std::make_unique<TBitmap>();
    b->SetSize(int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < b->Height(); ++y)
        for (int x = 0; x < b->Width(); ++x) b->SetPixel(x, y, GrayColor(rows[y][x]));
    return b;
}

// Reads just the red channel, which stands for the whole pixel only where the pixel is gray. Tests
// that care about green and blue compare GetPixel with a full colour instead.
Rows LevelsOf(const TBitmap& b) {
    Rows rows(std::size_t(b.Height()), std::vector<int>(std::size_t(b.Width())));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) rows[y][x] = RedOf(b.GetPixel(x, y));
    return rows;
}

// Runs an operation only through single-pixel reads and writes.
class PerPixelOnly : public PixelSurface {
public:
    explicit PerPixelOnly(TBitmap& b) : b_(b) {}
    int Width() const override { return b_.Width(); }
    int Height() const override { return b_.Height(); }
    TColor Read(int x, int y) override { return b_.GetPixel(x, y); }
    void Write(int x, int y, TColor c) override { b_.SetPixel(x, y, c); }

private:
    // Not owned: the bitmap must outlive this surface, and the test reads the results straight
    // from it.
    TBitmap& b_;
};
}  // namespace

TEST(ConvertToGray, WritesTheGrayOfEachPixel) {
    struct Case {
        TColor before, after;
    };
    // The gray is the sum of the three channels divided by three, rounded down: 10 + 20 + 31 = 61
    // gives 20, which is 0x14. Rounding to the nearest would give 255 instead of 254 for the
    // second case and 1 instead of 0 for the third.
    const Case cases[] = {
        {RGBColor(10, 20, 31), 0x00141414},
        {RGBColor(255, 255, 254), GrayColor(254)},
        {RGBColor(1, 1, 0), GrayColor(0)},
        {RGBColor(0, 0, 255), GrayColor(85)},
        {clWhite, clWhite},
        {clBlack, clBlack},
    };
    TBitmap b;
    b.SetSize(int(std::size(cases)), 1);
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, 0, cases[x].before);
    BitmapSurface s(b);
    ConvertToGray(s);
    for (int x = 0; x < b.Width(); ++x) EXPECT_EQ(b.GetPixel(x, 0), cases[x].after) << x;
    TBitmap one;
    one.SetSize(1, 1);
    one.SetPixel(0, 0, RGBColor(0, 0, 255));
    BitmapSurface single(one);
    ConvertToGray(single);
    EXPECT_EQ(one.GetPixel(0, 0), GrayColor(85));
}

TEST(ConvertToGray, ASecondRunChangesNothing) {
    auto b = GrayPicture({{1, 2, 3}, {200, 100, 0}});
    // The one pixel that is not gray: the first run makes it 286 / 3 = 95, and the second must
    // find 285 / 3 = 95 again.
    b->SetPixel(1, 1, RGBColor(9, 200, 77));
    BitmapSurface s(*b);
    ConvertToGray(s);
    const Rows once = LevelsOf(*b);
    ConvertToGray(s);
    EXPECT_EQ(LevelsOf(*b), once);
}

TEST(ConvertToGray, OnAnEmptyPictureTouchesNothing) {
    ImageView view;
    view.SetAutoSize(true);
    ImageSurface s(view);
    ConvertToGray(s);
    // Asking an empty view for its canvas puts a bitmap into the picture, so a graphic that is
    // still null shows that no canvas was requested.
    EXPECT_EQ(view.Picture()->Graphic(), nullptr) << "the image canvas was not even asked for";
}

TEST(ConvertToGray, OnAPictureWithoutABitmapFailsAtTheFirstPixelAndChangesNothing) {
    ImageView view;
    view.Picture()->SetGraphic(std::make_unique<FakeGraphic>(4, 4));
    // Built outside the EXPECT_THROW, so making the surface must succeed even over a graphic that
    // is not a bitmap; the refusal has to come from the conversion.
    ImageSurface s(view);
    EXPECT_THROW(ConvertToGray(s), EInvalidOperation);
    EXPECT_NE(dynamic_cast<FakeGraphic*>(view.Picture()->Graphic()), nullptr);
}

TEST(ConvertToGray, OnTheImageViewConvertsThePicturesBitmapAndRepaintsIt) {
    ImageView view;
    view.SetAutoSize(true);
    auto b = GrayPicture({{0, 0}, {0, 0}});
    b->SetPixel(1, 0, RGBColor(10, 20, 31));
    // The picture takes ownership below. Reading through this pointer afterwards checks that the
    // conversion wrote into this very bitmap and not into a replacement.
    TBitmap* raw = b.get();
    view.Picture()->SetGraphic(std::move(b));
    std::vector<TRect> repaints;
    // Installed after SetGraphic, so the list holds no repaint caused by showing the picture
    // itself.
    view.OnInvalidate = [&](const TRect& r) { repaints.push_back(r); };
    ImageSurface s(view);
    ConvertToGray(s);
    EXPECT_EQ(raw->GetPixel(1, 0), GrayColor(20));
    ASSERT_FALSE(repaints.empty());
    EXPECT_EQ(repaints.back(), (TRect{0, 0, 2, 2}));
}

TEST(ElapsedText, IsMinutesAndTwoDigitSeconds) {
    struct Case {
        std::uint32_t ms;
        const char* text;
    };
    // Milliseconds are cut off, not rounded, and minutes run on past 59 with no hours. The largest
    // tick count is 4294967 whole seconds, which is 71582 * 60 + 47.
    const Case cases[] = {{0, "0:00"},     {999, "0:00"},   {1000, "0:01"},     {59999, "0:59"},
                          {60000, "1:00"}, {61500, "1:01"}, {3600000, "60:00"}, {0xFFFFFFFFu, "71582:47"}};
    for (const Case& c : cases) EXPECT_EQ(ElapsedText(c.ms), c.text) << c.ms;
}

TEST(ElapsedText, TheTickDifferenceSurvivesAWrap) {
    // Unsigned subtraction works modulo 2^32, so 0x10 - 0xFFFFFFF0 gives 0x20, the 32 ms that
    // passed across the wrap.
    EXPECT_EQ(ElapsedMs(0xFFFFFFF0u, 0x00000010u), 32u);
    EXPECT_EQ(ElapsedText(ElapsedMs(0xFFFFFFF0u, 0x00000010u)), "0:00");
    EXPECT_EQ(ElapsedMs(100, 61600), 61500u);
}

TEST(Clear, WhitensThePictureAndKeepsItsSize) {
    ImageView view;
    view.SetAutoSize(true);
    view.Picture()->SetGraphic(GrayPicture({{0, 10, 20}, {30, 40, 50}}));
    ClearImage(view);
    ASSERT_EQ(view.Picture()->Width(), 3);
    ASSERT_EQ(view.Picture()->Height(), 2);
    TCanvas* c = view.Canvas();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(TColor(c->Pixels[x][y]), 0x00FFFFFFu);
    ImageSurface s(view);
    ConvertToGray(s);
    EXPECT_EQ(TColor(c->Pixels[2][1]), clWhite);
}

TEST(Clear, BeforeAnyPictureLeavesAnEmptyBitmap) {
    ImageView view;
    view.SetBounds(152, 56, 329, 305);
    // Switching auto-size on over an empty picture shrinks the view to 0 x 0, and the bitmap made
    // for the canvas takes the view's size. Without this line it would not be empty.
    view.SetAutoSize(true);
    ClearImage(view);
    auto* b = dynamic_cast<TBitmap*>(view.Picture()->Graphic());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->Empty());
    EXPECT_EQ(view.Width(), 0);
}

TEST(Clear, OnlyWhitensWhatTheViewCovers) {
    ImageView view;
    view.Picture()->SetGraphic(GrayPicture({{0, 0, 0}, {0, 0, 0}}));
    view.SetBounds(0, 0, 2, 1);  // auto-size off: the view is smaller than the picture
    ClearImage(view);
    // The 2 x 1 view covers two pixels of the top row; the third pixel and the whole second row
    // keep their 0.
    EXPECT_EQ(LevelsOf(*view.Picture()->Bitmap()), (Rows{{255, 255, 0}, {0, 0, 0}}));
}

TEST(Clear, OnAPictureWithoutABitmapFailsAndChangesNothing) {
    ImageView view;
    view.SetAutoSize(true);
    view.Picture()->SetGraphic(std::make_unique<FakeGraphic>(4, 4));
    EXPECT_THROW(ClearImage(view), EInvalidOperation);
    EXPECT_NE(dynamic_cast<FakeGraphic*>(view.Picture()->Graphic()), nullptr);
}

TEST(HighPassFilter, FiltersInPlaceInRasterOrder) {
    struct Case {
        const char* name;
        Rows before, after;
    };
    // Each inner pixel becomes nine times itself minus its eight neighbours, limited to 0..255:
    // 450 - 320 = 130, 1800 - 800 = 1000 held at 255, 900 - 960 = -60 held at 0. Border pixels
    // stay as they are. Neighbours above and to the left already hold their results: in "along a
    // row" the first 10 becomes 90 - 10 = 80, and the second then 90 - 80 = 10, where the old
    // values would give 80 again.
    const Case cases[] = {
        {"centre 50 among 40s",
         {{40, 40, 40}, {40, 50, 40}, {40, 40, 40}},
         {{40, 40, 40}, {40, 130, 40}, {40, 40, 40}}},
        {"clamped high",
         {{100, 100, 100}, {100, 200, 100}, {100, 100, 100}},
         {{100, 100, 100}, {100, 255, 100}, {100, 100, 100}}},
        {"clamped low",
         {{120, 120, 120}, {120, 100, 120}, {120, 120, 120}},
         {{120, 120, 120}, {120, 0, 120}, {120, 120, 120}}},
        {"along a row", {{0, 0, 0, 0}, {0, 10, 10, 0}, {0, 0, 0, 0}}, {{0, 0, 0, 0}, {0, 80, 10, 0}, {0, 0, 0, 0}}},
        {"down a column",
         {{10, 10, 10}, {10, 30, 10}, {10, 30, 10}, {10, 10, 10}},
         {{10, 10, 10}, {10, 170, 10}, {10, 30, 10}, {10, 10, 10}}},
        {"vertical step",
         {{100, 100, 50, 50, 50}, {100, 100, 50, 50, 50}, {100, 100, 50, 50, 50}, {100, 100, 50, 50, 50}},
         {{100, 100, 50, 50, 50}, {100, 250, 0, 100, 50}, {100, 150, 0, 100, 50}, {100, 100, 50, 50, 50}}},
        {"uniform",
         {{77, 77, 77, 77}, {77, 77, 77, 77}, {77, 77, 77, 77}, {77, 77, 77, 77}},
         {{77, 77, 77, 77}, {77, 77, 77, 77}, {77, 77, 77, 77}, {77, 77, 77, 77}}},
        {"two wide", {{1, 2}, {3, 4}, {5, 6}}, {{1, 2}, {3, 4}, {5, 6}}},
        {"two high", {{1, 2, 3}, {4, 5, 6}}, {{1, 2, 3}, {4, 5, 6}}},
        {"one pixel", {{9}}, {{9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fast = GrayPicture(c.before);
        BitmapSurface s(*fast);
        HighPassFilter(s);
        EXPECT_EQ(LevelsOf(*fast), c.after);
        // A fresh picture is needed, since the first run has already overwritten its input.
        auto slow = GrayPicture(c.before);
        PerPixelOnly p(*slow);
        HighPassFilter(p);
        EXPECT_EQ(LevelsOf(*slow), c.after);
    }
}

TEST(HighPassFilter, WorksOnRedAloneAndWritesGray) {
    TBitmap b;
    b.SetSize(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) b.SetPixel(x, y, RGBColor(200, 50, 10));
    BitmapSurface s(b);
    HighPassFilter(s);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Inside, 9 * 200 - 8 * 200 = 200 is written to all three channels, so green and blue
            // are lost. The border is not even turned gray.
            const bool border = x == 0 || y == 0 || x == 3 || y == 2;
            EXPECT_EQ(b.GetPixel(x, y), border ? RGBColor(200, 50, 10) : GrayColor(200)) << x << "," << y;
        }
    TBitmap blue;
    blue.SetSize(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) blue.SetPixel(x, y, RGBColor(0, 0, 255));
    BitmapSurface bs(blue);
    HighPassFilter(bs);
    // Pure blue has red 0, so the filter sees nothing but zeros here, although ConvertToGray would
    // make the same pixel 85.
    EXPECT_EQ(blue.GetPixel(1, 1), clBlack);
    EXPECT_EQ(blue.GetPixel(0, 1), RGBColor(0, 0, 255));
}

TEST(HighPassFilter, AFilteredNeighbourReadsBackAsTheTableColourItWasStoredAs) {
    // A table with no level 80: the first result (80) is stored as 64, and
    // the pixel to its right must see 64, not 80 and not its old 10.
    TBitmap b;
    DibFormat f;
    f.bitCount = 8;
    for (int v : {0, 10, 64, 128, 255}) f.colorTable.push_back(GrayColor(v));
    b.Allocate(4, 3, f);
    const Rows levels = {{0, 0, 0, 0}, {0, 10, 10, 0}, {0, 0, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) b.SetPixel(x, y, GrayColor(levels[y][x]));
    BitmapSurface s(b);
    // The first result is 9 * 10 - 10 = 80, which lies 16 from the entry 64 and 48 from 128.
    HighPassFilter(s);
    EXPECT_EQ(RedOf(b.GetPixel(1, 1)), 64);
    // 9 * 10 - 64 = 26, stored as the nearest entry, 10.
    EXPECT_EQ(RedOf(b.GetPixel(2, 1)), 10);
}
