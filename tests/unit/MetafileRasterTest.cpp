// Spans painted into the picture: through the clip region, with the fills
// and raster operations the player uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include <QImage>
#include <QPainter>

#include "formats/metafile/MetafileRaster.h"
#include "support/MetafilePixelSet.h"

using metafile::Ink;
using metafile::PixelRegion;
using metafile::Raster;
using metafile::Span;
using metafile_tests::PixelSet;
using metafile_tests::RandomRects;

namespace {

// fill() writes the word as it stands into the premultiplied format, so a colour passed here must
// already be premultiplied. Opaque colours and 0, the clear pixel that stands for "nothing painted
// yet", are the same either way, which lets the tests compare pixels exactly.
QImage Picture(int w, int h, QRgb fill) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// Spans and row ranges are half-open, so one span from 0 to the width, over rows 0 to the height,
// covers each pixel once.
void FillAll(Raster& raster, const QImage& image, const Ink& ink) {
    const Span row[] = {{0, image.width()}};
    raster.Fill(0, image.height(), row, ink);
}

// The clip comes from random rectangles with a fixed seed, so a failing round, named by the trace,
// can be repeated. The expected pixels are worked out one by one as "in a span and in the clip",
// without the raster.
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
        // Rows -2 to 29 and columns -5 to 59 run past the 37 x 23 picture on all four sides, so
        // the fill also has to stop at the picture's edges. The ink is opaque and the picture
        // starts as 0, so a pixel that isn't 0 was painted.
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

TEST(MetafileRaster, RunsOfAnyLengthArePaintedExactly) {
    // Long runs are filled by copying their start onward: lengths about
    // each doubling, from odd starting columns.
    const int lengths[] = {1, 2, 31, 32, 33, 63, 64, 65, 97, 128, 129, 1000, 4099};
    // Wide enough for the longest run with room to spare: 4099 pixels from column 11 end before
    // column 4110, so an overrun would still show inside the row.
    QImage image = Picture(4200, 1, 0);
    Raster raster(image);
    for (const int length : lengths) {
        SCOPED_TRACE(length);
        // One raster serves all the lengths; without this, pixels of the run before would be taken
        // for part of the next.
        image.fill(0);
        // Starts vary from column 7 to 11: length 32 starts at 7 + 2 = 9 and ends before 41. The
        // columns left of the run show whether anything was written ahead of it.
        const int x0 = 7 + length % 5;
        raster.FillRun(0, x0, x0 + length, Ink::Solid(0xFF102030));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb expected = x >= x0 && x < x0 + length ? 0xFF102030 : 0;
            ASSERT_EQ(image.pixel(x, 0), expected) << "at x = " << x;
        }
    }
}

// The operation that keeps the picture. It has a name because the test must treat it apart: it
// alone may not turn a clear pixel opaque.
constexpr int kNop = 11;

// The result functions work on whole 32-bit words, so operations such as ~p also set the top byte.
// The test masks that off and puts full alpha in its place.
struct RopCase {
    const char* name;
    int rop2;
    std::uint32_t (*result)(std::uint32_t pen, std::uint32_t picture);
};

class MetafileRasterRop : public testing::TestWithParam<RopCase> {};

// The top two colour bytes of pen and picture contain all four pairings of a pen bit with a
// picture bit, so a wrong truth table shows. XorPen, for instance, must give C3A50F ^ 5A3CF0 =
// 9999FF, and over the clear pixel, taken as white, 3C5AF0.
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

// The numbers are GDI's binary raster operations, 1 to 16. Less one, each is a truth table whose
// bit 2 * pen + picture is the result: XorPen is 7 - 1 = 6, binary 0110, set where just one of the
// two bits is.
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
        // Neither span starts at a multiple of 8, so a pattern counted from the span's start would
        // be caught. Vertical lines belong at columns 4, 12 and 20: 4 and 20 are painted, while 12
        // falls in the gap between the spans and must stay green.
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

