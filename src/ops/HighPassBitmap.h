#pragma once

#include "picture/Bitmap.h"

// The in-place 3 x 3 high-pass filter on the red level over a whole bitmap
// of at least 3 x 3, a band of rows at a time, giving byte for byte what
// reading and writing one pixel at a time in raster order gives. It never
// copies the picture: it keeps a few row buffers of one byte per pixel
// (about 1 MB for a picture 8000 pixels wide). Returns false, having
// changed nothing, when those cannot be had (a picture of enormous width):
// the caller then goes pixel by pixel, which needs none. It does not
// announce the change: the caller does.
bool HighPassWholeBitmap(TBitmap& bitmap);
