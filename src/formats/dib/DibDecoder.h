#pragma once

// The device-independent bitmap that BMP files, icon images and metafile
// bitmaps all carry, decoded once for the three, each with its own rules.
// A format folder: over the picture model (picture/) and the byte layer
// (io/); the other formats use it, nothing in the model does.

#include <array>
#include <cstdint>
#include <span>

#include "io/ByteReader.h"
#include "picture/PixelFormat.h"

// The device-independent bitmap (DIB) structure, as Microsoft documents it
// (BITMAPCOREHEADER, BITMAPINFOHEADER, BITMAPV4HEADER, BITMAPV5HEADER), plus
// the OS/2 2.x header and the Windows CE additions: the one decoder of it for
// the three places a DIB comes from. A BMP file is a file header and a DIB;
// an icon image is a DIB whose height counts an AND mask as well; a metafile
// record carries a DIB with its rows. Each of the three has always accepted
// and refused its own set of DIBs, and keeps it: the differences are the
// fields of DibRules, one set per caller. All numbers are little-endian.
//
// Failures come back as values (DibFault); each caller words them: a BMP file
// with its two messages, an icon with its one, a metafile by drawing nothing.
//
// Layering: formats/dib sits beside the formats that contain a DIB (bmp, ico,
// metafile), which include it; it knows only the byte reader (io) and the
// pixel formats of the model (picture), and raises no error of its own.

namespace dib {

// biCompression.
enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,  // in an OS/2 2.x header: Huffman 1D, which is not read
    kJpeg = 4,       // JPEG and PNG inside a DIB are for printers only
    kPng = 5,
    kAlphaBitFields = 6,
};

// Header sizes.
inline constexpr std::uint32_t kCoreHeader = 12;      // BITMAPCOREHEADER (OS/2 1.x)
inline constexpr std::uint32_t kOs2ShortHeader = 16;  // BITMAPINFOHEADER2 cut after the bit count
inline constexpr std::uint32_t kInfoHeader = 40;      // BITMAPINFOHEADER
inline constexpr std::uint32_t kV2Header = 52;        // + red, green and blue masks
inline constexpr std::uint32_t kV3Header = 56;        // + alpha mask
inline constexpr std::uint32_t kOs2Header = 64;       // BITMAPINFOHEADER2
inline constexpr std::uint32_t kV4Header = 108;       // BITMAPV4HEADER
inline constexpr std::uint32_t kV5Header = 124;       // BITMAPV5HEADER

// Where channel masks lie, from the start of the header: inside a header of
// 52 bytes or more, or right after a 40-byte one.
inline constexpr std::uint64_t kMasksAt = 40;

enum class DibFault {
    None,
    CutShort,  // the bytes end inside something the structure needs
    Invalid,   // no bitmap can be made from it
};

// Bit counts as a set: bit n stands for n bits per pixel.
constexpr std::uint64_t Depths(std::initializer_list<int> counts) {
    std::uint64_t set = 0;
    for (int n : counts) set |= std::uint64_t(1) << n;
    return set;
}

// What one caller accepts.
struct DibRules {
    // Only the documented header sizes, with their OS/2 meanings (BMP files);
    // otherwise any header of 40 bytes or more, read as BITMAPINFOHEADER.
    bool documentedHeadersOnly = false;
    bool coreHeader = false;  // the 12-byte header
    // Icons: the height counts the colour image and its AND mask.
    bool heightCountsMask = false;
    bool planesMustBeOne = false;
    // Masks must be single runs of bits inside the pixel, none overlapping.
    bool checkMasks = false;
    bool topDownRows = false;              // a negative height (rows top first)
    std::uint64_t uncompressedDepths = 0;  // bit counts without compression
    std::uint64_t coreDepths = 0;          // bit counts under the 12-byte header
    bool runLength = false;                // RLE8 at 8 bits, RLE4 at 4, rows bottom first
    bool bitFields = false;                // masks at 16 and 32 bits
    std::int64_t maxSide = 0;
    std::int64_t maxPixels = 0;
};

// Neither side of a BMP file may reach 65,536 pixels; 180 million pixels is
// 540 MB in the 24-bit display format (720 MB for a 32-bit file): about the
// largest picture these machines can hold next to its file and still work
// on. It also keeps every size the writer puts into the format's 32-bit
// fields far below 4 GiB. A run-length-compressed file of a few bytes may
// still claim this many pixels, so the limit is what bounds the memory a
// hostile file can make us take.
inline constexpr std::int64_t kBmpMaxSide = 65535;
inline constexpr std::int64_t kBmpMaxPixels = 180'000'000;

inline constexpr DibRules kBmpFileRules{
    .documentedHeadersOnly = true,
    .coreHeader = true,
    .heightCountsMask = false,
    .planesMustBeOne = true,
    .checkMasks = true,
    .topDownRows = true,
    .uncompressedDepths = Depths({1, 2, 4, 8, 16, 24, 32}),
    .coreDepths = Depths({1, 4, 8, 24}),
    .runLength = true,
    .bitFields = true,
    .maxSide = kBmpMaxSide,
    .maxPixels = kBmpMaxPixels,
};

