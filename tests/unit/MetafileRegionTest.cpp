// Regions of pixels in bands, checked against the plain sets of pixels they
// stand for, on small random cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "formats/metafile/MetafileRegion.h"
#include "support/MetafilePixelSet.h"

using metafile::PixelRegion;
using metafile::RegionOp;
using metafile_tests::IsBanded;
using metafile_tests::PixelSet;
using metafile_tests::RandomRects;

namespace {

constexpr int kW = 29, kH = 23;  // odd sizes, so that nothing lines up by chance

PixelSet UnionOf(const std::vector<QRect>& rects) {
    return PixelSet::Where(kW, kH, [&](int x, int y) {
        return std::any_of(rects.begin(), rects.end(), [&](const QRect& r) { return r.contains(x, y); });
    });
}

PixelRegion RandomRegion(std::mt19937& random) {
    std::uniform_int_distribution<int> count(0, 7);
    return PixelRegion::FromRects(RandomRects(random, count(random), kW, kH));
}

TEST(MetafileRegion, RectanglesInAnyOrderMakeTheirUnionInBands) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::uniform_int_distribution<int> count(0, 12);
        const std::vector<QRect> rects = RandomRects(random, count(random), kW, kH);
        const PixelRegion region = PixelRegion::FromRects(rects);
        ASSERT_EQ(PixelSet::Of(region, kW, kH), UnionOf(rects));
        ASSERT_TRUE(IsBanded(region));
        ASSERT_LE(region.RectCount(), PixelRegion::RectsCost(rects));
    }
}

TEST(MetafileRegion, ManyRectanglesCostTheBandsTheySpanNotTheirSquare) {
    // A grid of 150,000 cells given bottom row first, right to left, as the
    // clip records of some files give them: each cell spans one band.
    std::vector<QRect> cells;
    for (int y = 299; y >= 0; --y)
        for (int x = 499; x >= 0; --x) cells.emplace_back(8 * x, 8 * y, 6, 6);
    EXPECT_LE(PixelRegion::RectsCost(cells), 2 * cells.size());
    const PixelRegion grid = PixelRegion::FromRects(cells);
    EXPECT_EQ(grid.RectCount(), cells.size());
    EXPECT_EQ(grid.BandCount(), 300u);

    // A staircase of tall columns: every band holds all the columns begun
    // above it, so the region itself is quadratic, and so is the charge.
    std::vector<QRect> stairs;
    for (int i = 0; i < 300; ++i) stairs.emplace_back(2 * i, i, 1, 400);
    const PixelRegion staircase = PixelRegion::FromRects(stairs);
    EXPECT_GE(PixelRegion::RectsCost(stairs), staircase.RectCount());
    EXPECT_GE(staircase.RectCount(), 300u * 300u / 2);
}

struct OpCase {
    const char* name;
    RegionOp op;
    bool (*keeps)(bool inA, bool inB);
};

class MetafileRegionOp : public testing::TestWithParam<OpCase> {};

TEST_P(MetafileRegionOp, CombinesAsThePixelSetsDo) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const PixelRegion a = RandomRegion(random), b = RandomRegion(random);
        const PixelSet setA = PixelSet::Of(a, kW, kH), setB = PixelSet::Of(b, kW, kH);
        const PixelRegion result = PixelRegion::Combine(a, b, GetParam().op);
        ASSERT_EQ(PixelSet::Of(result, kW, kH), PixelSet::Where(kW, kH, [&](int x, int y) {
                      return GetParam().keeps(setA.Has(x, y), setB.Has(x, y));
                  }));
        ASSERT_TRUE(IsBanded(result));
        ASSERT_LE(result.RectCount(), PixelRegion::CombineCost(a, b));
    }
}

INSTANTIATE_TEST_SUITE_P(Ops, MetafileRegionOp,
                         testing::Values(OpCase{"And", RegionOp::And, [](bool a, bool b) { return a && b; }},
                                         OpCase{"Or", RegionOp::Or, [](bool a, bool b) { return a || b; }},
                                         OpCase{"Xor", RegionOp::Xor, [](bool a, bool b) { return a != b; }},
                                         OpCase{"Diff", RegionOp::Diff, [](bool a, bool b) { return a && !b; }},
                                         OpCase{"Copy", RegionOp::Copy, [](bool, bool b) { return b; }}),
                         metafile_tests::CaseName());

