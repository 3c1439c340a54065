// Hand-built icon files: how each kind of image is drawn, which image an icon
// shows, and the files that must be refused.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/IconTestSupport.h"
#include "picture/Exceptions.h"
#include "support/BmpBytes.h"
#include "support/CaseName.h"
#include "support/LittleEndian.h"
#include "support/Png.h"
#include "support/Refusal.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One DIB image of an icon. Pixels are given top row first: colour-table
// indices up to 8 bits per pixel, 0xAARRGGBB above (alpha only for 32 bits).
struct Dib {
    int width = 2;
    int height = 2;
    int bitCount = 24;
    std::vector<std::uint32_t> table;  // 0x00RRGGBB
    std::vector<std::uint32_t> pixels;
    std::vector<bool> mask;  // the AND mask, top row first; empty: all 0

    Bytes Build() const {
        BmpBytes dib;
        dib.width = width;
        dib.height = 2 * height;  // the colour image and the mask together
        dib.bitCount = unsigned(bitCount);
        dib.colorsUsed = std::uint32_t(table.size());
        dib.table = table;
        dib.pixels = PackRows(width, height, bitCount, pixels);
        std::vector<std::uint32_t> maskBits(std::size_t(width) * std::size_t(height), 0);
        for (std::size_t i = 0; i < mask.size(); ++i) maskBits.at(i) = mask[i];
        const Bytes maskRows = PackRows(width, height, 1, maskBits);
        dib.pixels.insert(dib.pixels.end(), maskRows.begin(), maskRows.end());
        return dib.Dib();
    }
};

constexpr std::size_t kDirEntry0 = 6;  // where the first directory entry starts
constexpr std::size_t ImageStart(std::size_t count) { return 6 + 16 * count; }

// An icon file holding the given images in this order. The directory's
// width, height and bit count are set to nonsense on purpose: the images'
// own headers are what count.
Bytes Ico(const std::vector<Bytes>& images) {
    Bytes b;
    Append16(b, 0);  // reserved
    Append16(b, 1);  // type: icon
    Append16(b, std::uint32_t(images.size()));
    std::size_t offset = ImageStart(images.size());
    for (const Bytes& image : images) {
        b.push_back(7);   // width hint
        b.push_back(9);   // height hint
        b.push_back(0);   // colours
        b.push_back(0);   // reserved
        Append16(b, 1);   // planes
        Append16(b, 99);  // bit count hint
        Append32(b, std::uint32_t(image.size()));
        Append32(b, std::uint32_t(offset));
        offset += image.size();
    }
    for (const Bytes& image : images) b.insert(b.end(), image.begin(), image.end());
    return b;
}

// A small 24-bit icon whose pixels are all there: the base of the refusals.
Dib Plain24() {
    Dib d;
    d.pixels = {0x112233, 0x445566, 0x778899, 0xAABBCC};
    return d;
}

std::vector<std::uint32_t> Shown(const Bytes& file) {
    TIcon icon;
    icontest::Load(icon, file);
    return icontest::Render(icon);
}

void ExpectRefused(const Bytes& file, std::source_location where = std::source_location::current()) {
    TIcon icon;
    ExpectRefusal<EInvalidGraphic>([&] { icontest::Load(icon, file); }, "Icon image is not valid", where);
}

// A PNG chunk: length, type, data, CRC of type and data.
void AppendChunk(Bytes& png, const char* type, const std::uint8_t* data, std::size_t size) {
    for (int k = 0; k < 4; ++k) png.push_back(std::uint8_t(size >> (24 - 8 * k)));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    if (size > 0) png.insert(png.end(), data, data + size);
    const auto crc = std::uint32_t(crc32(0, png.data() + typeAt, uInt(size + 4)));
    for (int k = 0; k < 4; ++k) png.push_back(std::uint8_t(crc >> (24 - 8 * k)));
}
void AppendChunk(Bytes& png, const char* type, const Bytes& data) { AppendChunk(png, type, data.data(), data.size()); }

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

Bytes Deflated(const Bytes& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    Bytes packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
    packed.resize(size);
    return packed;
}

// --- Drawing each kind of image --------------------------------------------

