#pragma once

// BMP bytes built by hand, for fixtures that vary one field at a time and
// for pictures whose file must not come from the program's own writer.

#include <cstdint>
#include <vector>

// A BMP file with the 40-byte information header, or the DIB alone as icons
// and metafiles embed it. Offsets and sizes are filled in unless given.
struct BmpBytes {
    std::int32_t width = 2;
    std::int32_t height = 2;  // negative: rows top first
    unsigned planes = 1;
    unsigned bitCount = 24;
    std::uint32_t compression = 0;  // BI_RGB
    std::uint32_t imageSize = 0;    // may be 0 for BI_RGB
    std::int32_t xPels = 0;         // pixels per metre
    std::int32_t yPels = 0;
    std::uint32_t colorsUsed = 0;      // 0: as many as the depth allows
    std::vector<std::uint32_t> masks;  // written right after the header
    std::vector<std::uint32_t> table;  // 0x00RRGGBB as in the file
    std::vector<std::uint8_t> gap;     // between the table and the pixels
    std::vector<std::uint8_t> pixels;  // as in the file (see PackRows)
    long long offset = -1;             // -1: right after the gap
    long long fileSize = -1;           // -1: the real size

    // File header, then the DIB.
    std::vector<std::uint8_t> Build() const;
    // Information header, masks, table, gap and pixels.
    std::vector<std::uint8_t> Dib() const;
};

// Rows of pixels as a BMP file holds them, bottom row first, each padded to
// 4 bytes, from one value per pixel given top row first: a table index up
// to 8 bits per pixel (the leftmost pixel in the highest bits), otherwise
// the pixel's bytes, lowest first (0x00RRGGBB at 24 bits).
std::vector<std::uint8_t> PackRows(int width, int height, int bitCount, const std::vector<std::uint32_t>& values);
