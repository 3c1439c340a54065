// Writing BMP data: the exact layout, and round trips through the reader
// and through ImageMagick.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "support/BmpTestSupport.h"
#include "picture/Exceptions.h"
#include "support/TempFolder.h"

using namespace bmptest;

namespace {

// Allocates a bitmap and sets its raw pixels from `raw` (rows top first);
// bytes past each row's pixels hold garbage, as memory may.
std::unique_ptr<TBitmap> Make(int w, int h, DibFormat format, const std::vector<std::uint32_t>& raw) {
    auto b = std::make_unique<TBitmap>();
    b->Allocate(w, h, std::move(format));
    for (int y = 0; y < h; ++y) std::memset(b->ScanLine(y), 0xA5, b->Stride());
    // `raw` must hold at least w * h values. Row y starts at index y * w, so with w = 3 the first
    // pixel of the second row is raw[3]. The pixels go in after the 0xA5 fill, because the fill
    // covers the whole stride and would wipe them.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->SetRawPixel(x, y, raw[std::size_t(y) * w + x]);
    return b;
}

// Sets only the depth and the table. Everything else keeps the defaults of DibFormat, so a test
// that needs a core header, top-down rows, bit fields or a resolution sets them itself before
// calling Make.
DibFormat Format(int bits, std::vector<TColor> table = {}) {
    DibFormat f;
    f.bitCount = bits;
    f.colorTable = std::move(table);
    return f;
}

// The two resolutions differ so that swapping them would show, and the table has 3 entries rather
// than 256 so that the count field has to carry the real number.
TEST(BmpWrite, InformationHeaderTableAndPaddedRowsBottomFirst) {
    DibFormat f = Format(8, {clBlack, clWhite, RGBColor(10, 20, 30)});
    f.xPelsPerMeter = 2835;
    f.yPelsPerMeter = 1417;
    const auto b = Make(3, 2, f,
                        {0, 1, 2,    // top row
                         2, 1, 0});  // bottom row
    ByteWriter want;
    // The pixels start at 14 + 40 + 3 * 4 = 66. Each row of 3 bytes is padded to 4, so two rows
    // take 8 and the file ends at 74.
    want.U8('B').U8('M').U32(74).U16(0).U16(0).U32(66);  // signature, file size, reserved, pixel offset
    want.U32(40).I32(3).I32(2).U16(1).U16(8);            // header size, width, height, planes, bits
    want.U32(0).U32(8).I32(2835).I32(1417);              // BI_RGB, image size, resolution
    want.U32(3).U32(0);                                  // colours written, important
    want.U32(0x000000).U32(0xFFFFFF).U32(0x0A141E);      // blue, green, red, 0 each
    // The padding byte is expected to be 0 although Make left 0xA5 in the bitmap's memory, so the
    // writer cannot simply copy whole rows.
    want.U8(2).U8(1).U8(0).U8(0);                        // bottom row, one byte of padding
    want.U8(0).U8(1).U8(2).U8(0);                        // top row
    EXPECT_EQ(Write(*b), want.Get());
}

// Three masks of 4 bytes follow the 40-byte header, which puts the pixels at 14 + 40 + 12 = 66.
// One 16-bit pixel takes 2 bytes and is padded to 4, so two rows end the file at 74.
TEST(BmpWrite, BitFieldsTopDown) {
    DibFormat f = Format(16);
    f.bitFields = true;
    f.masks = kMasks565;
    f.topDown = true;
    const auto b = Make(1, 2, f, {0xF800, 0x001F});
    ByteWriter want;
    want.U8('B').U8('M').U32(74).U32(0).U32(66);
    want.U32(40).I32(1).I32(-2).U16(1).U16(16);      // negative height: top row first
    want.U32(3).U32(8).I32(0).I32(0).U32(0).U32(0);  // BI_BITFIELDS
    want.U32(0xF800).U32(0x07E0).U32(0x001F);        // red, green, blue masks
    want.U16(0xF800).U16(0).U16(0x001F).U16(0);      // top row, then bottom, each padded
    EXPECT_EQ(Write(*b), want.Get());
}

// A core header has no field for the number of colours, so the pixel offset alone shows where the
// table ends: 14 + 12 + 2 * 3 = 32 here. Three 4-bit pixels need 2 bytes, padded to 4, giving 36
// in total.
TEST(BmpWrite, CoreHeaderWithThreeByteEntries) {
    DibFormat f = Format(4, {RGBColor(255, 0, 0), RGBColor(0, 0, 255)});
    f.header = BmpHeaderKind::Core;
    const auto b = Make(3, 1, f, {1, 0, 1});
    ByteWriter want;
    want.U8('B').U8('M').U32(36).U32(0).U32(32);
    want.U32(12).U16(3).U16(1).U16(1).U16(4);  // size, 16-bit width and height, planes, bits
    want.U8(0).U8(0).U8(255);                  // red as blue, green, red
    want.U8(255).U8(0).U8(0);                  // blue
    want.U8(0x10).U8(0x10).U8(0).U8(0);        // pixels 1, 0, 1; the unused nibble and padding are 0
    EXPECT_EQ(Write(*b), want.Get());
}

// At 24 bits the pixels hold colours and not indices, yet the table still takes its 4 bytes and
// moves the pixels from 54 to 58. Leaving it out would change the offset, the file size and the
// colour count together.
TEST(BmpWrite, AnOptionalTableOfADeepBitmapIsWritten) {
    const auto b = Make(1, 1, Format(24, {RGBColor(1, 2, 3)}), {0x112233});
    ByteWriter want;
    want.U8('B').U8('M').U32(62).U32(0).U32(58);
    want.U32(40).I32(1).I32(1).U16(1).U16(24).U32(0).U32(4).I32(0).I32(0);
    want.U32(1).U32(0);  // one entry written
    want.U32(0x010203);  // the entry
    want.U8(0x33).U8(0x22).U8(0x11).U8(0);
    EXPECT_EQ(Write(*b), want.Get());
}

// Three pixels of value 1 fill the top three bits, 1110 0000 = 0xE0. With the 0xA5 fill left in
// the low five bits the byte would be 0xE5. The size is asserted first because the last four bytes
// are then taken by position.
TEST(BmpWrite, UnusedBitsOfTheLastByteAreZero) {
    const auto b = Make(3, 1, Format(1, {clBlack, clWhite}), {1, 1, 1});
    const std::vector<std::uint8_t> bytes = Write(*b);
    ASSERT_EQ(bytes.size(), 14u + 40 + 8 + 4);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<std::uint8_t>{0xE0, 0, 0, 0}));
}

