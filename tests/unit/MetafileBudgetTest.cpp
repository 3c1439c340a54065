// Small versions of files that asked for unbounded work. Each test looks at
// what the rendering charged, decoded or drew, never at the clock: each fails
// when the bound it is about is taken away.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "formats/metafile/MetafileFormat.h"
#include "formats/metafile/MetafileRender.h"
#include "support/LittleEndian.h"
#include "support/MetafileFiles.h"

using namespace metafile_tests;

namespace {

constexpr std::int32_t kGeometricMiter = 0x10000 | 0x2000, kGeometricUserStyle = 0x10000 | 7;
constexpr std::uint32_t kSrcCopy = 0x00CC0020, kLeaveDestination = 0x00AA0029;

struct Rendered {
    QImage image;
    metafile::RenderReport report;
};

Rendered Render(const Bytes& bytes) {
    const metafile::CheckedMetafile checked = metafile::CheckMetafile(bytes);
    Rendered r;
    r.image = metafile::Render(bytes, checked, checked.width, checked.height, &r.report);
    return r;
}

Bytes ExtCreatePen(std::int32_t slot, std::int32_t style, std::int32_t width, std::vector<std::int32_t> dashes = {}) {
    Bytes tail;
    for (std::int32_t d : dashes) Append32(tail, std::uint32_t(d));
    return EmfRecord(kExtCreatePen, {slot, 0, 0, 0, 0, style, width, 0, 0, 0, std::int32_t(dashes.size())}, tail);
}

Bytes Polyline16(const std::vector<std::pair<int, int>>& points) {
    Bytes tail;
    for (auto [x, y] : points) {
        Append16(tail, std::uint32_t(x));
        Append16(tail, std::uint32_t(y));
    }
    return EmfRecord(kPolyline16, {0, 0, 0, 0, std::int32_t(points.size())}, tail);
}

// A zigzag of `n` points across most of a 96-pixel picture.
std::vector<std::pair<int, int>> Zigzag(int n) {
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < n; ++i) points.emplace_back(8 + (i % 2) * 80, 8 + (i * 80 / n));
    return points;
}

std::int32_t FloatBits(float f) { return std::bit_cast<std::int32_t>(f); }

// EXTCREATEFONTINDIRECTW of a DejaVu Sans font `height` logical units high.
Bytes Font(std::int32_t slot, std::int32_t height) {
    Bytes logfont;
    for (std::int32_t v : {height, 0, 0, 0, 400, 0, 0}) Append32(logfont, std::uint32_t(v));
    for (char ch : std::string("DejaVu Sans")) Append16(logfont, std::uint32_t(ch));
    logfont.resize(92, 0);
    return EmfRecord(kExtCreateFontIndirectW, {slot}, logfont);
}

// One EMRTEXT of `n` "W" with every advance 0, its string and advances at
// the given offsets from the record's start. Placed so that the glyphs'
// upper left part lies over the picture.
void PutZeroAdvanceText(Bytes& emrText, std::int32_t n, std::int32_t offString, std::int32_t offDx) {
    for (std::int32_t v : {-100, -500, n, offString, 0, 0, 0, 0, 0, offDx}) Append32(emrText, std::uint32_t(v));
}
void PutWs(Bytes& b, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) Append16(b, 'W');
    if (n % 2) Append16(b, 0);
    for (std::int32_t i = 0; i < n; ++i) Append32(b, 0);  // the advances
}

// StretchDIBits of a side x side 8-bit run-length bitmap that is all "end
// of bitmap": tiny in the file, side x side pixels once decoded.
Bytes RleStretchDib(std::int32_t side, std::uint32_t rop) {
    Bytes dib;
    for (std::uint32_t v : {40u, std::uint32_t(side), std::uint32_t(side)}) Append32(dib, v);
    Append16(dib, 1);
    Append16(dib, 8);
    for (std::uint32_t v : {1u, 2u, 0u, 0u, 0u, 0u}) Append32(dib, v);  // BI_RLE8, 2 bytes of bits
    dib.push_back(0);
    dib.push_back(1);
    return EmfRecord(kStretchDIBits, {0, 0, 0, 0, 0, 0, 0, 0, side, side, 80, 40, 120, 2, 0, std::int32_t(rop), 96, 96},
                     dib);
}

