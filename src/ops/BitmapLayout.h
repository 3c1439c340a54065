#pragma once

#include "picture/Bitmap.h"

// 32-bit pixels with red, green and blue in bytes 2, 1, 0: the layout whose
// components the byte kernels pick out directly, like 24-bit pixels.
inline bool HasPlainRgb32(const TBitmap& b) { return b.BitCount() == 32 && b.Format().masks.PlainRgb(); }
