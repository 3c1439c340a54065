// Scan conversion under GDI's rules, checked against the definition: a
// pixel is in when its point is, counting the figure's edges that cross its
// row left of it (a point on a left edge is in, on a right edge out; a row
// through a top end is crossed, through a bottom end not).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "formats/metafile/MetafileScan.h"
#include "support/MetafilePixelSet.h"

using metafile::Figures;
using metafile::FillRule;
using metafile::ScanConverter;
using metafile::Span;
using metafile_tests::PixelSet;

namespace {

Figures Polygon(std::vector<QPointF> points) {
    Figures f;
    f.Add(points, true);
    return f;
}

Figures Rect(double l, double t, double r, double b) { return Polygon({{l, t}, {r, t}, {r, b}, {l, b}}); }

// The definition, in sixteenths of a pixel and exact integers: the winding
// number at the point (x, y) counts each edge whose half-open span of rows
// [top, bottom) holds y and which crosses that row at or left of x.
PixelSet ByDefinition(const Figures& figures, FillRule rule, int width, int height) {
    auto fixed = [](double v) { return std::int64_t(std::llround(v * 16)); };
    return PixelSet::Where(width, height, [&](int x, int y) {
        int winding = 0, crossings = 0;
        for (std::size_t f = 0; f < figures.figures.size(); ++f) {
            const std::size_t begin = figures.Begin(f), end = figures.figures[f].end;
            for (std::size_t i = begin; i < end; ++i) {
                const QPointF a = figures.points[i], b = figures.points[i + 1 < end ? i + 1 : begin];
                std::int64_t ax = fixed(a.x()), ay = fixed(a.y()), bx = fixed(b.x()), by = fixed(b.y());
                if (ay == by) continue;
                const int dir = by > ay ? 1 : -1;
                if (by < ay) std::swap(ax, bx), std::swap(ay, by);
                const std::int64_t Y = 16 * std::int64_t(y), X = 16 * std::int64_t(x);
                if (Y < ay || Y >= by) continue;
                // The crossing ax + (Y - ay)(bx - ax)/(by - ay) lies at or left of X.
                if (ax * (by - ay) + (Y - ay) * (bx - ax) <= X * (by - ay)) winding += dir, ++crossings;
            }
        }
        return rule == FillRule::Alternate ? crossings % 2 == 1 : winding != 0;
    });
}

struct RectCase {
    const char* name;
    QRectF rect;
    bool turned;  // given counter-clockwise
};

class MetafileScanRect : public testing::TestWithParam<RectCase> {};

// A rectangle's polygon covers exactly what FillRect covers: its left and
// top edges in, its right and bottom edges out, whichever way it turns and
// under either rule.
TEST_P(MetafileScanRect, CoversWhatFillRectCovers) {
    const RectCase& c = GetParam();
    const QRectF r = c.rect;
    Figures f = c.turned ? Polygon({r.topLeft(), r.bottomLeft(), r.bottomRight(), r.topRight()})
                         : Rect(r.left(), r.top(), r.right(), r.bottom());
    const PixelSet fillRect = PixelSet::Where(
        20, 16, [&](int x, int y) { return x >= r.left() && x < r.right() && y >= r.top() && y < r.bottom(); });
    for (FillRule rule : {FillRule::Alternate, FillRule::Winding})
        EXPECT_EQ(PixelSet::Scanned(f, rule, 20, 16), fillRect);
}

INSTANTIATE_TEST_SUITE_P(Rects, MetafileScanRect,
                         testing::Values(RectCase{"Inside", QRectF(QPointF(3, 2), QPointF(11, 9)), false},
                                         RectCase{"TurnedTheOtherWay", QRectF(QPointF(3, 2), QPointF(11, 9)), true},
                                         RectCase{"OnePixel", QRectF(QPointF(5, 5), QPointF(6, 6)), false},
                                         RectCase{"NoWidth", QRectF(QPointF(5, 5), QPointF(5, 9)), false},
                                         RectCase{"OverTheEdges", QRectF(QPointF(-4, -3), QPointF(30, 25)), false},
                                         RectCase{"FarBeyond", QRectF(QPointF(-9e6, 4), QPointF(9e6, 7)), true},
                                         RectCase{"HalfPixels", QRectF(QPointF(2.5, 3.5), QPointF(9.5, 8.5)), false}),
                         metafile_tests::CaseName());

TEST(MetafileScan, FiguresSharingAnEdgeCoverEveryPixelOnce) {
    // A grid of triangles with jittered corners tiles the square: each pixel
    // belongs to exactly one of them, none is left out, none counted twice.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> jitter(-24, 24);  // sixteenths
    constexpr int kCells = 5, kStep = 6;
    std::vector<std::vector<QPointF>> corner(kCells + 1, std::vector<QPointF>(kCells + 1));
    for (int i = 0; i <= kCells; ++i)
        for (int j = 0; j <= kCells; ++j) {
            const bool border = i == 0 || j == 0 || i == kCells || j == kCells;
            corner[i][j] = QPointF(i * kStep + (border ? 0 : jitter(random) / 16.0),
                                   j * kStep + (border ? 0 : jitter(random) / 16.0));
        }
    std::vector<int> covered(kCells * kStep * kCells * kStep, 0);
    for (int i = 0; i < kCells; ++i)
        for (int j = 0; j < kCells; ++j)
            for (const auto& tri : {std::vector<QPointF>{corner[i][j], corner[i + 1][j], corner[i + 1][j + 1]},
                                    std::vector<QPointF>{corner[i][j], corner[i + 1][j + 1], corner[i][j + 1]}}) {
                ScanConverter scan(Polygon(tri), FillRule::Alternate, QRect(0, 0, kCells * kStep, kCells * kStep));
                scan.Run([&](int y0, int y1, std::span<const Span> spans) {
                    for (int y = y0; y < y1; ++y)
                        for (const Span& s : spans)
                            for (int x = s.x0; x < s.x1; ++x) ++covered[std::size_t(y * kCells * kStep + x)];
                });
            }
    for (std::size_t p = 0; p < covered.size(); ++p) ASSERT_EQ(covered[p], 1) << "pixel " << p;
}

TEST(MetafileScan, AlternateLeavesHolesWhereWindingFills) {
    // A pentagram: its middle is crossed twice going the same way.
    std::vector<QPointF> star;
    for (int k = 0; k < 5; ++k) {
        const double a = -std::numbers::pi / 2 + k * 4 * std::numbers::pi / 5;
        star.emplace_back(16 + 14 * std::cos(a), 16 + 14 * std::sin(a));
    }
    const Figures pentagram = Polygon(star);
    EXPECT_FALSE(PixelSet::Scanned(pentagram, FillRule::Alternate, 32, 32).Has(16, 16));
    EXPECT_TRUE(PixelSet::Scanned(pentagram, FillRule::Winding, 32, 32).Has(16, 16));
    EXPECT_TRUE(PixelSet::Scanned(pentagram, FillRule::Alternate, 32, 32).Has(16, 4));

    // Two squares overlapping: the same way round, winding fills the overlap;
    // the other way round, the windings cancel there.
    Figures same = Rect(2, 2, 12, 12), opposite = Rect(2, 2, 12, 12);
    same.Append(Rect(8, 8, 20, 20));
    opposite.Append(Polygon({{8, 8}, {8, 20}, {20, 20}, {20, 8}}));
    EXPECT_TRUE(PixelSet::Scanned(same, FillRule::Winding, 24, 24).Has(10, 10));
    EXPECT_FALSE(PixelSet::Scanned(same, FillRule::Alternate, 24, 24).Has(10, 10));
    EXPECT_FALSE(PixelSet::Scanned(opposite, FillRule::Winding, 24, 24).Has(10, 10));
    EXPECT_TRUE(PixelSet::Scanned(opposite, FillRule::Winding, 24, 24).Has(4, 4));
}

TEST(MetafileScan, RandomFiguresFillAsTheDefinitionSays) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> coordinate(-40, 26 * 16 + 40);  // sixteenths, a little beyond the picture
    std::uniform_int_distribution<int> figureCount(1, 3), pointCount(3, 9);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Figures f;
        for (int n = figureCount(random); n > 0; --n) {
            std::vector<QPointF> points;
            for (int k = pointCount(random); k > 0; --k)
                points.emplace_back(coordinate(random) / 16.0,
                                    (round % 3 == 0 ? coordinate(random) / 16 : coordinate(random) / 16.0));
            f.Add(points, true);
        }
        for (FillRule rule : {FillRule::Alternate, FillRule::Winding})
            ASSERT_EQ(PixelSet::Scanned(f, rule, 26, 21), ByDefinition(f, rule, 26, 21));
    }
}

