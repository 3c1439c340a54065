// Spans painted into the picture: through the clip region, with the fills
// and raster operations the player uses.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <QImage>

#include "formats/metafile/MetafileRaster.h"
#include "support/MetafilePixelSet.h"

using metafile::Ink;
using metafile::PixelRegion;
using metafile::Raster;
using metafile::Span;
using metafile_tests::PixelSet;
using metafile_tests::RandomRects;

namespace {

QImage Picture(int w, int h, QRgb fill) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

void FillAll(Raster& raster, const QImage& image, const Ink& ink) {
    const Span row[] = {{0, image.width()}};
    raster.Fill(0, image.height(), row, ink);
}

TEST(MetafileRaster, PaintsOnlyWhatTheClipLets) {
    std::mt19937 random(31);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        const PixelRegion clip = PixelRegion::FromRects(RandomRects(random, 6, 37, 23));
        QImage image = Picture(37, 23, 0);
        Raster raster(image);
        raster.SetClip(&clip);
        // Spans that start and end inside, outside and across the clip's
        // rectangles, over rows the clip has and has not.
        const Span spans[] = {{-5, 3}, {5, 11}, {12, 13}, {15, 30}, {33, 60}};
        raster.Fill(-2, 30, spans, Ink::Solid(0xFF102030));
        const PixelSet painted = PixelSet::Where(37, 23, [&](int x, int y) { return image.pixel(x, y) != 0; });
        const PixelSet inClip = PixelSet::Of(clip, 37, 23);
        ASSERT_EQ(painted, PixelSet::Where(37, 23, [&](int x, int y) {
                      bool inSpan = false;
                      for (const Span& s : spans) inSpan = inSpan || (x >= s.x0 && x < s.x1);
                      return inSpan && inClip.Has(x, y);
                  }));
    }
}

constexpr int kNop = 11;

struct RopCase {
    const char* name;
    int rop2;
    std::uint32_t (*result)(std::uint32_t pen, std::uint32_t picture);
};

class MetafileRasterRop : public testing::TestWithParam<RopCase> {};

TEST_P(MetafileRasterRop, CombinesPenAndPictureBitByBit) {
    const std::uint32_t pen = 0x00C3A50F, picture = 0x005A3CF0;
    QImage image = Picture(4, 2, 0xFF000000 | picture);
    image.setPixel(3, 1, 0);  // nothing painted there yet: white, unless nothing is painted
    Raster raster(image);
    FillAll(raster, image, Ink::Solid(0xFF000000 | pen, GetParam().rop2));
    EXPECT_EQ(image.pixel(0, 0), 0xFF000000 | (GetParam().result(pen, picture) & 0xFFFFFF));
    const bool paints = GetParam().rop2 != kNop;
    EXPECT_EQ(image.pixel(3, 1), paints ? 0xFF000000 | (GetParam().result(pen, 0xFFFFFF) & 0xFFFFFF) : 0u);
}

INSTANTIATE_TEST_SUITE_P(Ops, MetafileRasterRop,
                         testing::Values(RopCase{"Black", 1, [](std::uint32_t, std::uint32_t) { return 0u; }},
                                         RopCase{"NotCopyPen", 4, [](std::uint32_t p, std::uint32_t) { return ~p; }},
                                         RopCase{"Not", 6, [](std::uint32_t, std::uint32_t d) { return ~d; }},
                                         RopCase{"XorPen", 7, [](std::uint32_t p, std::uint32_t d) { return p ^ d; }},
                                         RopCase{"MaskPen", 9, [](std::uint32_t p, std::uint32_t d) { return p & d; }},
                                         RopCase{"Nop", kNop, [](std::uint32_t, std::uint32_t d) { return d; }},
                                         RopCase{"CopyPen", 13, [](std::uint32_t p, std::uint32_t) { return p; }},
                                         RopCase{"MergePen", 15,
                                                 [](std::uint32_t p, std::uint32_t d) { return p | d; }},
                                         RopCase{"White", 16, [](std::uint32_t, std::uint32_t) { return 0xFFFFFFu; }}),
                         metafile_tests::CaseName());

struct HatchCase {
    const char* name;
    int hatch;
    bool (*line)(int x, int y);  // whether the pixel is on a hatch line
};

class MetafileRasterHatch : public testing::TestWithParam<HatchCase> {};

// Hatches repeat every 8 pixels from the picture's corner, wherever a span
// begins; their gaps are left alone or painted in the background colour.
TEST_P(MetafileRasterHatch, LinesRepeatFromThePictureCorner) {
    for (bool opaque : {false, true}) {
        SCOPED_TRACE(opaque);
        QImage image = Picture(27, 19, 0xFF00FF00);
        Raster raster(image);
        Ink ink;
        ink.kind = Ink::Kind::Hatch;
        ink.hatch = GetParam().hatch;
        ink.color = 0xFF000000;
        ink.opaqueBackground = opaque;
        ink.background = 0xFFFFFFFF;
        const Span spans[] = {{3, 11}, {13, 26}};
        raster.Fill(5, 17, spans, ink);
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 27; ++x) {
                const bool inSpan = y >= 5 && y < 17 && ((x >= 3 && x < 11) || (x >= 13 && x < 26));
                const QRgb expected = !inSpan                 ? 0xFF00FF00
                                      : GetParam().line(x, y) ? 0xFF000000
                                      : opaque                ? 0xFFFFFFFF
                                                              : 0xFF00FF00;
                ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, MetafileRasterHatch,
    testing::Values(HatchCase{"Horizontal", 0, [](int, int y) { return y % 8 == 3; }},
                    HatchCase{"Vertical", 1, [](int x, int) { return x % 8 == 4; }},
                    HatchCase{"ForwardDiagonal", 2, [](int x, int y) { return x % 8 == y % 8; }},
                    HatchCase{"BackwardDiagonal", 3, [](int x, int y) { return (x + y) % 8 == 7; }},
                    HatchCase{"Cross", 4, [](int x, int y) { return y % 8 == 3 || x % 8 == 4; }},
                    HatchCase{"DiagonalCross", 5, [](int x, int y) { return x % 8 == y % 8 || (x + y) % 8 == 7; }}),
    metafile_tests::CaseName());

TEST(MetafileRaster, TilesRepeatFromThePictureCorner) {
    QImage tile = Picture(3, 2, 0xFF000000);
    tile.setPixel(1, 0, 0xFFFF0000);
    tile.setPixel(2, 1, 0xFF0000FF);
    QImage image = Picture(20, 10, 0);
    Raster raster(image);
    Ink ink;
    ink.kind = Ink::Kind::Tile;
    ink.tile = tile;
    const Span spans[] = {{2, 7}, {11, 19}};
    raster.Fill(3, 9, spans, ink);
    for (int y = 3; y < 9; ++y)
        for (const Span& s : spans)
            for (int x = s.x0; x < s.x1; ++x) ASSERT_EQ(image.pixel(x, y), tile.pixel(x % 3, y % 2)) << x << "," << y;
    EXPECT_EQ(image.pixel(8, 4), 0u);
}

}  // namespace
