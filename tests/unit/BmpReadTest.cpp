// Reading BMP files built by hand, byte by byte: each fixture shows one
// field's effect.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "support/BmpTestSupport.h"
#include "support/CaseName.h"
#include "picture/Exceptions.h"

using namespace bmptest;

namespace {

// Which of the two texts comes back tells which kind of check failed. This one stands for bytes
// that are not there, the other for fields that contradict the format or each other, so a case
// also pins the order of the checks.
constexpr const char* kRead = "Stream read error";
constexpr const char* kInvalid = "Bitmap image is not valid";

// The message reading `bytes` fails with; "" when it reads.
std::string Outcome(const std::vector<std::uint8_t>& bytes) {
    return RefusalMessage<Exception>([&] { Read(bytes); });
}

// 2 x 2 pixels, 24 bits: blue, green / red, white from the top; rows of 8
// bytes (6 + 2 padding), bottom row first.
BmpBytes Plain24() {
    // Only the pixels are set, so the 2 x 2 size and the 24 bits rest on the defaults of BmpBytes;
    // changing those defaults changes every case built on this file. Channels are stored blue,
    // green, red, which makes 00 00 FF red.
    BmpBytes f;
    f.pixels = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0,   // bottom: red, white
                0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0, 0};  // top: blue, green
    return f;
}

// 4 x 1 pixels, 8 bits, a two-entry table.
BmpBytes Plain8() {
    BmpBytes f;
    f.width = 4;
    f.height = 1;
    f.bitCount = 8;
    // Entries are written as 0xRRGGBB numbers. With only two of them, any index from 2 up is past
    // the table, which several cases below rely on.
    f.table = {0x000000, 0xFFFFFF};
    f.pixels = {0, 1, 1, 0};
    return f;
}

// The first `size` bytes, with the file-size field saying so where it is
// still there, so that the cut is found by what is missing.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    // The callers pass a size below the built one, since resize would otherwise append zeros.
    // Plain24 builds 54 + 16 = 70 bytes: cut to 68 it loses only the top row's padding and still
    // reads, cut to 67 it loses a byte of the last pixel and fails.
    bytes.resize(size);
    // The size field takes bytes 2 to 5, so a file of fewer than 6 bytes has no room for it and
    // the write would run past the vector.
    if (size >= 6) Put32(bytes, 2, std::uint32_t(size));
    return bytes;
}

// The file of `base` with one change.
template <class Change>
std::function<std::vector<std::uint8_t>()> Changed(BmpBytes (*base)(), Change change) {
    // The captures are copies because the returned function outlives this call: it is stored in
    // the case table and run later, inside the test. Each run starts from a fresh base file, so no
    // case sees another's change.
    return [=] {
        BmpBytes f = base();
        change(f);
        return f.Build();
    };
}

// The file of `base` at another size, its pixels as they were.
std::function<std::vector<std::uint8_t>()> Sized(BmpBytes (*base)(), std::int32_t width, std::int32_t height) {
    // The pixel bytes do not grow with the claimed size. Plain8 at 15000 x 12000 still carries 4
    // bytes of pixels, so a case shows whether the size itself or the lack of data is refused.
    return Changed(base, [=](BmpBytes& f) {
        f.width = width;
        f.height = height;
    });
}

// The 24-bit file's bytes as 16-bit pixels with these bit-field masks.
std::function<std::vector<std::uint8_t>()> Masks16(std::vector<std::uint32_t> masks) {
    // At 16 bits the 2 x 2 picture needs two rows of 4 bytes and the 24-bit file has 16, so the
    // data suffices and a refusal comes from the masks.
    return Changed(Plain24, [=](BmpBytes& f) {
        f.bitCount = 16;
        f.compression = 3;
        f.masks = masks;
    });
}

struct ReadCase {
    const char* what;
    // A function rather than the bytes themselves, so the table holds recipes and a file is built
    // only when its test runs.
    std::function<std::vector<std::uint8_t>()> bytes;
    const char* message;  // "" when the file reads
    // GoogleTest finds this overload by argument lookup and prints the name of a failing case
    // instead of a dump of the object.
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }
};