TEST(MetafileScan, TheCostIsKnownBeforeAndOnlyThePictureCounts) {
    auto sent = [](ScanConverter& scan) {
        std::uint64_t spans = 0, bands = 0;
        scan.Run([&](int, int, std::span<const Span> s) { spans += s.size(), ++bands; });
        return std::pair{spans, bands};
    };
    // An upright rectangle: two edges, walked once for all its rows.
    ScanConverter box(Rect(10, 10, 90, 70), FillRule::Winding, QRect(0, 0, 100, 100));
    EXPECT_EQ(box.Crossings(), 2u);
    EXPECT_EQ(sent(box), std::pair(std::uint64_t(1), std::uint64_t(1)));
    // A triangle leans: each edge each row.
    ScanConverter tri(Polygon({{10, 10}, {90, 70}, {10, 70}}), FillRule::Winding, QRect(0, 0, 100, 100));
    EXPECT_EQ(tri.Crossings(), 2u * 60);
    // A star of 201 points reaching millions of pixels beyond a small
    // picture costs what its rows on the picture cost, no more.
    std::vector<QPointF> star;
    for (int j = 0; j < 201; ++j) {
        const double a = 2 * std::numbers::pi * (j * 100 % 201) / 201;
        star.emplace_back(50 + 4e6 * std::cos(a), 50 + 4e6 * std::sin(a));
    }
    ScanConverter huge(Polygon(star), FillRule::Alternate, QRect(0, 0, 100, 100));
    EXPECT_LE(huge.Crossings(), 201u * 100);
    const auto [spans, bands] = sent(huge);
    EXPECT_LE(spans, huge.Crossings() / 2);
    // Wholly above, below, left or right of the picture: nothing sent.
    for (const Figures& outside : {Rect(0, -500, 100, -1), Rect(0, 101, 100, 5e6), Rect(-5e6, 0, -1, 100),
                                   Polygon({{200, 0}, {300, 100}, {250, 50}})}) {
        ScanConverter scan(outside, FillRule::Winding, QRect(0, 0, 100, 100));
        EXPECT_EQ(sent(scan).first, 0u);
    }
}

TEST(MetafileScan, CoordinatesFromAHostileFileStayHarmless) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (const Figures& f : {Polygon({{0, 0}, {inf, 5}, {3, nan}}), Polygon({{-1e300, -1e300}, {1e300, 0}, {0, 1e300}}),
                             Polygon({{1, 1}, {1, 1}, {1, 1}}), Figures{}}) {
        ScanConverter scan(f, FillRule::Winding, QRect(0, 0, 50, 50));
        EXPECT_LE(scan.Crossings(), 3u * 50);
        scan.Run([](int y0, int y1, std::span<const Span> spans) {
            ASSERT_LT(y0, y1);
            for (const Span& s : spans) ASSERT_TRUE(s.x0 >= 0 && s.x0 < s.x1 && s.x1 <= 50);
        });
    }
}

}  // namespace
