#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture/Bitmap.h"

// The high-pass filter's view of a bitmap: rows of levels (red components)
// in, rows of results out, whatever the pixel layout.
class LevelRows {
public:
    explicit LevelRows(TBitmap& bitmap);

    int Width() const { return b_.Width(); }
    int Height() const { return b_.Height(); }

    // For every result v, the level a pixel reads back as once v is written
    // to it: v itself unless the bitmap cannot store gray v exactly (a
    // colour table stores the nearest entry, 16 bits drop low bits).
    const std::uint8_t* StoredLevels() const { return storedLevel_.data(); }
    bool StoresLevelsExactly() const { return exact_; }

    // The levels of row y, columns 0 .. Width() - 1, as the picture has them.
    void Read(int y, std::uint8_t* levels) const;

    // Writes gray v[x] to pixel (x, y) for x in 1 .. Width() - 2, as the
    // bitmap stores it. The border columns are not touched.
    void WriteInterior(int y, const std::uint8_t* v);

private:
    TBitmap& b_;
    int bits_;
    bool plainRgb_ = false;
    bool exact_ = true;
    ChannelShift red_;
    std::array<std::uint32_t, 256> stored_{};
    std::array<std::uint8_t, 256> storedByte_{};
    std::array<std::uint8_t, 256> storedLevel_{};
    std::array<std::uint8_t, 256> levelOfRaw_{};
    std::vector<std::uint8_t> levelOfRaw16_;
};