// A bitmap without a size gives no bytes at all, not a file of zero width. One that has a size but
// was never drawn on gives a complete white file in the display format.
TEST(BmpWrite, EmptyAndNeverDrawnBitmaps) {
    TBitmap empty;
    EXPECT_TRUE(Write(empty).empty());

    TBitmap white;
    white.SetSize(5, 3);
    const std::vector<std::uint8_t> bytes = Write(white);
    EXPECT_TRUE(white.IsUnallocatedWhite());  // saving takes no pixel memory
    const auto back = Read(bytes);
    EXPECT_EQ(back->BitCount(), DibFormat::Display().bitCount);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(back->GetPixel(x, y), clWhite);
    // 5 pixels of 3 bytes: one byte of padding, zero.
    EXPECT_EQ(bytes[14 + 40 + 15], 0);
}

// By these masks 0x10802030 is red 0x10, alpha 0x80, green 0x20 and blue 0x30, and 0xFF00FFFF is
// white with alpha 0. The alpha values differ from the colours, so a channel read through the
// wrong mask would change GetPixel.
TEST(BmpWrite, AlphaMaskIsNotWrittenButTheColoursSurvive) {
    DibFormat f = Format(32);
    f.bitFields = true;
    f.masks = ChannelMasks{0xFF000000, 0x0000FF00, 0x000000FF, 0x00FF0000};
    const auto b = Make(2, 1, f, {0x10802030, 0xFF00FFFF});
    const auto back = Read(Write(*b));
    EXPECT_EQ(back->Format().masks, (ChannelMasks{0xFF000000, 0x0000FF00, 0x000000FF, 0}));
    EXPECT_EQ(back->GetPixel(0, 0), b->GetPixel(0, 0));
    EXPECT_EQ(back->GetPixel(1, 0), b->GetPixel(1, 0));
}

