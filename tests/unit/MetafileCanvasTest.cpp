// The canvas drawing on its own geometry: paths of several figures, the
// clip as a region of pixels, GDI's pixel rules for boxes, and costs of
// figures far off the picture.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "formats/metafile/MetafileFormat.h"
#include "formats/metafile/MetafileRender.h"
#include "support/MetafileFiles.h"

using namespace metafile_tests;

namespace {

constexpr std::int32_t kPatCopy = 0x00F00021;

struct Rendered {
    QImage image;
    metafile::RenderReport report;
};

Rendered Render(const std::vector<Bytes>& records) {
    const Bytes bytes = MakeEmf(records);
    const metafile::CheckedMetafile checked = metafile::CheckMetafile(bytes);
    Rendered r;
    r.image = metafile::Render(bytes, checked, checked.width, checked.height, &r.report);
    return r;
}

Bytes MoveTo(std::int32_t x, std::int32_t y) { return EmfRecord(kMoveToEx, {x, y}); }
Bytes LineTo(std::int32_t x, std::int32_t y) { return EmfRecord(kLineTo, {x, y}); }
Bytes Bounds(std::uint32_t type) { return EmfRecord(type, {0, 0, 0, 0}); }

Bytes Polygon16(const std::vector<std::pair<int, int>>& points) {
    Bytes tail;
    for (auto [x, y] : points)
        for (int v : {x, y}) {
            tail.push_back(std::uint8_t(v & 0xFF));
            tail.push_back(std::uint8_t((v >> 8) & 0xFF));
        }
    return EmfRecord(kPolygon16, {0, 0, 0, 0, std::int32_t(points.size())}, tail);
}

// An InvertRgn record of one rectangle.
Bytes InvertRgn(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    return EmfRecord(kInvertRgn, {0, 0, 0, 0, 48, 32, 1, 1, 16, l, t, r, b, l, t, r, b});
}

// Fills the whole picture red through whatever clip the records before set.
std::vector<Bytes> ThenFillAll(std::vector<Bytes> records) {
    for (const Bytes& r : {NullPen(1), Select(1), RedBrush(2), Select(2), Rect(-10, -10, 200, 200)})
        records.push_back(r);
    return records;
}

// A pixel and what it should be.
struct Expect {
    int x, y;
    std::uint32_t pixel;
};

struct Case {
    std::string what;
    std::vector<Bytes> records;
    std::vector<Expect> pixels;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }
};

std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.what; }

std::vector<Case> PathCases() {
    // Two triangles in one path; joined into one figure they would also
    // fill the wedge between them, around (60, 28).
    const std::vector<Bytes> triangles = {EmfRecord(kBeginPath, {}),   MoveTo(10, 10), LineTo(40, 10), LineTo(40, 40),
                                          EmfRecord(kCloseFigure, {}), MoveTo(60, 20), LineTo(90, 20), LineTo(90, 50),
                                          EmfRecord(kEndPath, {})};
    std::vector<Bytes> filled = {RedBrush(1), Select(1), NullPen(2), Select(2)};
    filled.insert(filled.end(), triangles.begin(), triangles.end());
    filled.push_back(Bounds(kFillPath));
    // Stroked: the first figure open, the second closed.
    const std::vector<Bytes> stroked = {EmfRecord(kBeginPath, {}),
                                        MoveTo(10, 10),
                                        LineTo(40, 10),
                                        LineTo(40, 40),
                                        MoveTo(60, 10),
                                        LineTo(90, 10),
                                        LineTo(90, 40),
                                        EmfRecord(kCloseFigure, {}),
                                        EmfRecord(kEndPath, {}),
                                        Bounds(kStrokePath)};
    return {
        {"FilledFiguresStayApart", filled, {{35, 15, kRed}, {85, 25, kRed}, {60, 28, kTransparent}}},
        {"CloseFigureClosesOnlyItsOwn", stroked, {{75, 25, kBlack}, {25, 25, kTransparent}, {40, 25, kBlack}}},
    };
}

