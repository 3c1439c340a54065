/*
 * Runs the image commands over a surface: gray conversion and the high-pass filter try the whole
 * bitmap behind it first and otherwise go pixel by pixel. The bulk paths do not pass through
 * SetPixel, so the changed area is reported here, once, after the work.
 */
#include "ops/Operations.h"

#include <algorithm>
#include <cstdio>

#include "ops/GrayBitmap.h"
#include "ops/HighPassBitmap.h"
#include "picture/Canvas.h"

namespace {

// Where an operation may work whole rows: the bitmap behind the surface when
// it has the surface's size. Asked only once a pixel is about to be touched,
// as the surface requires.
TBitmap* WholeBitmapOf(PixelSurface& s) {
    TBitmap* b = s.DirectBitmap();
    return b && b->Width() == s.Width() && b->Height() == s.Height() ? b : nullptr;
}

}  // namespace

void ConvertToGrayPerPixel(PixelSurface& s) {
    const int w = s.Width(), h = s.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Write(x, y, GrayColor(GrayValue(s.Read(x, y))));
}

void ConvertToGray(PixelSurface& s) {
    if (s.Width() <= 0 || s.Height() <= 0) return;
    TBitmap* b = WholeBitmapOf(s);
    if (!b) {
        ConvertToGrayPerPixel(s);
        return;
    }
    GrayWholeBitmap(*b);
    b->NotifyPixelsChanged(TRect{0, 0, b->Width(), b->Height()});
}

void HighPassFilterPerPixel(PixelSurface& s) {
    const int w = s.Width(), h = s.Height();
    if (w < 3 || h < 3) return;
    for (int y = 1; y <= h - 2; ++y) {
        for (int x = 1; x <= w - 2; ++x) {
            int v = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int level = RedOf(s.Read(x + dx, y + dy));
                    // On a flat area of level 100 the sum is 900 - 800 = 100, so only differences
                    // between neighbours are amplified.
                    v += (dx == 0 && dy == 0) ? 9 * level : -level;
                }
            s.Write(x, y, GrayColor(std::clamp(v, 0, 255)));
        }
    }
}

void HighPassFilter(PixelSurface& s) {
    const int w = s.Width(), h = s.Height();
    if (w < 3 || h < 3) return;
    TBitmap* b = WholeBitmapOf(s);
    // The per-pixel run starts from the same picture, so a false result must mean that no pixel
    // was changed.
    if (!b || !HighPassWholeBitmap(*b)) {
        HighPassFilterPerPixel(s);
        return;
    }
    b->NotifyPixelsChanged(TRect{1, 1, w - 1, h - 1});
}

std::string ElapsedText(std::uint32_t ms) {
    char text[16];
    // 125000 ms gives 2 minutes and 125 % 60 = 5 seconds, "2:05". The largest count gives
    // "71582:47", well within the buffer.
    std::snprintf(text, sizeof text, "%u:%02u", unsigned(ms / 60000), unsigned(ms / 1000 % 60));
    return text;
}

void ClearImage(ImageView& view) {
    TBitmap blank;
    blank.SetWidth(view.Width());
    blank.SetHeight(view.Height());
    view.Canvas()->Draw(0, 0, blank);
}