Bytes WmfRleStretchDib(std::int16_t side, std::uint32_t rop) {
    Bytes packed;
    for (std::uint32_t v : {40u, std::uint32_t(side), std::uint32_t(side)}) Append32(packed, v);
    Append16(packed, 1);
    Append16(packed, 8);
    for (std::uint32_t v : {1u, 2u, 0u, 0u, 1u, 0u, 0u}) Append32(packed, v);  // one colour
    packed.push_back(0);
    packed.push_back(1);
    // rop, usage, source h w y x, destination h w y x
    return WmfRecord(0x0F43, {std::int32_t(rop & 0xFFFF), std::int32_t(rop >> 16), 0, side, side, 0, 0, 96, 96, 0, 0},
                     packed);
}

}  // namespace

TEST(MetafileBudget, APathStopsGrowingWhenWideningWouldMakeItTooLarge) {
    // Each widening multiplies the path's points by about eight (a body and
    // a miter join for each segment): 20 points become some 80,000 after
    // four; a fifth would pass kMaxPathPoints and is refused, as is every
    // one after it.
    auto widened = [](int times) {
        std::vector<Bytes> records = {ExtCreatePen(1, kGeometricMiter, 3), Select(1), EmfRecord(kBeginPath, {}),
                                      Polyline16(Zigzag(20)), EmfRecord(kEndPath, {})};
        for (int i = 0; i < times; ++i) records.push_back(EmfRecord(kWidenPath, {}));
        records.push_back(EmfRecord(kStrokePath, {0, 0, 0, 0}));
        return Render(MakeEmf(records));
    };
    const Rendered three = widened(3), four = widened(4), six = widened(6);
    EXPECT_NE(three.image, four.image);  // widening works
    EXPECT_EQ(four.image, six.image);
    EXPECT_FALSE(six.report.budgetSpent);
    EXPECT_LT(six.report.charged.points, 8 * metafile::kMaxPathPoints);
}

namespace {

struct Dashes {
    std::string what;
    std::vector<Bytes> setup;
    std::int32_t width;
    std::vector<std::int32_t> dashes;
    bool solid;
    friend void PrintTo(const Dashes& c, std::ostream* os) { *os << c.what; }
};

std::vector<Dashes> DashCases() {
    const std::int32_t sixteenth = FloatBits(0.0625f), one = FloatBits(1.0f);
    return {
        {"dashes of 1/16 pixel", {EmfRecord(kSetWorldTransform, {sixteenth, 0, 0, sixteenth, 0, 0})}, 16, {1, 1}, true},
        {"dashes of 6 pixels", {EmfRecord(kSetWorldTransform, {one, 0, 0, one, 0, 0})}, 1, {6, 6}, false},
    };
}

}  // namespace

class MetafileDashes : public testing::TestWithParam<Dashes> {};

TEST_P(MetafileDashes, TooFineToCountAreDrawnSolid) {
    const Dashes& c = GetParam();
    // The same zigzag, about 9,000 pixels long, in logical units.
    std::vector<std::pair<int, int>> points = Zigzag(100);
    const int scale = c.width;
    for (auto& [x, y] : points) x *= scale, y *= scale;
    auto draw = [&](const Bytes& pen) {
        std::vector<Bytes> records = c.setup;
        for (const Bytes& r : {pen, Select(1), Polyline16(points)}) records.push_back(r);
        return Render(MakeEmf(records));
    };
    const Rendered dashed = draw(ExtCreatePen(1, kGeometricUserStyle, c.width, c.dashes));
    const Rendered solid = draw(ExtCreatePen(1, kGeometricMiter & ~0x2000, c.width));
    EXPECT_EQ(dashed.image == solid.image, c.solid);
    EXPECT_LT(dashed.report.charged.points, metafile::kMaxPathPoints);
}

INSTANTIATE_TEST_SUITE_P(MetafileBudget, MetafileDashes, testing::ValuesIn(DashCases()), NameByWhat());

