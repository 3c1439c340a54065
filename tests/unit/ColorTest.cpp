/*
 * Checks how a colour splits into components, is put together again and is averaged to gray. Red
 * is the lowest byte: 0x00336699 has red 0x99, or 153.
 */
#include <gtest/gtest.h>

#include "picture/Color.h"

TEST(PixelRGB, TakesTheBytesOfAColourAsTheyAre) {
    const PixelRGB p(TColor(0x00336699));
    EXPECT_EQ(p.red, 153);
    EXPECT_EQ(p.green, 102);
    EXPECT_EQ(p.blue, 51);
    EXPECT_EQ(p.reserved, 0);
    EXPECT_EQ(GrayValue(p), 102);
}

TEST(PixelRGB, TheInvalidColourKeepsItsHighByte) {
    const PixelRGB p(clInvalidColor);
    EXPECT_EQ(p.red, 255);
    EXPECT_EQ(p.green, 255);
    EXPECT_EQ(p.blue, 255);
    EXPECT_EQ(p.reserved, 255);
    // The high byte does not count towards the gray: 3 * 255 / 3 is 255.
    EXPECT_EQ(GrayValue(p), 255);
}

TEST(PixelRGB, FromComponentsTurnsBackIntoAPlainColour) {
    EXPECT_EQ(PixelRGB(10, 20, 30).ToColor(), TColor(0x001E140A));
    EXPECT_EQ(PixelRGB(10, 20, 30).reserved, 0);
}

TEST(GrayValue, DropsTheFraction) {
    struct Case {
        int r, g, b, gray;
    };
    // The sum is divided by three and cut, not rounded: 764 / 3 is 254.67 and gives 254.
    const Case cases[] = {{255, 255, 254, 254}, {0, 0, 2, 0},         {10, 20, 31, 20}, {1, 1, 0, 0},
                          {0, 0, 255, 85},      {255, 255, 255, 255}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        EXPECT_EQ(GrayValue(c.r, c.g, c.b), c.gray);
        EXPECT_EQ(GrayValue(RGBColor(std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b))), c.gray);
    }
}
