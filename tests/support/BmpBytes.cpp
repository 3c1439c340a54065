/*
 * Puts BMP data together from the fields as they stand, without checking one against another, so a
 * contradictory header comes out as asked. Build sets the file header in front of what Dib
 * returns. PackRows is separate: a caller uses it beforehand to fill the pixels.
 */
#include "support/BmpBytes.h"

#include <cstddef>

#include "support/LittleEndian.h"

namespace {
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
}  // namespace

std::vector<std::uint8_t> BmpBytes::Dib() const {
    ByteWriter b;
    b.U32(kInfoHeaderSize);             // header size
    b.I32(width).I32(height);           // sides in pixels
    b.U16(planes).U16(bitCount);        // planes (1), bits per pixel
    b.U32(compression).U32(imageSize);  // compression, bytes of pixel data
    b.I32(xPels).I32(yPels);            // resolution
    b.U32(colorsUsed).U32(0);           // colours used, colours important
    for (std::uint32_t m : masks) b.U32(m);
    for (std::uint32_t c : table) b.U32(c);  // blue, green, red, 0
    b.Raw(gap).Raw(pixels);
    return b.Get();
}

std::vector<std::uint8_t> BmpBytes::Build() const {
    const std::vector<std::uint8_t> dib = Dib();
    const std::size_t total = kFileHeaderSize + dib.size();
    // The pixels end the DIB, so counting back from the end allows for masks, table and gap of any
    // length: 14 + 40 + 16 = 70 bytes in all, less 16 of pixels, gives 54. A given offset changes
    // this field only; the pixels stay put.
    const std::size_t pixelsAt = offset >= 0 ? std::size_t(offset) : total - pixels.size();
    ByteWriter b;
    b.U8('B').U8('M');                                                    // signature
    b.U32(std::uint32_t(fileSize >= 0 ? std::size_t(fileSize) : total));  // file size
    b.U16(0).U16(0);                                                      // reserved
    b.U32(std::uint32_t(pixelsAt));                                       // where the pixels start
    b.Raw(dib);
    return b.Get();
}

std::vector<std::uint8_t> PackRows(int width, int height, int bitCount, const std::vector<std::uint32_t>& values) {
    // Rounds up to whole 32-bit words: 3 pixels at 24 bits make 72 bits, (72 + 31) / 32 = 3 words,
    // 12 bytes.
    const std::size_t stride = (std::size_t(width) * std::size_t(bitCount) + 31) / 32 * 4;
    std::vector<std::uint8_t> out;
    out.reserve(stride * std::size_t(height));
    for (int y = height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(stride, 0);
        for (int x = 0; x < width; ++x) {
            // Too few values throw std::out_of_range here.
            const std::uint32_t p = values.at(std::size_t(y) * std::size_t(width) + std::size_t(x));
            const std::size_t bit = std::size_t(x) * std::size_t(bitCount);
            if (bitCount <= 8) {
                // At 4 bits, x = 1 shifts by 8 - 4 - 4 = 0, into the low half. The value is not
                // masked, so one too wide for its bits would spill into the pixel on its left.
                row[bit / 8] |= std::uint8_t(p << (8 - bitCount - int(bit % 8)));
            } else {
                for (int k = 0; k < bitCount / 8; ++k) row[bit / 8 + std::size_t(k)] = std::uint8_t(p >> (8 * k));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}