TEST(IconDib, OneBitUsesItsTableAndTheMaskMakesHoles) {
    Dib d;
    d.width = 3;
    d.bitCount = 1;
    d.table = {0x0000FF, 0xFF0000};  // blue, red
    d.pixels = {1, 0, 1,             //
                0, 0, 1};
    d.mask = {false, true,  false,  //
              false, false, true};
    EXPECT_EQ(Shown(Ico({d.Build()})), (std::vector<std::uint32_t>{0xFFFF0000, 0, 0xFFFF0000,  //
                                                                   0xFF0000FF, 0xFF0000FF, 0}));
}

TEST(IconDib, FourAndEightBitsReadIndicesHighNibbleFirst) {
    Dib four;
    four.width = 3;
    four.height = 1;
    four.bitCount = 4;
    four.table.assign(16, 0);
    four.table[1] = 0x010101;
    four.table[14] = 0x0E0E0E;
    four.table[15] = 0x0F0F0F;
    four.pixels = {14, 1, 15};
    EXPECT_EQ(Shown(Ico({four.Build()})), (std::vector<std::uint32_t>{0xFF0E0E0E, 0xFF010101, 0xFF0F0F0F}));

    // A short table: an index past it shows black.
    Dib eight;
    eight.width = 2;
    eight.height = 1;
    eight.bitCount = 8;
    eight.table = {0x123456, 0xABCDEF};
    eight.pixels = {1, 200};
    EXPECT_EQ(Shown(Ico({eight.Build()})), (std::vector<std::uint32_t>{0xFFABCDEF, 0xFF000000}));
}

TEST(IconDib, TwentyFourBitRowsArePaddedAndBottomFirst) {
    Dib d;
    d.width = 3;  // 9 bytes a row, padded to 12
    d.height = 2;
    d.pixels = {0x010203, 0x040506, 0x070809,  //
                0x0A0B0C, 0x0D0E0F, 0x101112};
    d.mask = {false, false, false, true, false, false};
    EXPECT_EQ(Shown(Ico({d.Build()})), (std::vector<std::uint32_t>{0xFF010203, 0xFF040506, 0xFF070809,  //
                                                                   0, 0xFF0D0E0F, 0xFF101112}));
}

TEST(IconDib, ThirtyTwoBitsUseAlphaAndIgnoreTheMask) {
    Dib d;
    d.bitCount = 32;
    d.pixels = {0xFF102030, 0x80FF8000, 0x00FFFFFF, 0xFF000000};
    d.mask = {true, false, false, true};  // disagrees with the alpha channel
    // Premultiplied: 0x80 * 0xFF / 0xFF = 0x80, 0x80 * 0x80 / 0xFF rounds to 0x40.
    EXPECT_EQ(Shown(Ico({d.Build()})), (std::vector<std::uint32_t>{0xFF102030, 0x80804000, 0, 0xFF000000}));
}

TEST(IconDib, ThirtyTwoBitsWithoutAnyAlphaUseTheMask) {
    Dib d;
    d.bitCount = 32;
    d.pixels = {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0};
    d.mask = {false, true, true, false};
    EXPECT_EQ(Shown(Ico({d.Build()})), (std::vector<std::uint32_t>{0xFF102030, 0, 0, 0xFFA0B0C0}));
}

TEST(IconDib, ThirtyTwoBitsNeedNoMask) {
    Dib d;
    d.bitCount = 32;
    d.pixels = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    Bytes image = d.Build();
    image.resize(image.size() - 1);  // the mask cut short
    EXPECT_EQ(Shown(Ico({image})), (std::vector<std::uint32_t>{0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}));
}

TEST(IconDib, ALongerHeaderMovesTheTableAndPixels) {
    Dib d;
    d.width = 1;
    d.height = 1;
    d.bitCount = 8;
    d.table = {0x00FF00};
    d.pixels = {0};
    Bytes image = d.Build();
    Put32(image, 0, 108);  // a BITMAPV4HEADER: 68 more bytes before the table
    image.insert(image.begin() + 40, 68, 0xEE);
    EXPECT_EQ(Shown(Ico({image})), (std::vector<std::uint32_t>{0xFF00FF00}));
}

