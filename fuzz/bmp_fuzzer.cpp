// Reads any bytes as a BMP file; whatever reads must write, and what was
// written must read back as the same picture.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "picture/Bitmap.h"
#include "formats/bmp/BmpCodec.h"
#include "picture/Exceptions.h"
#include "picture/PictureFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TBitmap bitmap;
    try {
        ReadBmp(std::span<const std::uint8_t>(data, size), bitmap);
    } catch (const Exception&) {
        return 0;  // refused with one of the reader's messages
    }
    MemorySink sink;
    WriteBmp(bitmap, sink);
    TBitmap back;
    ReadBmp(sink.bytes, back);  // an exception here is a finding
    if (back.Width() != bitmap.Width() || back.Height() != bitmap.Height() || back.BitCount() != bitmap.BitCount())
        std::abort();
    // Pixel by pixel only where that stays quick.
    if (std::int64_t(bitmap.Width()) * bitmap.Height() <= (1 << 20)) {
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                if (back.GetPixel(x, y) != bitmap.GetPixel(x, y)) std::abort();
    }
    return 0;
}