// Neighbouring cases mark the borders. Thirteen bytes of 'x' give the read error, so the length of
// the file header is checked before the signature. 15000 x 12000 is exactly 180,000,000 pixels,
// passes the limit and fails for want of data; one row more makes 180,015,000 and is refused as
// invalid. A side of 65535 reads, 65536 does not.
const ReadCase kReadCases[] = {
    {"the whole plain file", [] { return Plain24().Build(); }, ""},
    {"1 byte", [] { return std::vector<std::uint8_t>{'B'}; }, kRead},
    {"13 bytes of a good file", [] { return Cut(Plain24().Build(), 13); }, kRead},
    {"13 bytes that are not BMP", [] { return std::vector<std::uint8_t>(13, 'x'); }, kRead},
    {"14 bytes, good file header only", [] { return Cut(Plain24().Build(), 14); }, kRead},
    {"ends inside the information header", [] { return Cut(Plain24().Build(), 40); }, kRead},
    {"signature BA",
     [] {
         auto b = Plain24().Build();
         // Only the second letter changes, so a test of the 'B' alone would let this file through.
         b[1] = 'A';
         return b;
     },
     kInvalid},
    {"signature of a PNG",
     [] { return std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'}; },
     kInvalid},
    {"planes 0", Changed(Plain24, [](BmpBytes& f) { f.planes = 0; }), kInvalid},
    {"planes 2", Changed(Plain24, [](BmpBytes& f) { f.planes = 2; }), kInvalid},
    {"ends inside an implied table",
     [] {
         auto f = Plain8();
         f.pixels.clear();
         f.offset = 14 + 40 + 8;  // the table is cut by the offset only if the file has it
         // The offset of 62 leaves room for two entries, but 59 bytes hold one entry and the first
         // byte of the next. The missing bytes are a read error here, not a reason to settle for a
         // shorter table.
         return Cut(f.Build(), 14 + 40 + 5);
     },
     kRead},
    {"ends inside a counted table",
     Changed(Plain8,
             [](BmpBytes& f) {
                 // A count of 200 is within the 256 that 8 bits can name, so the number itself is
                 // acceptable; what fails is that only 12 bytes follow the headers.
                 f.colorsUsed = 200;  // 800 bytes of table claimed
             }),
     kRead},
    {"ends inside the masks",
     [] {
         auto f = Plain24();
         f.bitCount = 16;
         f.compression = 3;
         // Three masks of 4 bytes are due after the 54 bytes of headers, and 60 bytes hold one and
         // a half of them.
         return Cut(f.Build(), 14 + 40 + 6);
     },
     kRead},
    {"pixel data one byte short", [] { return Cut(Plain24().Build(), Plain24().Build().size() - 3); }, kRead},
    {"last row's padding missing", [] { return Cut(Plain24().Build(), Plain24().Build().size() - 2); }, ""},
    {"pixel offset past the end", Changed(Plain24, [](BmpBytes& f) { f.offset = 5000; }), kRead},
    {"pixel offset inside the header", Changed(Plain24, [](BmpBytes& f) { f.offset = 40; }), kInvalid},
    {"pixel offset 0", Changed(Plain24, [](BmpBytes& f) { f.offset = 0; }), kInvalid},
    {"file size field larger than the file", Changed(Plain24, [](BmpBytes& f) { f.fileSize = 1000; }), ""},
    {"file size field 0", Changed(Plain24, [](BmpBytes& f) { f.fileSize = 0; }), ""},
    {"image size field larger than the file", Changed(Plain24, [](BmpBytes& f) { f.imageSize = 100000; }), ""},
    {"image size field of a run-length file larger than the file",
     Changed(Plain8,
             [](BmpBytes& f) {
                 f.compression = 1;
                 f.pixels = {4, 1, 0, 1};
                 // The codes take 4 bytes. In an uncompressed file a wrong image size is ignored,
                 // because width, height and depth give the length of the data; the length of
                 // run-length codes does not follow from them, and here the field is held against
                 // the file.
                 f.imageSize = 1000;
             }),
     kInvalid},
    {"header size 41",
     [] {
         auto b = Plain24().Build();
         // Byte 14 is the lowest byte of the header size, and the other three are zero for a size
         // of 40, so this one change makes the field read 41.
         b[14] = 41;
         return b;
     },
     kInvalid},
    {"bit count 0", Changed(Plain24, [](BmpBytes& f) { f.bitCount = 0; }), kInvalid},
    {"bit count 3", Changed(Plain24, [](BmpBytes& f) { f.bitCount = 3; }), kInvalid},
    {"bit count 48", Changed(Plain24, [](BmpBytes& f) { f.bitCount = 48; }), kInvalid},
    {"compression JPEG", Changed(Plain24, [](BmpBytes& f) { f.compression = 4; }), kInvalid},
    {"compression PNG", Changed(Plain24, [](BmpBytes& f) { f.compression = 5; }), kInvalid},
    {"compression 7", Changed(Plain24, [](BmpBytes& f) { f.compression = 7; }), kInvalid},
    {"RLE8 at 24 bits", Changed(Plain24, [](BmpBytes& f) { f.compression = 1; }), kInvalid},
    {"RLE4 at 8 bits", Changed(Plain8, [](BmpBytes& f) { f.compression = 2; }), kInvalid},
    {"bit fields at 24 bits",
     Changed(Plain24,
             [](BmpBytes& f) {
                 f.compression = 3;
                 // These masks describe the very layout that 24-bit pixels have, so it is the
                 // pairing of compression and depth that is refused, not the masks.
                 f.masks = {0xFF0000, 0xFF00, 0xFF};
             }),
     kInvalid},
    {"width 0", Changed(Plain24, [](BmpBytes& f) { f.width = 0; }), kInvalid},
    {"width -2", Changed(Plain24, [](BmpBytes& f) { f.width = -2; }), kInvalid},
    {"height 0", Changed(Plain24, [](BmpBytes& f) { f.height = 0; }), kInvalid},
    {"height of the most negative number", Changed(Plain24, [](BmpBytes& f) { f.height = INT32_MIN; }), kInvalid},
    {"width 65536", Sized(Plain24, 65536, 1), kInvalid},
    {"height 65536", Sized(Plain8, 1, 65536), kInvalid},
    {"height -65536", Sized(Plain8, 1, -65536), kInvalid},
    {"15000 x 12001: past 180 million pixels", Sized(Plain8, 15000, 12001), kInvalid},
    {"15000 x 12000 claimed by a small file", Sized(Plain8, 15000, 12000), kRead},
    {"65535 x 1 at 24 bits, all there",
     Changed(Plain24,
             [](BmpBytes& f) {
                 f.width = 65535;
                 f.height = 1;
                 // 65535 pixels take 196605 bytes, padded to a row of 196608. The data is
                 // complete, so the case proves that the largest side opens, which a refusal for
                 // missing bytes would hide.
                 f.pixels.assign(DibStride(65535, 24), 0x80);
             }),
     ""},
    {"density 3000:1", Changed(Plain24, [](BmpBytes& f) { f.xPels = 3000, f.yPels = 1; }), ""},
    {"density 1000:1 and unknown densities", Changed(Plain24, [](BmpBytes& f) { f.xPels = 1, f.yPels = 1000; }), ""},
    {"index past a short table",
     Changed(Plain8,
             [](BmpBytes& f) {
                 // The third pixel has index 2 while the table ends at 1. That does not stop the
                 // file from opening; the colours such indices get are checked further down.
                 f.pixels = {0, 1, 2, 0};
             }),
     ""},
    {"index past a short table in a row's padding only",
     Changed(Plain8,
             [](BmpBytes& f) {
                 f.width = 3;
                 // Three pixels leave one byte of padding in the 4-byte row, and 0xEE sits there.
                 // It belongs to no pixel, so its value must not matter.
                 f.pixels = {0, 1, 1, 0xEE};
             }),
     ""},
    {"masks overlap", Masks16({0xF800, 0x0FE0, 0x001F}), kInvalid},
    {"mask not one run of bits", Masks16({0xF000, 0x0A00, 0x001F}), kInvalid},
    {"mask wider than a 16-bit pixel", Masks16({0x1F0000, 0x07E0, 0x001F}), kInvalid},
};

class BmpReadFile : public testing::TestWithParam<ReadCase> {};

// The file is built inside the test body. Comparing with "" for the good files means that an
// unexpected refusal shows its message in the failure.
TEST_P(BmpReadFile, ErrorsAreTheTwoBmpMessages) { EXPECT_EQ(Outcome(GetParam().bytes()), GetParam().message); }

INSTANTIATE_TEST_SUITE_P(BmpRead, BmpReadFile, testing::ValuesIn(kReadCases), NameByWhat());

TEST(BmpRead, AnEmptyFileIsAnEmptyBitmap) {
    // No bytes at all give a bitmap of 0 x 0, whereas a single byte is already a read error in the
    // table above.
    const auto b = Read({});
    EXPECT_EQ(b->Width(), 0);
    EXPECT_EQ(b->Height(), 0);
    EXPECT_TRUE(b->Empty());
}

TEST(BmpRead, RowsBottomFirstOrTopFirst) {
    // Both files below hold the same picture, so one set of expectations serves both. Four
    // different colours are needed to notice a flip or a swap of columns.
    auto check = [](const TBitmap& b) {
        EXPECT_EQ(b.GetPixel(0, 0), RGBColor(0, 0, 255));
        EXPECT_EQ(b.GetPixel(1, 0), RGBColor(0, 255, 0));
        EXPECT_EQ(b.GetPixel(0, 1), RGBColor(255, 0, 0));
        EXPECT_EQ(b.GetPixel(1, 1), RGBColor(255, 255, 255));
    };
    const auto bottomUp = Read(Plain24().Build());
    check(*bottomUp);
    EXPECT_FALSE(bottomUp->Format().topDown);

    BmpBytes f = Plain24();
    // A negative height means that the top row is stored first. The two rows of data are exchanged
    // along with it, so a reader that ignored the sign would show the picture upside down.
    f.height = -2;
    f.pixels = {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0, 0,   // top: blue, green
                0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};  // bottom: red, white
    const auto topDown = Read(f.Build());
    check(*topDown);
    EXPECT_TRUE(topDown->Format().topDown);
}

TEST(BmpRead, TheOffsetIsHonouredAcrossAGap) {
    BmpBytes f = Plain24();
    // Five stray bytes lie before the pixels. Reading straight on after the headers would take DE
    // AD BE for the first pixel, and since 5 is not a multiple of 3, the channels of later ones
    // would be shifted too.
    f.gap = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    const auto b = Read(f.Build());
    EXPECT_EQ(b->GetPixel(0, 0), RGBColor(0, 0, 255));
    EXPECT_EQ(b->GetPixel(1, 1), RGBColor(255, 255, 255));
}

TEST(BmpRead, SmallDepthsPackTheLeftmostPixelHighest) {
    struct Depth {
        unsigned bits;
        std::uint8_t firstByte;  // pixels 0.. of the only row
        std::vector<int> indices;
    };
    // The 2-bit byte 11 10 01 00 gives 3, 2, 1, 0 from left to right, and 0x3C gives 3 and then
    // 12. None of the index lists is a palindrome except by a change of bit order that the colours
    // reveal, so reading from the low end fails.
    const Depth depths[] = {
        {1, 0b10110000, {1, 0, 1, 1, 0}},
        {2, 0b11100100, {3, 2, 1, 0}},
        {4, 0x3C, {3, 12}},
    };
    for (const Depth& d : depths) {
        SCOPED_TRACE(d.bits);
        BmpBytes f;
        f.width = int(d.indices.size());
        f.height = 1;
        f.bitCount = d.bits;
        // The table is filled to the full 2, 4 or 16 entries. Multiplying by 0x010101 repeats one
        // byte in all three channels, and 17 times 15 is 255, so the levels stay within a byte and
        // each index has its own gray.
        for (unsigned i = 0; i < (1u << d.bits); ++i) f.table.push_back(0x010101u * (i * 17));  // gray levels
        f.pixels = {d.firstByte, 0, 0, 0};
        const auto b = Read(f.Build());
        // The depth is kept as stored: small depths are not widened on reading.
        ASSERT_EQ(b->BitCount(), int(d.bits));
        for (std::size_t x = 0; x < d.indices.size(); ++x)
            EXPECT_EQ(b->GetPixel(int(x), 0), GrayColor(d.indices[x] * 17)) << "x=" << x;
    }
}

TEST(BmpRead, SixteenAndThirtyTwoBitLayouts) {
    struct Layout {
        const char* what;
        unsigned bits;
        std::uint32_t compression;
        std::vector<std::uint32_t> masks;
        std::vector<std::uint8_t> pixel;  // one pixel, the row padded to 4 bytes
        TColor color;
        // The masks the bitmap must report afterwards, also for files that carry none and rely on
        // the implied layout.
        ChannelMasks kept;
        bool bitFields;
    };
    // Pixels are little-endian: 1F 7C is 0x7C1F, red 31, green 0 and blue 31 in 5-5-5, and the
    // full 31 must widen to 255, not to 248. In the 4-4-4-4 case 0x0F0F has alpha 0, yet the
    // colour is unaffected. The two 32-bit files have identical pixel bytes, so only the masks
    // exchange red and blue.
    const Layout layouts[] = {
        {"16 bits, implied 5-5-5", 16, 0, {}, {0x1F, 0x7C, 0, 0}, RGBColor(255, 0, 255), kMasks555, false},
        {"16 bits, 5-6-5 fields",
         16,
         3,
         {0xF800, 0x07E0, 0x001F},
         {0xE0, 0x07, 0, 0},
         RGBColor(0, 255, 0),
         kMasks565,
         true},
        {"16 bits, 4-4-4-4 with alpha",
         16,
         6,
         {0x0F00, 0x00F0, 0x000F, 0xF000},
         {0x0F, 0x0F, 0, 0},
         RGBColor(255, 0, 255),
         ChannelMasks{0x0F00, 0x00F0, 0x000F, 0xF000},
         true},
        {"32 bits, implied, the top byte ignored",
         32,
         0,
         {},
         {0x10, 0x20, 0x30, 0x99},
         RGBColor(0x30, 0x20, 0x10),
         kMasks888,
         false},
        {"32 bits, red lowest",
         32,
         3,
         {0x000000FF, 0x0000FF00, 0x00FF0000},
         {0x10, 0x20, 0x30, 0x99},
         RGBColor(0x10, 0x20, 0x30),
         ChannelMasks{0xFF, 0xFF00, 0xFF0000, 0},
         true},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        BmpBytes f;
        f.width = 1;
        f.height = 1;
        f.bitCount = l.bits;
        f.compression = l.compression;
        f.masks = l.masks;
        f.pixels = l.pixel;
        const auto b = Read(f.Build());
        EXPECT_EQ(b->BitCount(), int(l.bits));
        EXPECT_EQ(b->GetPixel(0, 0), l.color);
        EXPECT_EQ(b->Format().masks, l.kept);
        EXPECT_EQ(b->Format().bitFields, l.bitFields);
    }
}

// A file header and a header of `size` bytes whose first fields are given;
// the rest of the header is zero.
ByteWriter LongHeaderFile(std::uint32_t size, std::uint32_t compression, const std::vector<std::uint32_t>& headerMasks,
                          const std::vector<std::uint8_t>& pixels) {
    ByteWriter b;
    // After the signature come the file size, a reserved zero and the pixel offset, which lies
    // directly behind the header because these files have no table.
    b.U8('B').U8('M').U32(std::uint32_t(14 + size + pixels.size())).U32(0).U32(14 + size);
    b.U32(size).I32(1).I32(1).U16(1).U16(32);  // 1 x 1, planes, 32 bits
    // The fields end at byte 54, the end of a 40-byte header, so the masks that follow land where
    // the longer headers keep theirs.
    b.U32(compression).U32(4).I32(0).I32(0).U32(0).U32(0);
    // A mask is written only if it fits entirely inside the header. For size 52 the limit is 66:
    // three masks end exactly there and the fourth is dropped; size 56 takes all four.
    for (std::size_t i = 0; i < headerMasks.size() && b.Size() + 4 <= 14 + size; ++i) b.U32(headerMasks[i]);
    // Pads the longer headers, 52 zero bytes for size 108. The size must be at least 40, or this
    // unsigned difference would wrap around.
    b.Fill(14 + size - b.Size());
    b.Raw(pixels);
    return b;
}

TEST(BmpRead, MasksInsideLongerHeaders) {
    struct Version {
        std::uint32_t size;
        std::uint32_t compression;
        ChannelMasks expected;
    };
    // Red in the top byte, green, blue, alpha in the lowest.
    const std::vector<std::uint32_t> masks = {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF};
    // The same four masks are offered each time, and the header length decides how many count: 52
    // bytes have no place for alpha, so it must come out as 0, while 56 and more keep 0xFF.
    const Version versions[] = {
        {52, 3, {0xFF000000, 0x00FF0000, 0x0000FF00, 0}},
        {56, 3, {0xFF000000, 0x00FF0000, 0x0000FF00, 0xFF}},
        {108, 3, {0xFF000000, 0x00FF0000, 0x0000FF00, 0xFF}},
        {124, 6, {0xFF000000, 0x00FF0000, 0x0000FF00, 0xFF}},
        {124, 0, kMasks888},  // without bit-field compression the header's masks are not used
    };
    for (const Version& v : versions) {
        SCOPED_TRACE(testing::Message() << v.size << " bytes, compression " << v.compression);
        const auto b = Read(LongHeaderFile(v.size, v.compression, masks, {0x40, 0x30, 0x20, 0x10}));
        EXPECT_EQ(b->Format().masks, v.expected);
        EXPECT_EQ(b->Format().header, BmpHeaderKind::Info);
        // The pixel is 0x10203040, which the masks split into red 0x10, green 0x20 and blue 0x30.
        // In the uncompressed case the implied layout applies and the same bytes make another
        // colour, so only its masks are compared.
        if (v.compression != 0) {
            EXPECT_EQ(b->GetPixel(0, 0), RGBColor(0x10, 0x20, 0x30));
        }
    }
}

TEST(BmpRead, Os2Headers) {
    // 12-byte core header: 16-bit sides, 3-byte table entries.
    ByteWriter core;
    core.U8('B').U8('M').U32(14 + 12 + 6 + 4).U32(0).U32(14 + 12 + 6);
    core.U32(12).U16(2).U16(1).U16(1).U16(1);  // size, 2 x 1, planes, 1 bit
    core.U8(0x00).U8(0x00).U8(0xFF);           // entry 0: red (blue, green, red)
    core.U8(0xFF).U8(0x00).U8(0x00);           // entry 1: blue
    // The highest bit is the left pixel: 0 picks red, the next bit 1 picks blue. Three more bytes
    // fill the row to 4.
    core.U8(0b01000000).Fill(3);
    const auto c = Read(core);
    EXPECT_EQ(c->Format().header, BmpHeaderKind::Core);
    EXPECT_EQ(c->GetPixel(0, 0), RGBColor(255, 0, 0));
    EXPECT_EQ(c->GetPixel(1, 0), RGBColor(0, 0, 255));

    // The core header knows no 16- or 32-bit pixels.
    ByteWriter core16;
    core16.U8('B').U8('M').U32(14 + 12 + 4).U32(0).U32(14 + 12);
    // The row's 4 bytes are present, so the refusal is due to the depth and not to missing data.
    core16.U32(12).U16(1).U16(1).U16(1).U16(16).Fill(4);
    EXPECT_EQ(Outcome(core16), kInvalid);

    // The 64-byte OS/2 header numbers its compressions its own way: 3 is
    // Huffman, not bit fields.
    ByteWriter os2;
    os2.U8('B').U8('M').U32(14 + 64 + 4).U32(0).U32(14 + 64);
    // The fields up to the compression take 20 bytes; the first fill completes the 64-byte header
    // and the second supplies the one row of pixels.
    os2.U32(64).I32(1).I32(1).U16(1).U16(16).U32(3).Fill(64 - 20).Fill(4);
    EXPECT_EQ(Outcome(os2), kInvalid);
}

TEST(BmpRead, TablesShorterOrLongerThanTheDepth) {
    // A table cut short by the pixel offset, as OS/2 writers leave it: the
    // third entry's four bytes are the only row's pixels, indices 1, 0, 1, 0.
    BmpBytes shortTable = Plain8();
    shortTable.table = {0x000000, 0xFFFFFF, 0x010001};
    // The offset of 62 stops the table after two entries, although three are written. The third,
    // 0x010001, is stored as 01 00 01 00 and becomes the row.
    shortTable.offset = 14 + 40 + 8;
    shortTable.pixels.clear();
    const auto b = Read(shortTable.Build());
    EXPECT_EQ(b->Format().colorTable.size(), 2u);
    EXPECT_EQ(b->GetPixel(0, 0), clWhite);
    EXPECT_EQ(b->GetPixel(1, 0), clBlack);
    EXPECT_EQ(b->GetPixel(2, 0), clWhite);
    // The same bytes as 0x56, 0x34, ...: indices the short table cannot name
    // read as black.
    shortTable.table.back() = 0xFF34FF;
    // 0xFF34FF is stored as FF 34 FF 00, so the first two pixels have the indices 255 and 52, both
    // past the two entries.
    const auto past = Read(shortTable.Build());
    EXPECT_EQ(past->Format().colorTable.size(), 2u);
    EXPECT_EQ(past->GetPixel(0, 0), clBlack);
    EXPECT_EQ(past->GetPixel(1, 0), clBlack);

    // A 1-bit file with a 4-entry table keeps the two an index can name.
    BmpBytes longTable;
    longTable.width = 1;
    longTable.height = 1;
    longTable.bitCount = 1;
    longTable.colorsUsed = 4;
    longTable.table = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    // The pixels begin after all four entries, although only two are kept. The top bit of 0x80
    // gives index 1, green; a reader that went on right after the second entry would find a zero
    // byte there and show index 0, blue.
    longTable.pixels = {0x80, 0, 0, 0};
    const auto l = Read(longTable.Build());
    EXPECT_EQ(l->Format().colorTable.size(), 2u);
    EXPECT_EQ(l->GetPixel(0, 0), RGBColor(0, 255, 0));
}

// Files whose bookkeeping fields are wrong but whose pixels are all there:
// no pixel depends on those fields, so they open.
TEST(BmpRead, FilesWithWrongBookkeepingFieldsOpenWithTheirPixels) {
    struct Readable {
        const char* what;
        BmpBytes file;
        int width;
        std::vector<TColor> pixels;  // top row first
    };
    // Takes the file by value and returns the changed copy, so a case can be written as one
    // expression.
    auto with = [](BmpBytes f, auto change) {
        change(f);
        return f;
    };
    const TColor blue = RGBColor(0, 0, 255), green = RGBColor(0, 255, 0), red = RGBColor(255, 0, 0);
    BmpBytes indexed8 = Plain8();  // two entries: black, white
    // The last index is 0, which is black by its own entry, while 2 and 255 are black for want of
    // one.
    indexed8.pixels = {1, 2, 255, 0};
    BmpBytes indexed4 = Plain8();
    indexed4.bitCount = 4;
    indexed4.table = {0xFF0000, 0x00FF00, 0x0000FF};  // red, green, blue
    indexed4.pixels = {0x13, 0xF2, 0, 0};             // 1, 3, 15, 2
    BmpBytes indexed1 = Plain8();
    indexed1.width = 3;
    indexed1.bitCount = 1;
    indexed1.colorsUsed = 1;
    indexed1.table = {0x0000FF};  // blue; index 1 has no entry
    // The pixels are 0, 1, 0: the middle one has no entry and reads as black between two blue
    // ones.
    indexed1.pixels = {0b01000000, 0, 0, 0};
    BmpBytes rle = Plain8();
    rle.compression = 1;
    rle.table = {0xFF0000};
    rle.pixels = {1, 0, 0, 3, 7, 9, 200, 0, 0, 1};  // a run of red, then 3 literal indices past the table
    const Readable cases[] = {
        {"file size field says 2 GB",
         with(Plain24(), [](BmpBytes& f) { f.fileSize = 0x7FFFFFFF; }),
         2,
         {blue, green, red, clWhite}},
        {"image size field larger than the file",
         with(Plain24(), [](BmpBytes& f) { f.imageSize = 0xFFFFFFF0; }),
         2,
         {blue, green, red, clWhite}},
        {"resolutions 1 and 100000 pixels per metre",
         with(Plain24(), [](BmpBytes& f) { f.xPels = 1, f.yPels = 100000; }),
         2,
         {blue, green, red, clWhite}},
        {"8 bits, indices past a 2-entry table", indexed8, 4, {clWhite, clBlack, clBlack, clBlack}},
        {"4 bits, indices past a 3-entry table", indexed4, 4, {green, clBlack, clBlack, blue}},
        {"1 bit, a 1-entry table", indexed1, 3, {blue, clBlack, blue}},
        {"run-length codes naming entries past the table", rle, 4, {red, clBlack, clBlack, clBlack}},
    };
    for (const Readable& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared outside the assertion because GoogleTest runs the statement in a block of its
        // own. The assertion also has to end the test when reading throws, since the lines below
        // dereference the pointer.
        std::unique_ptr<TBitmap> b;
        ASSERT_NO_THROW(b = Read(c.file.Build()));
        ASSERT_EQ(b->Width(), c.width);
        std::vector<TColor> got;
        for (int y = 0; y < b->Height(); ++y)
            for (int x = 0; x < b->Width(); ++x) got.push_back(b->GetPixel(x, y));
        // Comparing the whole list checks the height as well: a missing or extra row changes its
        // length.
        EXPECT_EQ(got, c.pixels);
    }
}

// Saved again, such a bitmap has fields that tell the truth, and keeps its
// resolution.
TEST(BmpRead, WrongBookkeepingFieldsAreWrittenRightOnSaving) {
    BmpBytes f = Plain24();
    f.fileSize = 0x7FFFFFFF;
    f.imageSize = 0xFFFFFFF0;
    f.xPels = 1;
    f.yPels = 100000;
    const std::vector<std::uint8_t> saved = Write(*Read(f.Build()));
    // Puts a little-endian number together from four bytes. It reads without a bounds check, so
    // the size of the file is asserted before the first use.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(saved[at]) | (std::uint32_t(saved[at + 1]) << 8) | (std::uint32_t(saved[at + 2]) << 16) |
               (std::uint32_t(saved[at + 3]) << 24);
    };
    ASSERT_EQ(saved.size(), 14u + 40u + 16u);
    EXPECT_EQ(u32(2), saved.size());  // file size
    // Byte 34 is the image size in a 40-byte header, and the two resolutions follow at 38 and 42.
    // Unlike the sizes, the resolutions are carried over unchanged, however odd.
    EXPECT_EQ(u32(14 + 20), 16u);     // image size: two rows of 8 bytes
    EXPECT_EQ(u32(14 + 24), 1u);
    EXPECT_EQ(u32(14 + 28), 100000u);
}