TEST(IconPng, IsDrawnPremultipliedAtItsOwnSize) {
    // Straight RGBA: opaque red, half-transparent white, clear, opaque blue;
    // and a 3 x 1 strip.
    const Bytes png = WritePng(3, 1, {255, 0, 0, 255, 255, 255, 255, 128, 9, 9, 9, 0});
    TIcon icon;
    icontest::Load(icon, Ico({png}));
    EXPECT_EQ(icon.Width(), 3);
    EXPECT_EQ(icon.Height(), 1);
    EXPECT_EQ(icontest::Render(icon), (std::vector<std::uint32_t>{0xFFFF0000, 0x80808080, 0}));
}

// A PNG image shows its pixels whatever else it carries: text (plain,
// compressed, each inflating to megabytes, international), a suggested
// palette, a gamma, a colour profile and a chunk of no known kind are
// stepped over, while its palette and the transparency of its entries apply.
TEST(IconPng, OtherChunksAreSteppedOverWhileThePaletteAndItsTransparencyApply) {
    Bytes png(kPngSignature.begin(), kPngSignature.end());
    AppendChunk(png, "IHDR", {0, 0, 0, 4, 0, 0, 0, 2, 8, 3, 0, 0, 0});  // 4 x 2, 8-bit palette
    AppendChunk(png, "gAMA", {0, 0, 0xB1, 0x8F});
    Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};  // keyword, method: deflate
    const Bytes megabytes = Deflated(Bytes(7'990'000, 'A'));
    text.insert(text.end(), megabytes.begin(), megabytes.end());
    for (int i = 0; i < 3; ++i) AppendChunk(png, "zTXt", text);
    AppendChunk(png, "tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'});
    AppendChunk(png, "iTXt", {'T', 0, 1, 0, 0, 0, 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    AppendChunk(png, "iCCP", {'p', 0, 0, 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});  // an empty profile
    AppendChunk(png, "sPLT", {'s', 0, 8, 1, 2, 3, 4, 0, 1});
    AppendChunk(png, "prVt", {1, 2, 3});
    AppendChunk(png, "PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255});         // red, green, blue
    AppendChunk(png, "tRNS", {0x00, 0x80});                              // red clear, green half, blue opaque
    AppendChunk(png, "IDAT", Deflated({0, 0, 1, 2, 0, 0, 2, 1, 0, 1}));  // rows: filter, four indices
    AppendChunk(png, "IEND", nullptr, 0);
    const std::uint32_t clear = 0, green = 0x80008000, blue = 0xFF0000FF;
    EXPECT_EQ(Shown(Ico({png})), (std::vector<std::uint32_t>{clear, green, blue, clear, blue, green, clear, green}));
}

TEST(IconPaint, DrawsOnlyTheAskedAreaAtTheTargetsStride) {
    Dib d;
    d.width = 3;
    d.height = 2;
    d.pixels = {1, 2, 3, 4, 5, 6};
    TIcon icon;
    icontest::Load(icon, Ico({d.Build()}));
    std::vector<std::uint32_t> target(6, 0x12345678);  // 3 wide
    icon.Paint(TRect{1, 0, 3, 2}, ArgbTarget{target.data(), 3});
    EXPECT_EQ(target, (std::vector<std::uint32_t>{0xFF000002, 0xFF000003, 0x12345678,  //
                                                  0xFF000005, 0xFF000006, 0x12345678}));
}

TEST(IconSave, WritesTheLoadedBytes) {
    Bytes file = Ico({Plain24().Build()});
    file.insert(file.end(), {'t', 'a', 'i', 'l'});  // bytes after the last image are kept too
    TIcon icon;
    icontest::Load(icon, file);
    MemorySink sink;
    icon.SaveToSink(sink);
    EXPECT_EQ(sink.bytes, file);
}

// --- Which image an icon shows ----------------------------------------------

Bytes Solid(int side, int bitCount, std::uint32_t colour) {
    Dib d;
    d.width = d.height = side;
    d.bitCount = bitCount;
    if (bitCount <= 8) {
        d.table = {colour};
        d.pixels.assign(std::size_t(side * side), 0);
    } else {
        d.pixels.assign(std::size_t(side * side), colour | (bitCount == 32 ? 0xFF000000u : 0));
    }
    return d.Build();
}

struct ChoiceCase {
    const char* what;
    std::function<std::vector<Bytes>()> images;
    int side;
    std::uint32_t colour;  // of the image that must be shown
    friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.what; }
};

const ChoiceCase kChoiceCases[] = {
    {"largest wins over deeper",
     [] {
         return std::vector{Solid(2, 32, 0x111111), Solid(4, 4, 0x222222), Solid(3, 32, 0x333333)};
     },
     4, 0xFF222222},
    {"deepest of the largest",
     [] {
         return std::vector{Solid(4, 4, 0x111111), Solid(4, 24, 0x222222), Solid(4, 8, 0x333333)};
     },
     4, 0xFF222222},
    {"first of equals",
     [] {
         return std::vector{Solid(4, 8, 0x111111), Solid(4, 8, 0x222222)};
     },
     4, 0xFF111111},
    {"a PNG image counts by its own size",
     [] {
         return std::vector{Solid(4, 32, 0x111111), WritePng(8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 0xFF))};
     },
     8, 0xFFFFFFFF},
};

class IconChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(IconChoice, TheLargestThenDeepestThenFirstImage) {
    const ChoiceCase& c = GetParam();
    TIcon icon;
    icontest::Load(icon, Ico(c.images()));
    EXPECT_EQ(icon.Width(), c.side);
    EXPECT_EQ(icon.Height(), c.side);
    EXPECT_EQ(icontest::Render(icon), std::vector<std::uint32_t>(std::size_t(c.side * c.side), c.colour));
}

INSTANTIATE_TEST_SUITE_P(Icon, IconChoice, testing::ValuesIn(kChoiceCases), NameByWhat());

TEST(IconChoiceOfImages, AnotherImageMayBeUndrawableButNotOutsideTheFile) {
    // Only the shown image's pixels are read: a broken smaller one is no
    // obstacle, as long as it lies inside the file.
    Bytes broken = Solid(2, 24, 0);
    Put32(broken, 16, 1);  // run-length compressed: not drawn here
    TIcon icon;
    EXPECT_NO_THROW(icontest::Load(icon, Ico({broken, Solid(4, 24, 0)})));

    Bytes file = Ico({Solid(2, 24, 0), Solid(4, 24, 0)});
    Put32(file, kDirEntry0 + 12, std::uint32_t(file.size()));  // the small one's offset: the end of the file
    ExpectRefused(file);
}

// --- Refusals ---------------------------------------------------------------

// The one image of the plain file, where it starts and its size.
constexpr std::size_t kImage = ImageStart(1);
const std::size_t kImageSize = Plain24().Build().size();

struct Damage {
    const char* what;
    std::function<void(Bytes&)> damage;
    friend void PrintTo(const Damage& c, std::ostream* os) { *os << c.what; }
};

const Damage kBadFiles[] = {
    {"empty file", [](Bytes& b) { b.clear(); }},
    {"cut inside the header", [](Bytes& b) { b.resize(5); }},
    {"cut inside the directory", [](Bytes& b) { b.resize(kDirEntry0 + 10); }},
    {"reserved word not 0", [](Bytes& b) { Put16(b, 0, 1); }},
    {"a cursor", [](Bytes& b) { Put16(b, 2, 2); }},
    {"type 0", [](Bytes& b) { Put16(b, 2, 0); }},
    {"no images", [](Bytes& b) { Put16(b, 4, 0); }},
    {"more entries than the file holds", [](Bytes& b) { Put16(b, 4, 0xFFFF); }},
    {"image runs one byte past the end", [](Bytes& b) { Put32(b, kDirEntry0 + 8, std::uint32_t(kImageSize + 1)); }},
    {"image starts past the end", [](Bytes& b) { Put32(b, kDirEntry0 + 12, std::uint32_t(b.size() + 1)); }},
    {"offset and size wrap around 4 GiB",
     [](Bytes& b) {
         Put32(b, kDirEntry0 + 8, 0x20);
         Put32(b, kDirEntry0 + 12, 0xFFFFFFF0);
     }},
    {"image of 0 bytes", [](Bytes& b) { Put32(b, kDirEntry0 + 8, 0); }},
    {"core header", [](Bytes& b) { Put32(b, kImage, 12); }},
    {"header longer than the image", [](Bytes& b) { Put32(b, kImage, std::uint32_t(kImageSize + 1)); }},
    {"image shorter than its header", [](Bytes& b) { Put32(b, kDirEntry0 + 8, 39); }},
    {"width 0", [](Bytes& b) { Put32(b, kImage + 4, 0); }},
    {"negative width", [](Bytes& b) { Put32(b, kImage + 4, std::uint32_t(-2)); }},
    {"height 0", [](Bytes& b) { Put32(b, kImage + 8, 0); }},
    {"doubled height 1", [](Bytes& b) { Put32(b, kImage + 8, 1); }},
    {"negative height", [](Bytes& b) { Put32(b, kImage + 8, std::uint32_t(-4)); }},
    {"width over 1024", [](Bytes& b) { Put32(b, kImage + 4, 1025); }},
    {"height over 1024", [](Bytes& b) { Put32(b, kImage + 8, 2 * 1025); }},
    {"claims 65535 x 65535",
     [](Bytes& b) {
         Put32(b, kImage + 4, 65535);
         Put32(b, kImage + 8, 2 * 65535);
     }},
    {"claims 1024 x 1024 without the pixels",
     [](Bytes& b) {
         Put32(b, kImage + 4, 1024);
         Put32(b, kImage + 8, 2048);
     }},
    {"2 bits per pixel", [](Bytes& b) { Put16(b, kImage + 14, 2); }},
    {"16 bits per pixel", [](Bytes& b) { Put16(b, kImage + 14, 16); }},
    {"0 bits per pixel", [](Bytes& b) { Put16(b, kImage + 14, 0); }},
    {"run-length compressed", [](Bytes& b) { Put32(b, kImage + 16, 1); }},
    {"bit fields", [](Bytes& b) { Put32(b, kImage + 16, 3); }},
    {"colour image cut short", [](Bytes& b) { Put32(b, kDirEntry0 + 8, 40 + 8); }},
    {"AND mask cut short", [](Bytes& b) { Put32(b, kDirEntry0 + 8, std::uint32_t(kImageSize - 1)); }},
    {"a table of 257 colours", [](Bytes& b) { Put32(b, kImage + 32, 257); }},
};

class IconBadFile : public testing::TestWithParam<Damage> {};

TEST_P(IconBadFile, IsNotAValidIcon) {
    const Bytes plain = Ico({Plain24().Build()});
    ASSERT_NO_THROW(Shown(plain));
    Bytes file = plain;
    GetParam().damage(file);
    ExpectRefused(file);
}

INSTANTIATE_TEST_SUITE_P(IconRefusal, IconBadFile, testing::ValuesIn(kBadFiles), NameByWhat());

TEST(IconRefusal, IndexedTableLargerThanItsDepthAllows) {
    Dib d;
    d.width = d.height = 1;
    d.bitCount = 1;
    d.table = {0, 0, 0};  // three colours for one bit
    d.pixels = {0};
    ExpectRefused(Ico({d.Build()}));
}

// A PNG image to damage: signature (8), IHDR at 8 (4 length, 4 type, 13
// data, 4 CRC); then the rest.
Bytes GoodPng() { return WritePng(4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 0x7F)); }
constexpr std::size_t kIhdr = 8;

