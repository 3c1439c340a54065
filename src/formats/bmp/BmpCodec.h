#pragma once

// The BMP file format: reading and writing TBitmap. A format folder over the
// picture model (picture/), the shared DIB decoder (formats/dib/) and the
// byte layer (io/); the model reaches it only through its row of the table
// of formats (formats/Formats.cpp).

#include <cstdint>
#include <span>
#include <string>

#include "picture/Bitmap.h"

// The Windows BMP file format: a 14-byte file header and a DIB.
inline constexpr std::size_t kBmpFileHeaderSize = 14;

// Reads a Windows BMP file into `out` (a bitmap no picture holds yet).
// A file of 0 bytes gives an empty bitmap. A run-length-compressed file is
// kept with the bitmap, to be saved back unchanged, unless keeping it would
// cost more memory than the picture (see the reader). Fails with EReadError
// ("Stream read error") when the file ends before a part the bitmap needs,
// or EInvalidGraphic ("Bitmap image is not valid") when no bitmap can be
// made from it.
void ReadBmp(std::span<const std::uint8_t> file, TBitmap& out);

// The same for the named file, which is read in pieces rather than whole:
// the rows of an uncompressed one straight into the bitmap, of a run-length
// one the bytes it keeps or else only its compressed data. Fails as ReadBmp
// does, and with EFOpenError ("Cannot open file <name>") when it cannot be
// opened.
void ReadBmpFile(const std::string& name, TBitmap& out);

// Writes `bitmap` as BMP data with its own depth, table, masks, row order and
// header kind. An empty bitmap writes nothing.
void WriteBmp(const TBitmap& bitmap, ByteSink& sink);
