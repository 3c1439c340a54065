#pragma once

// The work of the in-place 3 x 3 high-pass filter on one band of rows of
// levels (red components), compiled once per instruction set (Highway).
//
// Pixel (x, y) needs its left neighbour and the three pixels above already
// filtered, so a row can run two pixels behind the row above. The kernel
// keeps a band of rows in flight as such a wavefront, one row per 16-bit
// vector lane, so that every step works a whole vector of pixels with no
// chain from one pixel to the next inside it.

#include <cstdint>

// The most rows a band has at any instruction set.
constexpr int kMaxBandRows = 64;

// How the band loop must lay out its rows for the kernel of the instruction
// set in use: how many rows a band has, and how many columns before and
// after columns 0 .. width - 1 of every row buffer the kernel may read or
// write (what it reads there is not used, but must be defined).
struct BandShape {
    int rows;
    int margin;
};
BandShape HighPassBandShape();

struct HighPassBand {
    // Rows 0 .. shape.rows of levels: the band's rows and the row below the
    // band, as the picture has them. Entries past `rows` + 1 may all name a
    // spare row.
    const std::uint8_t* const* levels;
    // The levels of the row above the band as they read now.
    const std::uint8_t* above;
    // shape.rows rows: each gets the results (0..255) at columns
    // 1 .. width - 2. Row r may be levels[r] for r < `rows`: the kernel is
    // done with a level (as a centre, a right neighbour or a neighbour
    // below) before it writes a result in its place, and a border column
    // gets its level again if anything. Entries past `rows` may all name a
    // spare row, never a row of levels.
    std::uint8_t* const* out;
    // shape.rows rows of the kernel's own, for the levels that results read
    // back as; the same rows as `out` when `storedLevels` is null.
    std::uint8_t* const* readBack;
    // The level each result reads back as once written, or null when every
    // result reads back as itself.
    const std::uint8_t* storedLevels;
    BandShape shape;  // what HighPassBandShape() gave for the rows above
    int rows;         // 1 .. shape.rows
    int width;        // at least 3
};

void FilterHighPassBand(const HighPassBand& band);