std::size_t ChunkLength(const Bytes& png, std::size_t chunk) {
    return (std::size_t(png[chunk]) << 24) | (std::size_t(png[chunk + 1]) << 16) | (std::size_t(png[chunk + 2]) << 8) |
           png[chunk + 3];
}

std::size_t FindChunk(const Bytes& png, const char* type) {
    for (std::size_t at = 8; at + 8 <= png.size(); at += 12 + ChunkLength(png, at))
        if (std::equal(type, type + 4, png.begin() + std::ptrdiff_t(at + 4))) return at;
    return png.size();
}

void SetBigEndian(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + std::size_t(k)] = std::uint8_t(v >> (24 - 8 * k));
}

// Damage that the chunk's CRC would give away is made good again, so that
// what is checked is the field itself.
void FixCrc(Bytes& b, std::size_t chunk) {
    const std::size_t length = ChunkLength(b, chunk);
    SetBigEndian(b, chunk + 8 + length, std::uint32_t(crc32(0, b.data() + chunk + 4, uInt(length + 4))));
}

void SetHeaderField(Bytes& b, std::size_t at, std::uint32_t v) {
    SetBigEndian(b, kIhdr + at, v);
    FixCrc(b, kIhdr);
}

const Damage kBadPngImages[] = {
    {"signature only", [](Bytes& b) { b.resize(8); }},
    {"cut inside the image data", [](Bytes& b) { b.resize(FindChunk(b, "IDAT") + 10); }},
    {"image data CRC wrong", [](Bytes& b) { b[FindChunk(b, "IDAT") + 9] ^= 0x55; }},
    {"header CRC wrong", [](Bytes& b) { b[kIhdr + 21] ^= 1; }},
    {"compressed data broken",
     [](Bytes& b) {
         const std::size_t idat = FindChunk(b, "IDAT");
         b[idat + 8] = 0xFF;  // not a zlib stream header
         FixCrc(b, idat);
     }},
    {"first chunk not IHDR",
     [](Bytes& b) {
         b[kIhdr + 4] = 'X';
         FixCrc(b, kIhdr);
     }},
    {"width over 1024", [](Bytes& b) { SetHeaderField(b, 8, 1025); }},
    {"width 469762080", [](Bytes& b) { SetHeaderField(b, 8, 469762080); }},
    {"height 0", [](Bytes& b) { SetHeaderField(b, 12, 0); }},
    {"colour type 5",
     [](Bytes& b) {
         b[kIhdr + 17] = 5;
         FixCrc(b, kIhdr);
     }},
    {"no image data", [](Bytes& b) { b.erase(b.begin() + std::ptrdiff_t(FindChunk(b, "IDAT")), b.end() - 12); }},
};

