#pragma once

#include "picture/Bitmap.h"

// 32-bit pixels with red, green and blue in bytes 2, 1, 0: the layout whose
// components the byte kernels pick out directly, like 24-bit pixels.
inline bool HasPlainRgb32(const TBitmap& b) {
    const ChannelMasks& m = b.Format().masks;
    return b.BitCount() == 32 && m.red == 0x00FF0000 && m.green == 0x0000FF00 && m.blue == 0x000000FF;
}
