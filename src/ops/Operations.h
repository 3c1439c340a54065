#pragma once

// The pixel operations of the image menu, over the picture model (picture/)
// and usable without the window. Beside the formats, not above or below
// them: neither includes the other. The form (form/Unit1) calls them.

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