class IconBadPng : public testing::TestWithParam<Damage> {};

TEST_P(IconBadPng, IsNotAValidIcon) {
    const Bytes good = GoodPng();
    ASSERT_NO_THROW(Shown(Ico({good})));
    ASSERT_LT(FindChunk(good, "IDAT"), good.size());
    Bytes png = good;
    GetParam().damage(png);
    ExpectRefused(Ico({png}));
}

INSTANTIATE_TEST_SUITE_P(IconRefusal, IconBadPng, testing::ValuesIn(kBadPngImages), NameByWhat());

// A PNG image whose compressed data goes on past its last row (a few
// kilobytes of a file can inflate to gigabytes there) is read only up to that
// row: the rest is never inflated. Here the rest ends in a chunk whose CRC is
// wrong, which only a reader that went on would see.
TEST(IconPng, NothingPastTheLastRowIsInflated) {
    constexpr int kSide = 4;
    Bytes raw;
    for (int y = 0; y < kSide; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), kSide * 4, 0x7F);
    }
    std::uint32_t noise = 12345;
    for (int i = 0; i < 65536; ++i) {  // incompressible, so it spans many chunks
        noise = noise * 1103515245u + 12345u;
        raw.push_back(std::uint8_t(noise >> 24));
    }
    const Bytes packed = Deflated(raw);

    Bytes png(kPngSignature.begin(), kPngSignature.end());
    const std::uint8_t ihdr[13] = {0, 0, 0, kSide, 0, 0, 0, kSide, 8, 6, 0, 0, 0};  // 8-bit RGBA
    AppendChunk(png, "IHDR", ihdr, sizeof ihdr);
    constexpr std::size_t kChunk = 4096;
    ASSERT_GT(packed.size(), 4 * kChunk);
    for (std::size_t at = 0; at < packed.size(); at += kChunk)
        AppendChunk(png, "IDAT", packed.data() + at, std::min(kChunk, packed.size() - at));
    png.back() ^= 0x55;  // the last image data chunk's CRC
    AppendChunk(png, "IEND", nullptr, 0);

    const Bytes good = WritePng(kSide, kSide, std::vector<std::uint8_t>(kSide * kSide * 4, 0x7F));
    std::vector<std::uint32_t> shown;
    ASSERT_NO_THROW(shown = Shown(Ico({png})));
    EXPECT_EQ(shown, Shown(Ico({good})));
}

}  // namespace
