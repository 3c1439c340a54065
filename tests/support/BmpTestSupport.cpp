/*
 * Passes BMP data through the codec in memory and compares decoded pixels with a reference
 * picture.
 */
#include "support/BmpTestSupport.h"

#include <cstdio>

namespace bmptest {

std::string DataPath(const std::string& relative) { return TestDataPath("bmp/" + relative); }

std::unique_ptr<TBitmap> Read(const std::vector<std::uint8_t>& bytes) {
    auto b = std::make_unique<TBitmap>();
    ReadBmp(bytes, *b);
    return b;
}

std::vector<std::uint8_t> Write(const TBitmap& b) {
    MemorySink sink;
    WriteBmp(b, sink);
    return sink.bytes;
}

int CountDifferences(const TBitmap& b, const RgbaImage& ref, int tolerance, std::string* first) {
    int wrong = 0;
    // The reference's sides set the range, so a bitmap of another size is not reported as such.
    for (int y = 0; y < ref.height; ++y) {
        for (int x = 0; x < ref.width; ++x) {
            const std::uint8_t* r = ref.At(x, y);
            if (r[3] == 0) continue;
            const TColor c = b.GetPixel(x, y);
            const int d[3] = {RedOf(c) - r[0], GreenOf(c) - r[1], BlueOf(c) - r[2]};
            bool bad = false;
            // The tolerance is inclusive: at 2, a difference of -2 passes and 3 does not.
            for (int v : d) bad |= v > tolerance || v < -tolerance;
            // The increment must come before the test of `first`, or nothing would be counted when
            // that is null.
            if (bad && wrong++ == 0 && first) {
                char text[160];
                std::snprintf(text, sizeof text, "first difference at (%d,%d): got %d,%d,%d want %d,%d,%d", x, y,
                              RedOf(c), GreenOf(c), BlueOf(c), r[0], r[1], r[2]);
                *first = text;
            }
        }
    }
    return wrong;
}

}  // namespace bmptest
