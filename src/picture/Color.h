#pragma once

#include <cstddef>
#include <cstdint>

// A colour as 0x00BBGGRR: red in the lowest byte. The highest byte is 0 for
// every plain colour; all ones marks the invalid colour.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clAqua = 0x00FFFF00;
inline constexpr TColor clSkyBlue = 0x00F0CAA6;
// The window's face and text colours. On this desktop they are fixed values
// rather than system colour indices, so that every use agrees.
inline constexpr TColor clBtnFace = 0x00F0F0F0;
inline constexpr TColor clWindowText = 0x00000000;

// What a pixel read outside a bitmap returns.
inline constexpr TColor clInvalidColor = 0xFFFFFFFF;

constexpr TColor RGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr std::uint8_t RedOf(TColor c) { return std::uint8_t(c); }
constexpr std::uint8_t GreenOf(TColor c) { return std::uint8_t(c >> 8); }
constexpr std::uint8_t BlueOf(TColor c) { return std::uint8_t(c >> 16); }

// A pixel for the screen, 0xAARRGGBB, opaque: what every decoder and the
// bitmap's painting hand to the window.
constexpr std::uint32_t OpaqueArgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}
constexpr std::uint32_t OpaqueArgb(TColor c) { return OpaqueArgb(RedOf(c), GreenOf(c), BlueOf(c)); }

// The four bytes of a TColor, lowest first. Made from a TColor the bytes are
// taken as they are (so the invalid colour gives reserved 255); made from
// three components reserved is 0.
struct PixelRGB {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t reserved = 0;

    constexpr PixelRGB() = default;
    constexpr explicit PixelRGB(TColor c)
        : red(std::uint8_t(c)),
          green(std::uint8_t(c >> 8)),
          blue(std::uint8_t(c >> 16)),
          reserved(std::uint8_t(c >> 24)) {}
    constexpr PixelRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) : red(r), green(g), blue(b) {}

    constexpr TColor ToColor() const {
        return TColor(red) | (TColor(green) << 8) | (TColor(blue) << 16) | (TColor(reserved) << 24);
    }
};

static_assert(sizeof(PixelRGB) == sizeof(TColor), "PixelRGB must be exactly the four bytes of a TColor");
static_assert(offsetof(PixelRGB, red) == 0 && offsetof(PixelRGB, green) == 1 && offsetof(PixelRGB, blue) == 2 &&
                  offsetof(PixelRGB, reserved) == 3,
              "PixelRGB holds the bytes of a TColor lowest first");

// The one rule that turns a colour into a gray level: the mean of the three
// components with the fraction dropped.
constexpr int GrayValue(int red, int green, int blue) { return (red + green + blue) / 3; }
constexpr int GrayValue(const PixelRGB& p) { return GrayValue(p.red, p.green, p.blue); }
constexpr int GrayValue(TColor c) { return GrayValue(PixelRGB(c)); }

// The colour written for gray level g: g in each component, reserved 0.
constexpr TColor GrayColor(int g) { return PixelRGB(std::uint8_t(g), std::uint8_t(g), std::uint8_t(g)).ToColor(); }