// The numbers are GDI's hatch styles. Rows count downwards, so the forward diagonal falls to the
// right, through (0,0) and (1,1), and the backward one climbs, through (0,7) and (7,0). The two
// crosses are the unions of the pairs before them.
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
    // Both spans start at a column that is 2 modulo 3, and the first row is odd, so a tile laid
    // from the span's corner would be off. Pixel (2,3) must take tile pixel (2,1), the blue one.
    const Span spans[] = {{2, 7}, {11, 19}};
    raster.Fill(3, 9, spans, ink);
    for (int y = 3; y < 9; ++y)
        for (const Span& s : spans)
            for (int x = s.x0; x < s.x1; ++x) ASSERT_EQ(image.pixel(x, y), tile.pixel(x % 3, y % 2)) << x << "," << y;
    EXPECT_EQ(image.pixel(8, 4), 0u);
}

TEST(MetafileRaster, ShadesEachPixelInsideTheClip) {
    QImage image = Picture(20, 10, 0);
    const PixelRegion clip(QRect(4, 0, 20, 6));
    Raster raster(image);
    raster.SetClip(&clip);
    const Span spans[] = {{0, 10}, {12, 30}};
    // The function is given picture coordinates, not offsets into the span, and its colour differs
    // at each pixel, so a shifted call shows. Clip, spans and picture together leave rows 2 to 5,
    // columns 4 to 9 and 12 to 19.
    raster.Shade(2, 20, spans, [](int x, int y) { return qRgb(x * 10, y * 20, 7); });
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool in = y >= 2 && y < 6 && x >= 4 && x != 10 && x != 11;
            ASSERT_EQ(image.pixel(x, y), in ? qRgb(x * 10, y * 20, 7) : 0u) << x << "," << y;
        }
}

TEST(MetafileRaster, LayersGoOverThePictureInsideTheClip) {
    // A layer of every alpha over a picture of colour, compared with Qt's
    // own source-over, and cut by a clip and by the picture's edges.
    QImage layer(40, 10, QImage::Format_ARGB32_Premultiplied);
    // setPixel stores the word unchanged in this format, so the colour has to be premultiplied
    // here.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) layer.setPixel(x, y, qPremultiply(qRgba(200, 40 + y * 20, 90, x * 255 / 39)));
    QImage expected = Picture(30, 12, 0xFF3060A0);
    // The painter is a temporary and ends with this statement, so the drawing is complete before
    // expected is read. At x = -5, layer column 5 lands on picture column 0 and column 34 on
    // column 29.
    QPainter(&expected).drawImage(-5, 1, layer);
    QImage image = Picture(30, 12, 0xFF3060A0);
    const PixelRegion clip = PixelRegion::FromRects(std::vector<QRect>{QRect(0, 0, 12, 12), QRect(20, 3, 10, 5)});
    Raster raster(image);
    raster.SetClip(&clip);
    raster.Blend(layer, QPoint(-5, 1));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 30; ++x) {
            const QRgb got = image.pixel(x, y);
            const QRgb want = clip.Contains(x, y) ? expected.pixel(x, y) : 0xFF3060A0;
            // The three differences are summed, leaving room for each channel to be rounded one
            // step differently from Qt.
            ASSERT_LE(std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) +
                          std::abs(qBlue(got) - qBlue(want)),
                      3)
                << x << "," << y;
        }
}

struct BlitCase {
    const char* name;
    std::uint32_t rop3;
    std::uint32_t (*result)(std::uint32_t pattern, std::uint32_t source, std::uint32_t picture);
};

class MetafileRasterBlit : public testing::TestWithParam<BlitCase> {};

// Brush, source and picture differ, so mixing up two operands shows: MergeCopy must give 0F0FF0 &
// C3A50F = 030500, and SrcErase C3A50F & ~5A3CF0 = 81810F.
TEST_P(MetafileRasterBlit, CombinesPatternSourceAndPictureBitByBit) {
    const std::uint32_t brush = 0x0F0FF0, source = 0xC3A50F, picture = 0x5A3CF0;
    QImage layer = Picture(3, 2, 0xFF000000 | source);
    layer.setPixel(2, 1, 0);  // not part of the bitmap
    QImage image = Picture(3, 2, 0xFF000000 | picture);
    Raster raster(image);
    raster.Blit(layer, QPoint(0, 0), GetParam().rop3, Ink::Solid(0xFF000000 | brush));
    EXPECT_EQ(image.pixel(0, 0), 0xFF000000 | (GetParam().result(brush, source, picture) & 0xFFFFFF));
    // A clear layer pixel is left out whatever the operation. Were it read as black instead,
    // NotSrcCopy would paint white here and SrcAnd black.
    EXPECT_EQ(image.pixel(2, 1), 0xFF000000 | picture);
}

