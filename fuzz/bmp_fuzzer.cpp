// Reads any bytes as a BMP file with the real limits (up to 180 million
// pixels); whatever reads is drawn as its first screen, must write, and what
// was written must read back as the same picture.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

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
    // The first screen of the picture, as the window paints it.
    const int shownWidth = std::min(bitmap.Width(), 1920), shownHeight = std::min(bitmap.Height(), 1080);
    std::vector<std::uint32_t> screen(std::size_t(shownWidth) * std::size_t(shownHeight));
    if (!screen.empty()) bitmap.Paint(TRect{0, 0, shownWidth, shownHeight}, ArgbTarget{screen.data(), shownWidth});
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
