#pragma once

// The file formats, one folder each (bmp/, jpeg/, ico/, metafile/), over the
// picture model (picture/) and the byte layer (io/). A format knows the model;
// the model knows no file layout and reaches the formats only through the
// table of formats (picture/PictureFormats.h), written in Formats.cpp.
//
// Registration is explicit, called once at start by the program and by every
// test, fuzz and benchmark entry: formats kept in static libraries that
// registered themselves from static objects would be dropped by the linker
// whenever nothing else referred to them.

// Hands the model the table of formats. Calling it again does nothing new.
void RegisterPictureFormats();