// ---- Round trips ------------------------------------------------------------

void ExpectSamePicture(const TBitmap& a, const TBitmap& b) {
    // The sizes are asserted because the loops below use the size of `a` to read both bitmaps. A
    // failed ASSERT returns from this helper only, and the calling test goes on. Tables and masks
    // are left to the callers.
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    EXPECT_EQ(a.BitCount(), b.BitCount());
    EXPECT_EQ(a.Format().header, b.Format().header);
    EXPECT_EQ(a.Format().topDown, b.Format().topDown);
    EXPECT_EQ(a.Format().bitFields, b.Format().bitFields);
    // Differences are counted so that a broken picture gives one failure instead of one for each
    // pixel.
    int wrong = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) wrong += a.GetPixel(x, y) != b.GetPixel(x, y);
    EXPECT_EQ(wrong, 0);
}

const char* const kGoodFiles[] = {
    "pal1.bmp",   "pal1bg.bmp",        "pal1wb.bmp",   "pal4.bmp",     "pal4rle.bmp",     "pal8-0.bmp",
    "pal8.bmp",   "pal8nonsquare.bmp", "pal8os2.bmp",  "pal8rle.bmp",  "pal8topdown.bmp", "pal8v4.bmp",
    "pal8v5.bmp", "pal8w124.bmp",      "pal8w125.bmp", "pal8w126.bmp", "rgb16-565.bmp",   "rgb16-565pal.bmp",
    "rgb16.bmp",  "rgb24.bmp",         "rgb24pal.bmp", "rgb32.bmp",    "rgb32bf.bmp",
};

TEST(BmpRoundTrip, EveryGoodSuiteFile) {
    for (const char* name : kGoodFiles) {
        SCOPED_TRACE(name);
        const auto original = Read(ReadFileBytes(DataPath(std::string("g/") + name)));
        const std::vector<std::uint8_t> saved = Write(*original);
        const auto back = Read(saved);
        ExpectSamePicture(*original, *back);
        EXPECT_EQ(back->Format().colorTable, original->Format().colorTable);
        EXPECT_EQ(back->Format().masks, original->Format().masks);
        EXPECT_EQ(back->Format().xPelsPerMeter, original->Format().xPelsPerMeter);
        // Written again, the same bytes: nothing drifts.
        if (original->OriginalFile().empty()) {
            // This compares two outputs of the writer, not the output with the suite's file, whose
            // header may be of another kind. Bitmaps that keep their original file do not get
            // here.
            EXPECT_EQ(Write(*back), saved);
        }
    }
}

// `what` is more than a label for failures: the ImageMagick test searches it for "1-2-3" and
// "10-10-10" to leave those layouts out, so renaming them changes what is tested.
struct Layout {
    const char* what;
    int bits;
    BmpHeaderKind header;
    bool topDown;
    bool bitFields;
    ChannelMasks masks;
};