std::vector<Case> ClipCases() {
    const std::vector<Bytes> squarePath = {EmfRecord(kBeginPath, {}),
                                           MoveTo(20, 20),
                                           LineTo(60, 20),
                                           LineTo(60, 60),
                                           LineTo(20, 60),
                                           EmfRecord(kCloseFigure, {}),
                                           EmfRecord(kEndPath, {}),
                                           EmfRecord(kSelectClipPath, {5})};
    const float c = 0.70710678f;  // 45 degrees about the picture's centre
    auto bits = [](float f) { return std::bit_cast<std::int32_t>(f); };
    const std::vector<Bytes> turned = {
        EmfRecord(kSetWorldTransform, {bits(c), bits(c), bits(-c), bits(c), bits(48), bits(48 - 34 * 1.41421356f)}),
        EmfRecord(kIntersectClipRect, {10, 10, 58, 58}), EmfRecord(kSetWorldTransform, {bits(1), 0, 0, bits(1), 0, 0})};
    return {
        {"ClipPathIsItsPixels",
         ThenFillAll(squarePath),
         {{20, 20, kRed}, {59, 59, kRed}, {60, 30, kTransparent}, {19, 30, kTransparent}, {30, 60, kTransparent}}},
        {"ExcludedRectangle",
         ThenFillAll({EmfRecord(kExcludeClipRect, {20, 20, 60, 60})}),
         {{19, 19, kRed}, {20, 20, kTransparent}, {59, 59, kTransparent}, {60, 60, kRed}}},
        {"TurnedRectangle", ThenFillAll(turned), {{48, 48, kRed}, {2, 2, kTransparent}, {93, 93, kTransparent}}},
        {"RestoredWithItsState",
         ThenFillAll(
             {EmfRecord(kSaveDC, {}), EmfRecord(kIntersectClipRect, {0, 0, 10, 10}), EmfRecord(kRestoreDC, {-1})}),
         {{50, 50, kRed}, {5, 5, kRed}}},
        {"Offset",
         ThenFillAll({EmfRecord(kIntersectClipRect, {0, 0, 20, 20}), EmfRecord(kOffsetClipRgn, {40, 40})}),
         {{50, 50, kRed}, {10, 10, kTransparent}, {59, 59, kRed}, {60, 60, kTransparent}}},
        {"SetPixelInsideOnly",
         {squarePath[0], squarePath[1], squarePath[2], squarePath[3], squarePath[4], squarePath[5], squarePath[6],
          squarePath[7], EmfRecord(kSetPixelV, {30, 30, 0x0000FF}), EmfRecord(kSetPixelV, {70, 70, 0x0000FF})},
         {{30, 30, kRed}, {70, 70, kTransparent}}},
    };
}

std::vector<Case> BoxCases() {
    const Bytes blackPen = EmfRecord(kCreatePen, {3, 0, 1, 0, 0});
    return {
        // With no pen a box is one pixel smaller on the right and bottom.
        {"RectangleWithoutPen",
         {NullPen(1), Select(1), RedBrush(2), Select(2), Rect(10, 10, 20, 20)},
         {{10, 10, kRed}, {18, 18, kRed}, {19, 15, kTransparent}, {15, 19, kTransparent}, {9, 15, kTransparent}}},
        // With a one-pixel pen the border takes the last column and row.
        {"RectangleWithPen",
         {blackPen, Select(3), RedBrush(2), Select(2), Rect(10, 10, 20, 20)},
         {{10, 10, kBlack}, {19, 15, kBlack}, {15, 19, kBlack}, {15, 15, kRed}, {20, 15, kTransparent}}},
        // A pattern blit covers its box exactly.
        {"PatBlt",
         {RedBrush(2), Select(2),
          EmfRecord(kBitBlt, {0, 0, 0, 0, 10, 10, 10, 10, kPatCopy, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
         {{10, 10, kRed}, {19, 19, kRed}, {20, 15, kTransparent}, {15, 20, kTransparent}}},
        // Inverted: white where nothing was drawn yet, red becomes cyan.
        {"InvertRgn",
         {NullPen(1), Select(1), RedBrush(2), Select(2), Rect(0, 0, 15, 96), InvertRgn(10, 10, 20, 20)},
         {{10, 10, 0xFF00FFFF}, {16, 19, kBlack}, {20, 15, kTransparent}, {5, 15, kRed}}},
        // A polygon on whole pixels covers what a fill of its box does.
        {"RectanglePolygon",
         {NullPen(1), Select(1), RedBrush(2), Select(2), Polygon16({{10, 10}, {20, 10}, {20, 20}, {10, 20}})},
         {{10, 10, kRed}, {19, 19, kRed}, {20, 15, kTransparent}, {15, 20, kTransparent}}},
    };
}

class MetafileCanvasPixels : public MetafileDrawingTest<Case> {};

TEST_P(MetafileCanvasPixels, AreAsGdiDrawsThem) {
    const Rendered r = Render(GetParam().records);
    ASSERT_FALSE(r.image.isNull());
    for (const Expect& e : GetParam().pixels)
        EXPECT_EQ(Pixel(r.image, e.x, e.y), e.pixel) << "at " << e.x << ", " << e.y;
}

INSTANTIATE_TEST_SUITE_P(Paths, MetafileCanvasPixels, testing::ValuesIn(PathCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Clip, MetafileCanvasPixels, testing::ValuesIn(ClipCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Boxes, MetafileCanvasPixels, testing::ValuesIn(BoxCases()), CaseName);

}  // namespace

// A star swinging millions of pixels to either side of a small picture
// costs the rows it crosses on the picture, not its size: it is charged
// and drawn, and the charge is bounded by its edges times the picture's
// rows.
TEST(MetafileCanvasCost, FiguresFarOffThePictureCostTheirRowsOnIt) {
    std::vector<std::pair<int, int>> star;
    for (int i = 0; i < 21; ++i) star.emplace_back(i % 2 ? 30000 : -30000, 4 * i);
    const Bytes scale = EmfRecord(kSetWorldTransform,
                                  {std::bit_cast<std::int32_t>(100.0f), 0, 0, std::bit_cast<std::int32_t>(1.0f), 0, 0});
    const Rendered r = Render({scale, RedBrush(1), Select(1), NullPen(2), Select(2), Polygon16(star)});
    EXPECT_FALSE(r.report.budgetSpent);
    EXPECT_GT(r.report.charged.crossings, 0u);
    EXPECT_LE(r.report.charged.crossings, 21u * 96u);
    int red = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) red += Pixel(r.image, x, y) == kRed;
    EXPECT_GT(red, 0);
}