TEST(MetafileBudget, AWidePenIsChargedForTheAreaItsWidthCovers) {
    // A pen far wider than the picture, dragged over a pixel 200 times:
    // every stroke covers the whole picture.
    std::vector<Bytes> records = {EmfRecord(kCreatePen, {1, 0, 16384, 0, 0}), Select(1),
                                  EmfRecord(kMoveToEx, {48, 48})};
    for (int i = 0; i < 200; ++i) records.push_back(EmfRecord(kLineTo, {49 - i % 2, 48}));
    const Rendered r = Render(MakeEmf(records));
    EXPECT_GE(r.report.charged.pixels, 200.0 * 96 * 96);
}

namespace {

// Glyphs 2000 pixels high with advance 0: each covers the whole picture.
constexpr std::int32_t kGlyphs = 50, kStrings = 8;

struct StackedText {
    std::string what;
    Bytes record;
    double glyphs;
    friend void PrintTo(const StackedText& c, std::ostream* os) { *os << c.what; }
};

std::vector<StackedText> StackedTexts() {
    Bytes ext;  // EXTTEXTOUTW: EMRTEXT at 36, then the string and advances
    PutZeroAdvanceText(ext, kGlyphs, 76, 76 + 2 * kGlyphs);
    PutWs(ext, kGlyphs);
    Bytes poly;  // POLYTEXTOUTW: kStrings EMRTEXTs sharing one string and its advances
    const std::int32_t stringAt = 40 + 40 * kStrings;
    for (std::int32_t i = 0; i < kStrings; ++i) PutZeroAdvanceText(poly, kGlyphs, stringAt, stringAt + 2 * kGlyphs);
    PutWs(poly, kGlyphs);
    return {
        {"ExtTextOut", EmfRecord(kExtTextOutW, {0, 0, 0, 0, 1, 0, 0}, ext), kGlyphs},
        {"PolyTextOut", EmfRecord(kPolyTextOutW, {0, 0, 0, 0, 1, 0, 0, kStrings}, poly), kGlyphs * kStrings},
    };
}

}  // namespace

class MetafileTextBudget : public MetafileDrawingTest<StackedText> {};

TEST_P(MetafileTextBudget, GlyphsStackedInPlaceAreChargedEach) {
    const Rendered r = Render(MakeEmf({Font(1, -2000), Select(1), EmfRecord(kSetBkMode, {1}), GetParam().record}));
    EXPECT_GE(r.report.charged.pixels, GetParam().glyphs * 96 * 96);
    bool drawn = false;  // the glyphs are drawn, not only charged
    for (int y = 0; y < 96 && !drawn; ++y)
        for (int x = 0; x < 96 && !drawn; ++x) drawn = qAlpha(r.image.pixel(x, y)) > 0;
    EXPECT_TRUE(drawn);
}

INSTANTIATE_TEST_SUITE_P(MetafileBudget, MetafileTextBudget, testing::ValuesIn(StackedTexts()), NameByWhat());

namespace {

struct Bitmaps {
    std::string what;
    Bytes file;
    double decoded;
    friend void PrintTo(const Bitmaps& c, std::ostream* os) { *os << c.what; }
};

std::vector<Bitmaps> BitmapCases() {
    constexpr double kPixels = 1024.0 * 1024.0;
    std::vector<Bytes> nop(20, RleStretchDib(1024, kLeaveDestination)), copy(3, RleStretchDib(1024, kSrcCopy));
    std::vector<Bytes> wmfCopy(3, WmfRleStretchDib(1024, kSrcCopy));
    return {
        {"leave destination: nothing decoded", MakeEmf(nop), 0},
        {"copies: each decoded once", MakeEmf(copy), 3 * kPixels},
        // The measuring pass of a placeable metafile decodes nothing.
        {"placeable copies: each decoded once", MakeWmf(wmfCopy), 3 * kPixels},
    };
}

}  // namespace

class MetafileBitmapBudget : public testing::TestWithParam<Bitmaps> {};