// Bits 16 to 23 of each code are the truth table, indexed by 4 * pattern + 2 * source + picture.
// SrcCopy's CC is 11001100, set just where the source bit is.
INSTANTIATE_TEST_SUITE_P(
    Ops, MetafileRasterBlit,
    testing::Values(
        BlitCase{"SrcCopy", 0x00CC0020, [](std::uint32_t, std::uint32_t s, std::uint32_t) { return s; }},
        BlitCase{"NotSrcCopy", 0x00330008, [](std::uint32_t, std::uint32_t s, std::uint32_t) { return ~s; }},
        BlitCase{"SrcAnd", 0x008800C6, [](std::uint32_t, std::uint32_t s, std::uint32_t d) { return s & d; }},
        BlitCase{"SrcPaint", 0x00EE0086, [](std::uint32_t, std::uint32_t s, std::uint32_t d) { return s | d; }},
        BlitCase{"SrcInvert", 0x00660046, [](std::uint32_t, std::uint32_t s, std::uint32_t d) { return s ^ d; }},
        BlitCase{"MergeCopy", 0x00C000CA, [](std::uint32_t p, std::uint32_t s, std::uint32_t) { return p & s; }},
        BlitCase{"SrcErase", 0x00440328, [](std::uint32_t, std::uint32_t s, std::uint32_t d) { return s & ~d; }}),
    metafile_tests::CaseName());

TEST(MetafileRaster, MaskedBlitsLeaveTheUntouchedPictureClear) {
    // The sprite trick: AND a mask (black where the shape is, white around
    // it), then OR (or XOR) the image (the shape, black around it). On a
    // picture nothing was painted on, the shape shows and the rest stays
    // clear.
    for (std::uint32_t second : {0x00EE0086u, 0x00660046u}) {
        QImage mask = Picture(4, 1, 0xFFFFFFFF), sprite = Picture(4, 1, 0xFF000000);
        mask.setPixel(1, 0, 0xFF000000);
        sprite.setPixel(1, 0, 0xFF20C040);
        QImage image = Picture(4, 1, 0);
        image.setPixel(3, 0, 0xFF0000FF);  // painted before
        Raster raster(image);
        // The clear picture counts as white here. At pixel 1 the mask's black makes it black,
        // ready for the sprite's colour; at pixel 0 white AND white changes nothing, so the pixel
        // must stay clear rather than become opaque white.
        raster.Blit(mask, QPoint(0, 0), 0x008800C6, Ink());
        // Pixel 1 is black by now, so OR and XOR both give the sprite's colour. The sprite's black
        // elsewhere changes nothing under either. Neither step reads the pattern, so a default ink
        // will do.
        raster.Blit(sprite, QPoint(0, 0), second, Ink());
        EXPECT_EQ(image.pixel(0, 0), 0u);
        EXPECT_EQ(image.pixel(1, 0), 0xFF20C040);
        EXPECT_EQ(image.pixel(3, 0), 0xFF0000FF);
    }
}

TEST(MetafileRaster, PatternBlitsAreBinaryOperations) {
    struct Case {
        std::uint32_t rop3;
        int rop2;
    };
    // PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS.
    for (const Case& c :
         {Case{0x00F00021, 13}, Case{0x005A0049, 7}, Case{0x00550009, 6}, Case{0x00000042, 1}, Case{0x00FF0062, 16}}) {
        // A code ignores the source when its table is the same for both source values. PATINVERT's
        // 5A is 01011010: pattern 0 keeps the picture and pattern 1 inverts it, whatever the
        // source, which is the binary XorPen, 7.
        EXPECT_FALSE(metafile::ReadsSource(c.rop3)) << std::hex << c.rop3;
        EXPECT_EQ(metafile::Rop2Of(c.rop3), c.rop2) << std::hex << c.rop3;
    }
    for (std::uint32_t rop3 : {0x00CC0020u, 0x008800C6u, 0x00C000CAu, 0x00330008u})
        EXPECT_TRUE(metafile::ReadsSource(rop3)) << std::hex << rop3;
}

}  // namespace