// A bitmap deeper than 8 bits keeps at most 256 entries of an optional
// table: nothing draws with them, and a file may claim millions.
TEST(BmpRead, AnOptionalTableIsKeptOnlyUpToAPalettesSize) {
    BmpBytes f = Plain24();
    f.colorsUsed = 20000;
    f.table.assign(20000, 0x123456);
    // Entry 255 is the last one kept and the only one with its own colour, so a limit that is off
    // by one shows either in the size or here.
    f.table[255] = 0xABCDEF;
    const auto b = Read(f.Build());
    ASSERT_EQ(b->Format().colorTable.size(), 256u);
    EXPECT_EQ(b->Format().colorTable[255], RGBColor(0xAB, 0xCD, 0xEF));
    // Dropping entries must not move the pixels: they still start after all 80000 bytes of the
    // table, and a reader that stopped at 256 entries would take table bytes for pixels.
    EXPECT_EQ(b->GetPixel(1, 1), clWhite);
}

// ---- Run-length compression -------------------------------------------------

// A 4 x 3 RLE8 file with the table 0 black, 1 red, 2 green, 3 blue.
BmpBytes Rle8(std::vector<std::uint8_t> codes) {
    BmpBytes f;
    f.width = 4;
    f.height = 3;
    f.bitCount = 8;
    f.compression = 1;
    f.table = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Codes come in pairs: a count and an index make a run. After a zero, 0 ends the line, 1 ends
    // the bitmap, 2 moves right and up by the next two bytes, and 3 or more gives that many
    // literal indices, padded to an even number of bytes.
    f.pixels = std::move(codes);
    return f;
}

