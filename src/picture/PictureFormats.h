#pragma once

// The one table of picture file formats, a row for each extension. The
// model names no format: the table is written in formats/Formats.cpp and
// handed over at start (RegisterPictureFormats); TPicture::LoadFromFile picks
// a file's row by its extension, and the bitmap reads and writes through the
// row that holds its file layout.

#include <memory>
#include <span>
#include <string>

#include "picture/Graphic.h"

class TBitmap;

struct PictureFormat {
    const char* extension;  // lower case, without the dot
    // An empty graphic of the kind that reads this format; its LoadFromFile
    // reads the file.
    std::unique_ptr<TGraphic> (*make)();
    // Set only in the row of the bitmap's own format: how a bitmap reads such
    // a file (into a bitmap no picture holds yet), and how every bitmap is
    // saved, whatever it was read from.
    void (*readBitmap)(const std::string& name, TBitmap& out) = nullptr;
    void (*writeBitmap)(const TBitmap& bitmap, ByteSink& sink) = nullptr;
};

// Makes `table` the table of formats; it must stay for the program's life.
void SetPictureFormats(std::span<const PictureFormat> table);

// The row of an extension in any letter case; null when there is none.
const PictureFormat* FormatOfExtension(const std::string& extension);

// The row that reads and writes bitmaps. Throws EInvalidOperation when no
// format registered one.
const PictureFormat& BitmapFileFormat();

// The extension of a file's own name: what follows its last dot, in the
// name's own letter case; empty when the name has no dot. A dot in a folder
// name does not count.
std::string ExtensionOf(const std::string& fileName);
