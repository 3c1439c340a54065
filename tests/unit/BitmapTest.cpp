/*
 * Checks the pixel store of TBitmap: sizing, reading and writing at depths from 1 to 32 bits,
 * resizing, and painting into a 32-bit buffer. Most checks write with SetPixel and read back with
 * GetPixel; RawPixel, SetRawPixel and ScanLine come in where the stored index or bit layout itself
 * matters. Random colours come from generators with fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <random>

#include "picture/Bitmap.h"
#include "picture/Canvas.h"
#include "picture/Exceptions.h"

namespace {
DibFormat Indexed(int bits, std::vector<TColor> table) {
    DibFormat f;
    f.bitCount = bits;
    f.colorTable = std::move(table);
    return f;
}
}  // namespace

TEST(NewBitmap, IsWhiteOnceBothSidesAreSet) {
    TBitmap b;
    EXPECT_EQ(b.Width(), 0);
    b.SetWidth(3);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.GetPixel(0, 0), clInvalidColor);
    b.SetHeight(2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(b.GetPixel(x, y), clWhite) << x << "," << y;
    EXPECT_EQ(b.BitCount(), 24);
}

TEST(NewBitmap, HeightFirstWorksTheSame) {
    TBitmap b;
    b.SetHeight(2);
    EXPECT_TRUE(b.Empty());
    b.SetWidth(3);
    EXPECT_EQ(b.GetPixel(2, 1), clWhite);
}

TEST(NewBitmap, ASizeThatCannotBeHadIsRefused) {
    TBitmap b;
    // The write stands in the same block, so the refusal may come from either call. The size asks
    // for 4 x 10^18 pixels, about 1.2 x 10^19 bytes at 24 bits each, more than a signed 64-bit
    // number holds.
    EXPECT_THROW(
        {
            b.SetSize(2'000'000'000, 2'000'000'000);
            b.SetPixel(1, 1, clBlack);
        },
        EOutOfResources);
    TBitmap c;
    EXPECT_THROW(c.Allocate(1'000'000'000, 1'000'000'000, DibFormat::Display()), EOutOfResources);
    // A refused Allocate must leave the bitmap at its former size, here none.
    EXPECT_EQ(c.Width(), 0);
}

TEST(Pixels, ReadsOutsideGiveTheInvalidColourAndWritesThereDoNothing) {
    TBitmap b;
    b.SetSize(4, 3);
    b.SetPixel(1, 1, 0x00123456);
    int changes = 0;
    // Set only after the first write, so that the count covers nothing but the writes outside.
    b.OnChange = [&](const TRect&) { ++changes; };
    // The first entries lie just past each side of the 4 x 3 bitmap. The last two are so large
    // that x times 24 bits overflows a 32-bit int, which would mislead a range check made on the
    // product.
    const int outside[][2] = {{4, 0}, {0, 3}, {-1, 0}, {0, -1}, {-1, -1}, {1 << 30, 1}, {-(1 << 30), 1}};
    for (const auto& p : outside) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        EXPECT_EQ(b.GetPixel(p[0], p[1]), clInvalidColor);
        b.SetPixel(p[0], p[1], clBlack);
    }
    EXPECT_EQ(changes, 0);
    // The whole bitmap is read again because a stray write could land in a neighbouring row: 4
    // pixels of 3 bytes fill a 12-byte row with no padding.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(b.GetPixel(x, y), (x == 1 && y == 1) ? 0x00123456u : clWhite);
}

TEST(Pixels, TwentyFourAndThirtyTwoBitsKeepEveryColour) {
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        TBitmap b;
        DibFormat f;
        f.bitCount = bits;
        b.Allocate(5, 4, f);
        std::mt19937 rng(bits);
        for (int i = 0; i < 200; ++i) {
            // The mask leaves the three colour channels, which is all that 24 bits can hold.
            const TColor c = rng() & 0x00FFFFFF;
            const int x = int(rng() % 5), y = int(rng() % 4);
            b.SetPixel(x, y, c);
            EXPECT_EQ(b.GetPixel(x, y), c);
        }
    }
}

TEST(Pixels, ATableStoresTheNearestEntryAndTiesGoToTheLowestIndex) {
    TBitmap b;
    b.Allocate(2, 1, Indexed(8, {RGBColor(0, 0, 0), RGBColor(100, 0, 0), RGBColor(0, 100, 0), RGBColor(100, 0, 0)}));
    struct Case {
        TColor written, stored;
    };
    // In squared distances, (60, 40, 0) lies 3200 from entry 1, 5200 from entry 0 and 7200 from
    // entry 2, so entry 1 is stored. (50, 0, 0) lies 2500 from both 0 and 1, and 0 wins.
    const Case cases[] = {
        {RGBColor(90, 0, 0), RGBColor(100, 0, 0)},   // index 1 and its copy at 3: the lower wins
        {RGBColor(70, 70, 0), RGBColor(100, 0, 0)},  // equally far from 1 and 2 (and 0 is farther)
        {RGBColor(60, 40, 0), RGBColor(100, 0, 0)}, {RGBColor(10, 10, 10), RGBColor(0, 0, 0)},
        {RGBColor(0, 60, 0), RGBColor(0, 100, 0)},  {RGBColor(50, 0, 0), RGBColor(0, 0, 0)},  // tie between 0 and 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.written);
        b.SetPixel(0, 0, c.written);
        EXPECT_EQ(b.GetPixel(0, 0), c.stored);
    }
    b.SetPixel(0, 0, RGBColor(100, 0, 0));
    // Entries 1 and 3 hold the same colour, so GetPixel cannot tell them apart; only the raw index
    // shows that the lower one was stored.
    EXPECT_EQ(b.RawPixel(0, 0), 1u);
}

TEST(Pixels, SmallDepthsPackTheirIndicesMostSignificantFirst) {
    for (int bits : {1, 2, 4}) {
        SCOPED_TRACE(bits);
        std::vector<TColor> table;
        // The colours are all different, the last at 4 bits being 15 * 17 = 255, so the nearest
        // entry is an exact match and each index survives the round trip.
        for (int i = 0; i < (1 << bits); ++i) table.push_back(RGBColor(std::uint8_t(i * 17), 0, 0));
        TBitmap b;
        // Eleven pixels leave the last byte partly used at each of these depths: 11, 22 and 44
        // bits.
        b.Allocate(11, 2, Indexed(bits, table));
        // Cleared first, so that an index wrongly put at the low end of the byte would leave the
        // top bits 0 and be noticed.
        for (int x = 0; x < 11; ++x) b.SetRawPixel(x, 0, 0);
        b.SetPixel(0, 0, table.back());
        // Pixel 0 belongs in the top bits: at 4 bits per pixel, index 15 makes the byte 0xF0, and
        // shifting by 4 gives 15.
        EXPECT_EQ(b.ScanLine(0)[0] >> (8 - bits), (1 << bits) - 1);
        for (int x = 0; x < 11; ++x) {
            const TColor c = table[std::size_t(x) % table.size()];
            b.SetPixel(x, 1, c);
        }
        for (int x = 0; x < 11; ++x) EXPECT_EQ(b.GetPixel(x, 1), table[std::size_t(x) % table.size()]) << x;
    }
}

TEST(Pixels, AnIndexPastTheTableReadsAsBlack) {
    TBitmap b;
    b.Allocate(1, 1, Indexed(8, {clWhite}));
    // Written raw because SetPixel picks from the table's entries, and with just one entry it
    // could not store 7.
    b.SetRawPixel(0, 0, 7);
    EXPECT_EQ(b.GetPixel(0, 0), clBlack);
}

TEST(Pixels, SixteenBitsRoundToTheChannelWidthsAndReadBackConsistently) {
    for (const ChannelMasks& masks : {kMasks555, kMasks565}) {
        SCOPED_TRACE(testing::Message() << std::hex << masks.green);
        TBitmap b;
        DibFormat f;
        f.bitCount = 16;
        f.masks = masks;
        // Plain 16-bit BMP data means 5-5-5, so the 5-6-5 layout has to be declared through bit
        // fields.
        f.bitFields = masks == kMasks565;
        b.Allocate(1, 1, f);
        for (int v = 0; v < 256; ++v) {
            b.SetPixel(0, 0, RGBColor(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)));
            const TColor stored = b.GetPixel(0, 0);
            // Five bits give 32 levels about 8.2 apart, so rounding to the nearest is at most 4
            // off in whole numbers, while cutting off the low bits could miss by more.
            EXPECT_LE(std::abs(int(RedOf(stored)) - v), 4);
            // Writing what was read stores the same again.
            b.SetPixel(0, 0, stored);
            EXPECT_EQ(b.GetPixel(0, 0), stored);
        }
        b.SetPixel(0, 0, clWhite);
        EXPECT_EQ(b.GetPixel(0, 0), clWhite);
        b.SetPixel(0, 0, clBlack);
        EXPECT_EQ(b.GetPixel(0, 0), clBlack);
    }
}

TEST(Pixels, ThirtyTwoBitMasksOfAnyOrderAreHonoured) {
    TBitmap b;
    DibFormat f;
    f.bitCount = 32;
    f.bitFields = true;
    f.masks = ChannelMasks{0xFF000000, 0x00000FF0, 0x00FF0000, 0};
    b.Allocate(1, 1, f);
    b.SetPixel(0, 0, RGBColor(0x12, 0x34, 0x56));
    // Red 0x12 goes to the top byte, blue 0x56 to the next, and green 0x34 is shifted by 4 to
    // 0x340, which together make 0x12560340.
    EXPECT_EQ(b.RawPixel(0, 0), 0x12560340u);
    EXPECT_EQ(b.GetPixel(0, 0), RGBColor(0x12, 0x34, 0x56));
}

TEST(Pixels, AWriteDropsTheKeptFileBytes) {
    TBitmap b;
    b.SetSize(2, 2);
    b.KeepOriginalFile({1, 2, 3});
    // Reading a pixel must not count as a change: the three kept bytes are still there afterwards.
    b.GetPixel(0, 0);
    EXPECT_EQ(b.OriginalFile().size(), 3u);
    b.SetPixel(0, 0, clBlack);
    EXPECT_TRUE(b.OriginalFile().empty());
}

TEST(Bitmap, ResizingKeepsTheOverlapAndWhitensTheRest) {
    TBitmap b;
    b.SetSize(2, 2);
    b.SetPixel(1, 1, clBlack);
    b.SetSize(3, 3);
    EXPECT_EQ(b.GetPixel(1, 1), clBlack);
    // (2, 2) exists only since the resize, while (0, 0) was white before it.
    EXPECT_EQ(b.GetPixel(2, 2), clWhite);
    EXPECT_EQ(b.GetPixel(0, 0), clWhite);
}

TEST(Bitmap, PaintsWhatItsPixelsReadForEveryDepth) {
    struct Case {
        int bits;
        ChannelMasks masks;
    };
    const Case cases[] = {{1, {}}, {4, {}}, {8, {}}, {16, kMasks565}, {24, {}}, {32, kMasks888}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        DibFormat f;
        f.bitCount = c.bits;
        f.masks = c.masks;
        f.bitFields = c.bits == 16;
        // Only depths up to 8 bits get a table, with 2 to the power of the depth entries; above
        // that the loop does not run.
        for (int i = 0; i < (c.bits <= 8 ? 1 << c.bits : 0); ++i)
            f.colorTable.push_back(RGBColor(std::uint8_t(i * 37), std::uint8_t(255 - i), std::uint8_t(i * 11)));
        TBitmap b;
        b.Allocate(7, 5, f);
        std::mt19937 rng(std::uint32_t(c.bits));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) b.SetPixel(x, y, rng() & 0x00FFFFFF);
        // An area that starts inside and reaches past the bitmap: only the
        // inside is painted, at the target's own stride.
        const TRect area{2, 1, 9, 5};
        // The area is 7 wide and 4 high, and at 10 words a row that makes 40. Painted pixels have
        // 0xFF in the top byte and the filler 0x12, so an untouched word cannot pass for a painted
        // one.
        std::vector<std::uint32_t> target(std::size_t(10 * area.Height()), 0x12345678u);
        b.Paint(area, ArgbTarget{target.data(), 10});
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x) {
                // The target starts at the area's corner, not the bitmap's: (2, 1) is word 0 and
                // (3, 2) is word 11.
                const std::uint32_t got = target[std::size_t((y - area.Top) * 10 + (x - area.Left))];
                if (x >= 7) {
                    EXPECT_EQ(got, 0x12345678u) << x << "," << y;
                    continue;
                }
                const TColor c2 = b.GetPixel(x, y);
                EXPECT_EQ(got, 0xFF000000u | (std::uint32_t(RedOf(c2)) << 16) | (std::uint32_t(GreenOf(c2)) << 8) |
                                   BlueOf(c2))
                    << x << "," << y;
            }
    }
}
