#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "picture/Bitmap.h"

// Reads a Windows BMP file into `out` (a bitmap no picture holds yet).
// A file of 0 bytes gives an empty bitmap. Fails with EReadError ("Stream
// read error") or EInvalidGraphic ("Bitmap image is not valid").
void ReadBmp(std::span<const std::uint8_t> file, TBitmap& out);

// The same for the named file, reading a large uncompressed one in place
// rather than whole. Fails as ReadBmp does, and with EFOpenError ("Cannot
// open file <name>") when it cannot be opened.
void ReadBmpFile(const std::string& name, TBitmap& out);

// Writes `bitmap` as BMP data with its own depth, table, masks, row order and
// header kind. An empty bitmap writes nothing.
void WriteBmp(const TBitmap& bitmap, ByteSink& sink);
