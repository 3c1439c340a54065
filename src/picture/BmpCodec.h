#pragma once

#include <cstdint>
#include <span>

#include "picture/Bitmap.h"

// Reads a Windows BMP file into `out` (a bitmap no picture holds yet).
// A file of 0 bytes gives an empty bitmap. Fails with EReadError ("Stream
// read error") or EInvalidGraphic ("Bitmap image is not valid").
void ReadBmp(std::span<const std::uint8_t> file, TBitmap& out);

// Writes `bitmap` as BMP data with its own depth, table, masks, row order and
// header kind. An empty bitmap writes nothing.
void WriteBmp(const TBitmap& bitmap, ByteSink& sink);