BmpBytes Rle4(std::vector<std::uint8_t> codes) {
    // Size and table stay those of the 8-bit file. Depth and compression have to change together,
    // because run-length codes for 4 bits are valid at that depth only.
    BmpBytes f = Rle8(std::move(codes));
    f.bitCount = 4;
    f.compression = 2;
    return f;
}

constexpr TColor K = clBlack;
constexpr TColor R = RGBColor(255, 0, 0);
constexpr TColor G = RGBColor(0, 255, 0);
constexpr TColor B = RGBColor(0, 0, 255);

struct RleCase {
    const char* what;
    BmpBytes file;
    // An empty list can mark a refusal because each picture that opens has exactly 12 pixels.
    std::vector<TColor> pixels;  // top row first, 4 x 3; empty when refused
    friend void PrintTo(const RleCase& c, std::ostream* os) { *os << c.what; }
};

// The delta case starts with one red pixel at the bottom left; moving 2 right and 1 up from column
// 1 reaches column 3 of the middle row, where blue is drawn. Moving up by 3 from the bottom row
// lands just above the picture and ends it, so the 9, 9 behind it are not read as a run; moving up
// by 4 is refused. In RLE4 the run 3, 0x12 alternates to 1, 2, 1.
const RleCase kRleCases[] = {
    {"runs and line ends, bottom row first",
     Rle8({4, 1, 0, 0, 2, 2, 2, 3, 0, 0, 1, 0, 3, 2, 0, 1}),
     {K, G, G, G, G, G, B, B, R, R, R, R}},
    {"absolute run of 3 with its padding byte",
     Rle8({0, 3, 1, 2, 3, 0, 1, 1, 0, 1}),
     {K, K, K, K, K, K, K, K, R, G, B, R}},
    {"absolute run of 4, no padding", Rle8({0, 4, 3, 2, 1, 0, 0, 1}), {K, K, K, K, K, K, K, K, B, G, R, K}},
    {"delta skips pixels, which stay black",
     Rle8({1, 1, 0, 2, 2, 1, 1, 3, 0, 1}),
     {K, K, K, K, K, K, K, B, R, K, K, K}},
    {"end of bitmap early", Rle8({2, 2, 0, 1}), {K, K, K, K, K, K, K, K, G, G, K, K}},
    {"data ends without an end code", Rle8({2, 3}), {K, K, K, K, K, K, K, K, B, B, K, K}},
    {"a line end after the last row ends the picture",
     Rle8({4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 0xFF, 0xFF}),
     {B, B, B, B, G, G, G, G, R, R, R, R}},
    {"delta to the top edge ends the picture", Rle8({4, 1, 0, 2, 0, 3, 9, 9}), {K, K, K, K, K, K, K, K, R, R, R, R}},
    {"RLE4 runs alternate the two nibbles", Rle4({3, 0x12, 0, 1}), {K, K, K, K, K, K, K, K, R, G, R, K}},
    {"RLE4 run of one: the unused nibble is not an index", Rle4({1, 0x3F, 0, 1}), {K, K, K, K, K, K, K, K, B, K, K, K}},
    {"RLE4 absolute run of 3 nibbles, padded to a word",
     Rle4({0, 3, 0x32, 0x10, 1, 0x22, 0, 1}),
     {K, K, K, K, K, K, K, K, B, G, R, G}},
    {"run past the row end", Rle8({5, 1}), {}},
    {"absolute run past the row end", Rle8({0, 0, 0, 5, 1, 1, 1, 1, 1, 0}), {}},
    {"delta past the right edge", Rle8({0, 2, 5, 0}), {}},
    {"delta past the top", Rle8({0, 2, 0, 4}), {}},
    {"code cut in half", Rle8({2, 1, 4}), {}},
    {"delta cut short", Rle8({0, 2, 1}), {}},
    {"absolute run cut short", Rle8({0, 4, 1, 2}), {}},
    {"index past the table reads as black", Rle8({2, 4, 1, 1, 0, 1}), {K, K, K, K, K, K, K, K, K, K, R, K}},
    {"RLE4 absolute index past the table", Rle4({0, 3, 0x12, 0x50}), {K, K, K, K, K, K, K, K, R, G, K, K}},
    {"RLE4 run's second nibble past the table", Rle4({2, 0x14}), {K, K, K, K, K, K, K, K, R, K, K, K}},
};