// Empty masks are for layouts without bit fields; RandomBitmap calls SetDefaultMasks for them. The
// 1-2-3 entry puts red in the lowest bit, then two bits of green and three of blue, so both the
// order and the widths are unusual.
const Layout kLayouts[] = {
    {"1 bit", 1, BmpHeaderKind::Info, false, false, {}},
    {"1 bit, core", 1, BmpHeaderKind::Core, false, false, {}},
    {"2 bits", 2, BmpHeaderKind::Info, false, false, {}},
    {"4 bits", 4, BmpHeaderKind::Info, true, false, {}},
    {"4 bits, core", 4, BmpHeaderKind::Core, false, false, {}},
    {"8 bits", 8, BmpHeaderKind::Info, false, false, {}},
    {"8 bits, top-down", 8, BmpHeaderKind::Info, true, false, {}},
    {"8 bits, core", 8, BmpHeaderKind::Core, false, false, {}},
    {"16 bits, 5-5-5", 16, BmpHeaderKind::Info, false, false, {}},
    {"16 bits, 5-6-5 fields", 16, BmpHeaderKind::Info, true, true, kMasks565},
    {"16 bits, 1-2-3 fields", 16, BmpHeaderKind::Info, false, true, {0x0001, 0x0006, 0x0038, 0}},
    {"24 bits", 24, BmpHeaderKind::Info, false, false, {}},
    {"24 bits, top-down", 24, BmpHeaderKind::Info, true, false, {}},
    {"24 bits, core", 24, BmpHeaderKind::Core, false, false, {}},
    {"32 bits", 32, BmpHeaderKind::Info, false, false, {}},
    {"32 bits, 10-10-10 fields", 32, BmpHeaderKind::Info, true, true, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}},
};

// A bitmap of an awkward size in `layout`, its raw pixels random.
std::unique_ptr<TBitmap> RandomBitmap(const Layout& l, int w, int h, unsigned seed) {
    DibFormat f = Format(l.bits);
    f.header = l.header;
    f.topDown = l.topDown;
    f.bitFields = l.bitFields;
    f.masks = l.masks;
    // The standard fixes the sequence of mt19937, so a given seed makes the same bitmap on every
    // run and a failure can be repeated.
    std::mt19937 rng(seed);
    // The table is full, 16 entries for 4 bits, so every random index names an entry.
    if (l.bits <= 8) {
        for (int i = 0; i < (1 << l.bits); ++i) f.colorTable.push_back(TColor(rng() & 0xFFFFFF));
    }
    f.SetDefaultMasks();
    // The bits of a raw pixel that carry an index or a colour. Bit fields are looked at first,
    // since they override the depth: the 1-2-3 masks join to 0x3F, while plain 16-bit pixels use
    // 0x7FFF. Random values are cut to these bits because the round trip compares raw pixels.
    const std::uint32_t used = f.bitFields    ? (f.masks.red | f.masks.green | f.masks.blue)
                               : l.bits <= 8  ? (1u << l.bits) - 1
                               : l.bits == 16 ? 0x7FFFu
                                              : 0xFFFFFFu;
    std::vector<std::uint32_t> raw(std::size_t(w) * h);
    for (auto& v : raw) v = std::uint32_t(rng()) & used;
    return Make(w, h, f, raw);
}

TEST(BmpRoundTrip, EveryDepthAndHeaderKind) {
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.what);
        // An odd width exercises the row ends: 47 pixels leave one bit unused at 1 bit and one
        // nibble at 4 bits, and at 24 bits their 141 bytes are padded to 144.
        const auto b = RandomBitmap(l, 47, 33, 11);
        const auto back = Read(Write(*b));
        ExpectSamePicture(*b, *back);
        EXPECT_EQ(back->Format().colorTable, b->Format().colorTable);
        EXPECT_EQ(back->Format().masks, b->Format().masks);
        // Raw values are compared as well as colours, because two table entries may hold the same
        // colour and hide a wrong index.
        for (int y = 0; y < b->Height(); ++y)
            for (int x = 0; x < b->Width(); ++x) ASSERT_EQ(back->RawPixel(x, y), b->RawPixel(x, y));
    }
}

TEST(BmpRoundTrip, TheDisplayFormatAfterAChangeToACompressedFile) {
    const auto rle = Read(ReadFileBytes(DataPath("g/pal8rle.bmp")));
    // The change has to come before Write, since an untouched run-length file is saved back as it
    // was. The empty OriginalFile below shows that the saved file is no longer compressed.
    rle->SetPixel(3, 4, RGBColor(1, 2, 3));
    const auto back = Read(Write(*rle));
    EXPECT_EQ(back->BitCount(), 24);
    EXPECT_TRUE(back->OriginalFile().empty());
    ExpectSamePicture(*rle, *back);
}