TEST(MetafileRegion, OffsetMovesThePixelsAndLosesWhatLeavesTheBounds) {
    std::mt19937 random(13);
    std::uniform_int_distribution<int> shift(-kW, kW);
    const QRect bounds(0, 0, kW, kH);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const PixelRegion r = RandomRegion(random);
        const int dx = shift(random), dy = shift(random);
        const PixelSet before = PixelSet::Of(r, kW, kH);
        const PixelRegion moved = r.Offset(dx, dy, bounds);
        ASSERT_EQ(PixelSet::Of(moved, kW, kH),
                  PixelSet::Where(kW, kH, [&](int x, int y) { return before.Has(x - dx, y - dy); }));
        ASSERT_TRUE(IsBanded(moved));
    }
    // Offsets from a file can be anything: far ones leave nothing.
    const PixelRegion full(bounds);
    for (int far : {kW, -kW, 1 << 30, -(1 << 30), 2147483647, -2147483647 - 1}) {
        EXPECT_TRUE(full.Offset(far, 0, bounds).Empty()) << far;
        EXPECT_TRUE(full.Offset(0, far, bounds).Empty()) << far;
    }
}

struct FrameCase {
    const char* name;
    int w, h;
};

class MetafileRegionFrame : public testing::TestWithParam<FrameCase> {};

// FrameRgn's brush of w x h paints the pixels within w columns of the
// outside in their row, or within h rows of it in their column.
TEST_P(MetafileRegionFrame, PaintsThePixelsNearTheOutside) {
    const auto [name, w, h] = GetParam();
    std::mt19937 random(17);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const PixelRegion r = RandomRegion(random);
        const PixelSet in = PixelSet::Of(r, kW, kH);
        auto nearOutside = [&](int x, int y) {
            for (int d = -w; d <= w; ++d)
                if (!in.Has(x + d, y)) return true;
            for (int d = -h; d <= h; ++d)
                if (!in.Has(x, y + d)) return true;
            return false;
        };
        const PixelRegion frame = r.Frame(w, h, [](std::uint64_t) { return true; });
        ASSERT_EQ(PixelSet::Of(frame, kW, kH),
                  PixelSet::Where(kW, kH, [&](int x, int y) { return in.Has(x, y) && nearOutside(x, y); }));
        ASSERT_TRUE(IsBanded(frame));
    }
}

INSTANTIATE_TEST_SUITE_P(Brushes, MetafileRegionFrame,
                         testing::Values(FrameCase{"OnePixel", 1, 1}, FrameCase{"Wide", 3, 1}, FrameCase{"Tall", 1, 4},
                                         FrameCase{"LargerThanThePicture", 40, 2}),
                         metafile_tests::CaseName());

TEST(MetafileRegion, AFrameIsChargedStepByStepAndRefusedWhole) {
    // 200 horizontal and 200 upright bars crossing.
    std::vector<QRect> bars;
    for (int i = 0; i < 200; ++i) {
        bars.emplace_back(0, 8 * i, 1600, 2);
        bars.emplace_back(8 * i, 0, 2, 1600);
    }
    const PixelRegion lattice = PixelRegion::FromRects(bars);
    std::uint64_t charged = 0;
    int steps = 0;
    const PixelRegion frame = lattice.Frame(1, 1, [&](std::uint64_t walked) {
        charged += walked;
        ++steps;
        return true;
    });
    EXPECT_FALSE(frame.Empty());
    EXPECT_GE(charged, lattice.RectCount());
    // Any step refused: no frame at all, not a part of one.
    for (int refused = 0; refused < steps; ++refused) {
        int step = 0;
        EXPECT_TRUE(lattice.Frame(1, 1, [&](std::uint64_t) { return step++ != refused; }).Empty()) << refused;
    }
}

}  // namespace
