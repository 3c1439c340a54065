#pragma once

#include "picture/Bitmap.h"

// The two pixel operations over a whole bitmap at once, row by row, giving
// byte for byte what reading and writing one pixel at a time in raster order
// gives. They never copy the picture: the high-pass filter keeps row
// buffers of one or a few bytes per pixel for up to 131 rows (about 1 MB
// for a picture 8000 pixels wide), the gray conversion small tables. Neither
// announces the change: the caller does.

// Every pixel becomes the gray colour of its gray value.
void GrayWholeBitmap(TBitmap& bitmap);

// The in-place 3 x 3 high-pass filter on the red level; the bitmap is at
// least 3 x 3. Returns false, having changed nothing, when its row buffers
// cannot be had (a picture of enormous width): the caller then goes pixel
// by pixel, which needs none.
bool HighPassWholeBitmap(TBitmap& bitmap);