class BmpRunLength : public testing::TestWithParam<RleCase> {};

TEST_P(BmpRunLength, Codes) {
    const RleCase& c = GetParam();
    const std::vector<std::uint8_t> bytes = c.file.Build();
    if (c.pixels.empty()) {
        // A stream cut short gets this message too, whereas missing bytes in uncompressed pixels
        // are a read error.
        EXPECT_EQ(Outcome(bytes), kInvalid);
        return;
    }
    std::unique_ptr<TBitmap> b;
    ASSERT_NO_THROW(b = Read(bytes));
    // The indices are resolved while decoding, so the result is a 24-bit bitmap, even for the
    // 4-bit files.
    EXPECT_EQ(b->BitCount(), 24);
    std::vector<TColor> got;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) got.push_back(b->GetPixel(x, y));
    EXPECT_EQ(got, c.pixels);
}

INSTANTIATE_TEST_SUITE_P(BmpRead, BmpRunLength, testing::ValuesIn(kRleCases), NameByWhat());

// The checks on the kept bytes have to come before SetPixel, which discards them.
TEST(BmpRead, ACompressedFileIsKeptUntilTheFirstChange) {
    const std::vector<std::uint8_t> bytes = Rle8({4, 1, 0, 1}).Build();
    const auto b = Read(bytes);
    EXPECT_TRUE(std::ranges::equal(b->OriginalFile(), bytes));
    // As long as nothing has changed, saving returns the file byte for byte, still compressed,
    // although the pixels in memory are already 24-bit.
    EXPECT_EQ(Write(*b), bytes);
    EXPECT_EQ(b->Format().header, BmpHeaderKind::Info);
    EXPECT_TRUE(b->Format().colorTable.empty());

    b->SetPixel(0, 0, clWhite);
    EXPECT_TRUE(b->OriginalFile().empty());
    // Without the kept bytes, saving has to encode the current pixels, and the file comes out with
    // 24 bits.
    const auto again = Read(Write(*b));
    EXPECT_EQ(again->BitCount(), 24);
    EXPECT_EQ(again->GetPixel(0, 0), clWhite);
    // The codes drew one red run in the bottom row, which is y = 2 here; it must survive the
    // change and the second reading, like the black pixel beside the changed one.
    EXPECT_EQ(again->GetPixel(0, 2), R);
    EXPECT_EQ(again->GetPixel(1, 0), K);
}

}  // namespace