TEST_P(MetafileBitmapBudget, ChargedBeforeTheyAreDecodedAndOnlyWhenDrawn) {
    const Rendered r = Render(GetParam().file);
    EXPECT_EQ(r.report.decodedBitmapPixels, GetParam().decoded);
    EXPECT_GE(r.report.charged.pixels, GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(MetafileBudget, MetafileBitmapBudget, testing::ValuesIn(BitmapCases()), NameByWhat());

TEST(MetafileBudget, ManyClipRectanglesAreMergedPairwise) {
    // 48 x 48 one-pixel squares on every other pixel, the rows in
    // bit-reversed order and each row right to left: no square simply
    // extends the region made so far.
    constexpr int kSide = 48;
    std::vector<int> rows(kSide);
    for (int i = 0; i < kSide; ++i) rows[std::size_t(i)] = i;
    std::stable_sort(rows.begin(), rows.end(), [](int a, int b) {
        auto reversed = [](int v) {
            int r = 0;
            for (int bit = 0; bit < 6; ++bit) r |= ((v >> bit) & 1) << (5 - bit);
            return r;
        };
        return reversed(a) < reversed(b);
    });
    Bytes data;  // RGNDATA: header, then the rectangles
    for (std::uint32_t v : {32u, 1u, std::uint32_t(kSide * kSide), std::uint32_t(16 * kSide * kSide), 0u, 0u, 96u, 96u})
        Append32(data, v);
    for (int row : rows)
        for (int col = kSide - 1; col >= 0; --col)
            for (int v : {2 * col, 2 * row, 2 * col + 1, 2 * row + 1}) Append32(data, std::uint32_t(v));
    const Bytes clip = EmfRecord(kExtSelectClipRgn, {std::int32_t(data.size()), 5}, data);
    const Rendered r = Render(MakeEmf({clip, RedBrush(1), Select(1), NullPen(2), Select(2), Rect(0, 0, 96, 96)}));
    EXPECT_EQ(Pixel(r.image, 0, 0), kRed);
    EXPECT_EQ(Pixel(r.image, 94, 94), kRed);
    EXPECT_EQ(Pixel(r.image, 1, 1), kTransparent);
    EXPECT_EQ(Pixel(r.image, 95, 0), kTransparent);
    // Pairwise merging walks every square once per level: 12 levels.
    EXPECT_LE(r.report.charged.regionRects, 16u * kSide * kSide);
}

TEST(MetafileBudget, WhenTheBudgetIsSpentTheRestIsSkippedAndWhatWasDrawnStays) {
    // A 1000-pixel picture; each fill of its lower half touches half a
    // million pixels, 600 of them more than the budget.
    constexpr std::int32_t kFrame = 1000 * 2540 / 96;
    std::vector<Bytes> records = {RedBrush(1), Select(1), NullPen(2), Select(2), Rect(0, 0, 100, 100)};
    std::vector<Bytes> fills(600, Rect(0, 500, 1000, 1000));
    const Bytes last = Rect(800, 100, 900, 200);
    const Rendered small =
        Render(MakeEmf({records[0], records[1], records[2], records[3], records[4], last}, kFrame, kFrame));
    EXPECT_FALSE(small.report.budgetSpent);
    EXPECT_EQ(Pixel(small.image, 850, 150), kRed);

    records.insert(records.end(), fills.begin(), fills.end());
    records.push_back(last);
    const Rendered spent = Render(MakeEmf(records, kFrame, kFrame));
    EXPECT_TRUE(spent.report.budgetSpent);
    EXPECT_EQ(Pixel(spent.image, 50, 50), kRed);
    EXPECT_EQ(Pixel(spent.image, 500, 900), kRed);
    EXPECT_EQ(Pixel(spent.image, 850, 150), kTransparent);
}

TEST(MetafileBudget, WindowsMetafilesTakeTheLowestFreeObjectSlot) {
    const Bytes pen = WmfRecord(0x02FA, {0, 1, 0, 0, 0});              // CREATEPENINDIRECT
    const Bytes redBrush = WmfRecord(0x02FC, {0, 0x00FF, 0x0000, 0});  // CREATEBRUSHINDIRECT solid red
    const Bytes nullPen = WmfRecord(0x02FA, {5, 0, 0, 0, 0});
    // Slots 0 to 2 taken, 1 freed: the brush goes to 1, the null pen to 3.
    const Rendered r = Render(MakeWmf({pen, pen, pen, WmfRecord(0x01F0, {1}), redBrush, nullPen, WmfRecord(0x012D, {1}),
                                       WmfRecord(0x012D, {3}), WmfRecord(0x041B, {50, 50, 10, 10})}));
    EXPECT_EQ(Pixel(r.image, 30, 30), kRed);
    EXPECT_EQ(Pixel(r.image, 10, 30), kRed);  // no pen on the edge
}
