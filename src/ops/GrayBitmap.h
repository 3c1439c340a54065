#pragma once

#include "picture/Bitmap.h"

// The gray conversion over a whole bitmap at once, row by row, giving byte
// for byte what reading and writing one pixel at a time in raster order
// gives, row padding untouched. It never copies the picture, and does not
// announce the change: the caller does.
void GrayWholeBitmap(TBitmap& bitmap);
