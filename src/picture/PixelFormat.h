#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/Color.h"

// How pixels are laid out in memory, and the one codec for the channels of
// masked 16- and 32-bit pixels. Bitmaps store pixels this way; the file
// formats (BMP files, icon images, bitmaps inside metafiles) decode into it.

// Which BMP header a bitmap is saved with: the 12-byte core header for a
// bitmap that came from such a file, the 40-byte information header otherwise.
enum class BmpHeaderKind { Core, Info };

struct ChannelMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
    bool operator==(const ChannelMasks&) const = default;
    // Red, green and blue whole in bytes 2, 1 and 0 of a 32-bit pixel, as
    // the 24-bit layout has them: their values are read without any masking
    // arithmetic. The alpha mask is not looked at.
    bool PlainRgb() const { return red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF; }
};

inline constexpr ChannelMasks kMasks555{0x7C00, 0x03E0, 0x001F, 0};
inline constexpr ChannelMasks kMasks565{0xF800, 0x07E0, 0x001F, 0};
inline constexpr ChannelMasks kMasks888{0x00FF0000, 0x0000FF00, 0x000000FF, 0};

// How a bitmap lays out its pixels: everything a BMP file fixes and a save
// must write back.
struct DibFormat {
    int bitCount = 24;  // 1, 2, 4, 8, 16, 24 or 32
    // For 8 bits or fewer, the colours the indices name (an index past the end
    // reads as black). For more bits, an optional table that is only carried
    // along and written back.
    std::vector<TColor> colorTable;
    // 16 and 32 bits: the channel masks in effect. `bitFields` says whether
    // they are written out as bit-field masks or are the implied defaults.
    ChannelMasks masks;
    bool bitFields = false;
    bool topDown = false;  // the file's rows run top first
    BmpHeaderKind header = BmpHeaderKind::Info;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t importantColors = 0;

    // The format new bitmaps take: 24 bits per pixel keeps every colour
    // exactly and every reader shows the saved files correctly.
    static DibFormat Display();
    // Fills in the implied masks for 16 and 32 bits when none were given.
    void SetDefaultMasks();
};

// Bytes in one row of a bitmap, padded to 4 bytes; 0 when it would overflow.
std::size_t DibStride(std::int64_t width, int bitCount);
// The same rule for a width and depth whose product a checked header has
// already bounded far below 2^64.
constexpr std::uint64_t DibRowBytes(std::uint64_t width, std::uint64_t bitCount) {
    return (width * bitCount + 31) / 32 * 4;
}

// One channel of a masked pixel. The channel is the lowest run of ones in
// its mask: a mask that is not one run (which no valid file has) gives the
// low run, so that every reader agrees on what such a pixel shows.
struct ChannelShift {
    std::uint32_t mask = 0;  // the run, in place
    int shift = 0;
    int bits = 0;
    static ChannelShift Of(std::uint32_t mask);
    std::uint8_t Expand(std::uint32_t raw) const;      // to 0..255, rounded
    std::uint32_t Compress(std::uint8_t value) const;  // from 0..255, rounded, in place
};