// ---- ImageMagick reads what we write ---------------------------------------

bool HaveImageMagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// The picture ImageMagick decodes from `path`, as 8-bit RGB rows top first;
// empty when it refuses it.
std::vector<std::uint8_t> DecodeWithImageMagick(const std::string& path) {
    // The rgb:- output is bare samples on standard output, 3 bytes a pixel with no header, so the
    // caller has to know the dimensions.
    const std::string command = "convert '" + path + "' -depth 8 rgb:- 2>/dev/null";
    std::vector<std::uint8_t> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::uint8_t chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.insert(out.end(), chunk, chunk + n);
    // A failed command may already have sent part of the picture. Dropping it makes the caller's
    // size check fail instead of comparing half a picture.
    if (pclose(pipe) != 0) out.clear();
    return out;
}

// The format string has no line end, so the result can be compared directly with text such as "47
// 33". The exit status is not looked at, as the caller judges the text itself.
std::string IdentifyWithImageMagick(const std::string& path) {
    const std::string command = "identify -format '%w %h' '" + path + "' 2>/dev/null";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char chunk[256];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    pclose(pipe);
    return out;
}

TEST(BmpWrite, ImageMagickReadsTheSavedFilesAsWeDo) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder dir;
    ASSERT_FALSE(dir.Path().empty());
    std::vector<std::pair<std::string, std::unique_ptr<TBitmap>>> pictures;
    for (const char* name : kGoodFiles)
        pictures.emplace_back(name, Read(ReadFileBytes(DataPath(std::string("g/") + name))));
    for (const Layout& l : kLayouts) {
        if (l.bits == 2) continue;  // Windows CE only; ImageMagick does not read it
        // ImageMagick 6 widens channels of other widths than 5, 6 or 8 bits
        // by shifting alone (a 1-bit channel reads 128): no reference there.
        if (std::string(l.what).find("1-2-3") != std::string::npos ||
            std::string(l.what).find("10-10-10") != std::string::npos)
            continue;
        pictures.emplace_back(l.what, RandomBitmap(l, 47, 33, 5));
    }
    for (auto& [name, picture] : pictures) {
        SCOPED_TRACE(name);
        if (!picture->OriginalFile().empty()) picture->SetPixel(0, 0, clBlack);  // write our own layout
        const std::string path = dir.Path("saved.bmp");
        WriteFileBytes(path, Write(*picture));
        // The dimensions are checked separately because the bare samples do not show them: 47 x 33
        // and 33 x 47 both give 4653 bytes.
        EXPECT_EQ(IdentifyWithImageMagick(path),
                  std::to_string(picture->Width()) + " " + std::to_string(picture->Height()));
        const std::vector<std::uint8_t> rgb = DecodeWithImageMagick(path);
        // Asserted before the loops, which index into `rgb` by the size of the picture.
        ASSERT_EQ(rgb.size(), std::size_t(picture->Width()) * picture->Height() * 3);
        // 5- and 6-bit samples: ImageMagick repeats the top bits, we round.
        const int tolerance = picture->BitCount() == 16 ? 1 : 0;
        int wrong = 0;
        for (int y = 0; y < picture->Height(); ++y) {
            for (int x = 0; x < picture->Width(); ++x) {
                const std::uint8_t* p = rgb.data() + (std::size_t(y) * picture->Width() + x) * 3;
                const TColor c = picture->GetPixel(x, y);
                // The tolerance of 1 covers cases such as the 5-bit sample 3: repeating its top
                // bits gives 24, while rounding 3 * 255 / 31 = 24.7 gives 25.
                wrong += std::abs(p[0] - RedOf(c)) > tolerance || std::abs(p[1] - GreenOf(c)) > tolerance ||
                         std::abs(p[2] - BlueOf(c)) > tolerance;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