// Icon images are drawn only uncompressed, through a colour table or as
// plain 24- or 32-bit colour; `maxSide` is the icon's own limit.
constexpr DibRules IconImageRules(std::int64_t maxSide) {
    return DibRules{
        .heightCountsMask = true,
        .uncompressedDepths = Depths({1, 4, 8, 24, 32}),
        .maxSide = maxSide,
        .maxPixels = maxSide * maxSide,
    };
}

// Bitmaps in metafile records: 64 MiB decoded at most, since run-length
// compression lets a few bytes describe a large bitmap.
inline constexpr std::int64_t kMetafileMaxPixels = std::int64_t(1) << 24;
inline constexpr DibRules kMetafileBitmapRules{
    .coreHeader = true,
    .topDownRows = true,
    .uncompressedDepths = Depths({1, 4, 8, 16, 24, 32}),
    .coreDepths = Depths({1, 4, 8, 16, 24, 32}),
    .runLength = true,
    .bitFields = true,
    .maxSide = kMetafileMaxPixels,
    .maxPixels = kMetafileMaxPixels,
};

// What the header, and the masks that belong to it, say; checked by the
// caller's rules.
struct DibHeader {
    std::uint32_t size = 0;  // of the header as declared
    bool core = false;
    std::int64_t width = 0;
    std::int64_t height = 0;  // rows of the picture, positive
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t imageSize = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;
    // In effect for 16 and 32 bits: from the file with bit-field
    // compression, else the implied ones.
    ChannelMasks masks;
    bool bitFields = false;
    // Where the colour table begins, past the header and any masks after it.
    std::uint64_t tableAt = 0;
    std::uint64_t entrySize = 4;  // 3 after a core header

    bool RunLength() const { return compression == kRle8 || compression == kRle4; }
    // Entries the header declares: its count of used colours, or every
    // colour the depth can name when that count is 0 or absent.
    std::uint64_t DeclaredEntries() const;
    // Bytes in a row of pixels, padded to 4 bytes.
    std::uint64_t Stride() const { return DibRowBytes(std::uint64_t(width), std::uint64_t(bitCount)); }
};

// Reads and checks the header at the start of `in`, and the masks that
// follow a 40-byte one. Reads that do not fit leave `in` failed: the fault is
// then CutShort.
DibFault ReadDibHeader(ByteReader& in, const DibRules& rules, DibHeader& out);

// 256 colours as 0xAARRGGBB (opaque): the table's entries, black past them.
using Palette = std::array<std::uint32_t, 256>;
// Entries of 3 (core) or 4 bytes: blue, green, red.
Palette PaletteOf(std::span<const std::uint8_t> table, std::uint64_t entries, std::uint64_t entrySize);
// Metafile bitmaps made for the palette of the device (DIB_PAL_COLORS) hold
// 16-bit palette indices instead; without that palette, the index is shown
// as a gray level.
Palette GrayPaletteOfIndices(std::span<const std::uint8_t> table, std::uint64_t entries);

// Turns one row of uncompressed pixels into 0xAARRGGBB: through the palette
// at 8 bits or fewer, through the masks at 16 and 32 bits (alpha from the
// alpha mask, opaque without one), blue, green, red at 24 bits.
class RowDecoder {
public:
    RowDecoder(const DibHeader& header, const Palette& palette);
    void Decode(const std::uint8_t* row, std::uint32_t* out) const;

private:
    const Palette& palette_;
    std::int64_t width_;
    int bitCount_;
    ChannelShift red_, green_, blue_, alpha_;
    bool plain888_;
};

// Run-length-compressed pixels (BI_RLE8, BI_RLE4). Rows run bottom first.
// Codes: a run (count > 0, value); 0 0 end of line; 0 1 end of bitmap;
// 0 2 dx dy move right and up; 0 n (n >= 3) n literal pixels, padded to an
// even number of bytes. Pixels no code sets stay as they were. Data that
// simply stops before the end code leaves what was drawn.
struct RunLengthTarget {
    std::uint8_t* bottomRow = nullptr;  // the row the codes begin with
    std::ptrdiff_t rowStep = 0;         // bytes from a row to the one above it
    int bytesPerPixel = 3;              // 3: blue, green, red; 4: a 32-bit value
    std::int64_t width = 0;
    std::int64_t height = 0;
    const Palette* palette = nullptr;  // the pixel value of each index
};
enum class RunLengthCodes {
    // A code that draws outside the picture, moves past it, or is cut off by
    // the end of the data makes the bitmap invalid (BMP files).
    Strict,
    // Pixels outside the picture are dropped; a code cut off ends the
    // bitmap (metafiles).
    Clipped,
};
DibFault DecodeRunLength(std::span<const std::uint8_t> codes, bool fourBits, RunLengthCodes mode,
                         const RunLengthTarget& target);

}  // namespace dib
