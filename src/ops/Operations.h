#pragma once

// The pixel operations of the image menu, over the picture model (picture/)
// and usable without the window. Beside the formats, not above or below
// them: neither includes the other. The form (form/Unit1) calls them.
//
// The units of ops/, from the commands down:
// - Operations (here): the commands, over a PixelSurface (PixelSurface.h:
//   the picture's bitmap, or the image view's canvas). Where a bitmap stands
//   behind the surface they work it whole; otherwise, and as the definition
//   every faster path must match byte for byte, pixel by pixel.
// - GrayBitmap, HighPassBitmap: one command over a whole bitmap, row by
//   row; BitmapLayout.h says which layouts the byte kernels read directly.
// - LevelRows: the high-pass filter's view of any bitmap: rows of levels
//   (red components) in, gray results out, and the level each result reads
//   back as once the bitmap has stored it (a colour table keeps the nearest
//   entry, 16 bits drop low bits).
// - RowKernels: the row loops over raw bytes (gray rows, byte lookups,
//   picking and spreading levels), written once over Google Highway and
//   compiled for every instruction set; KernelTargets lets tests and
//   benchmarks pick the set.
// - HighPassKernel: the filter's work on a band of rows as a wavefront, a
//   row per 16-bit vector lane. Each vector of lanes is a chain (Chain) of
//   steps that needs only its own last three steps, and a band runs several
//   chains side by side so that no step waits for the one before.
// - ByteTable-inl.h: a table of 256 bytes looked up a vector of indices at
//   a time (ByteTable), and PairTable, one lookup for two vectors of
//   indices held in 16-bit lanes; both kernels read a result back through
//   it as the bitmap stores it.

#include <cstdint>
#include <string>

#include "ops/PixelSurface.h"

// Replaces every pixel by its gray colour, row by row from the top, each
// pixel written before the next is read. A surface of width or height 0 is
// not touched at all.
void ConvertToGray(PixelSurface& surface);

// A 3 x 3 high-pass filter on the red level: 9 x centre minus the eight
// neighbours, clamped to 0..255 and written as a gray colour. It works in
// place in raster order, so the neighbours above and to the left are read
// back as they were already written (as the bitmap stored them); the border
// of one pixel is left alone. Surfaces under 3 x 3 are not touched.
void HighPassFilter(PixelSurface& surface);

// The same two operations one pixel at a time through the surface, without
// any bulk path: the definition the fast paths must match.
void ConvertToGrayPerPixel(PixelSurface& surface);
void HighPassFilterPerPixel(PixelSurface& surface);

// Milliseconds between two readings of a 32-bit tick counter that wraps.
constexpr std::uint32_t ElapsedMs(std::uint32_t t0, std::uint32_t t1) { return t1 - t0; }

// "M:SS": whole minutes (no upper bound), then seconds with two digits.
std::string ElapsedText(std::uint32_t ms);

// The clear command: a new white bitmap of the view's size drawn at (0, 0)
// over the picture through the image canvas. A new bitmap takes no memory
// until written, so this costs no second copy of a large picture.
void ClearImage(ImageView& view);
