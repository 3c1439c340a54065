#pragma once

// The file formats, one folder each (bmp/, jpeg/, ico/, metafile/), over the
// picture model (picture/) and the byte layer (io/). A format knows the model;
// the model knows no file layout and reaches the formats only through what
// they register here.
//
// Registration is explicit, called once at start by the program and by every
// test, fuzz and benchmark entry: formats kept in static libraries that
// registered themselves from static objects would be dropped by the linker
// whenever nothing else referred to them, and the dialogs need the formats in
// one fixed order.

// Registers every format with the picture model. Calling it again does
// nothing.
void RegisterPictureFormats();
