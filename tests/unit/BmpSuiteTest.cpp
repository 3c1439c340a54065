// The BMP Suite (public domain): good files must show as their reference
// renderings, questionable ones open or are refused as listed, bad ones are
// refused with one of the two BMP messages.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/BmpTestSupport.h"
#include "picture/Exceptions.h"

using namespace bmptest;

namespace {

struct Good {
    const char* file;
    const char* reference;
    int tolerance;  // the references of these files are off by 1 in some samples
    int bitCount;   // as stored: RLE files become the 24-bit display format
    bool core;
    bool topDown;
    bool keepsFile;  // run-length compressed: saved back byte for byte
};

const Good kGood[] = {
    {"pal1.bmp", "pal1.png", 0, 1, false, false, false},
    {"pal1bg.bmp", "pal1bg.png", 0, 1, false, false, false},
    {"pal1wb.bmp", "pal1.png", 0, 1, false, false, false},
    {"pal4.bmp", "pal4.png", 0, 4, false, false, false},
    {"pal4rle.bmp", "pal4.png", 0, 24, false, false, true},
    {"pal8-0.bmp", "pal8.png", 1, 8, false, false, false},
    {"pal8.bmp", "pal8.png", 1, 8, false, false, false},
    {"pal8nonsquare.bmp", "pal8nonsquare-e.png", 1, 8, false, false, false},
    {"pal8os2.bmp", "pal8.png", 1, 8, true, false, false},
    {"pal8rle.bmp", "pal8.png", 1, 24, false, false, true},
    {"pal8topdown.bmp", "pal8.png", 1, 8, false, true, false},
    {"pal8v4.bmp", "pal8.png", 1, 8, false, false, false},
    {"pal8v5.bmp", "pal8.png", 1, 8, false, false, false},
    {"pal8w124.bmp", "pal8w124.png", 1, 8, false, false, false},
    {"pal8w125.bmp", "pal8w125.png", 1, 8, false, false, false},
    {"pal8w126.bmp", "pal8w126.png", 1, 8, false, false, false},
    {"rgb16-565.bmp", "rgb16-565.png", 1, 16, false, false, false},
    {"rgb16-565pal.bmp", "rgb16-565.png", 1, 16, false, false, false},
    {"rgb16.bmp", "rgb16.png", 1, 16, false, false, false},
    {"rgb24.bmp", "rgb24.png", 0, 24, false, false, false},
    {"rgb24pal.bmp", "rgb24.png", 0, 24, false, false, false},
    {"rgb32.bmp", "rgb24.png", 0, 32, false, false, false},
    {"rgb32bf.bmp", "rgb24.png", 0, 32, false, false, false},
};

TEST(BmpSuite, EveryGoodFileShowsAsItsReference) {
    for (const Good& g : kGood) {
        SCOPED_TRACE(g.file);
        const auto b = Read(ReadFileBytes(DataPath(std::string("g/") + g.file)));
        const RgbaImage ref = ReadPng(DataPath(std::string("ref/") + g.reference));
        ASSERT_EQ(b->Width(), ref.width);
        ASSERT_EQ(b->Height(), ref.height);
        std::string first;
        EXPECT_EQ(CountDifferences(*b, ref, g.tolerance, &first), 0) << first;
        EXPECT_EQ(b->BitCount(), g.bitCount);
        EXPECT_EQ(b->Format().header == BmpHeaderKind::Core, g.core);
        EXPECT_EQ(b->Format().topDown, g.topDown);
        EXPECT_EQ(!b->OriginalFile().empty(), g.keepsFile);
    }
}

TEST(BmpSuite, TablesAndMasksAreKeptAsTheFileHasThem) {
    const auto pal8 = Read(ReadFileBytes(DataPath("g/pal8.bmp")));
    EXPECT_EQ(pal8->Format().colorTable.size(), 252u);
    const auto pal4 = Read(ReadFileBytes(DataPath("g/pal4.bmp")));
    EXPECT_EQ(pal4->Format().colorTable.size(), 12u);
    const auto full = Read(ReadFileBytes(DataPath("g/pal8-0.bmp")));  // a count of 0 means all 256
    EXPECT_EQ(full->Format().colorTable.size(), 256u);
    const auto optional = Read(ReadFileBytes(DataPath("g/rgb24pal.bmp")));
    EXPECT_EQ(optional->Format().colorTable.size(), 256u);

    const auto bf = Read(ReadFileBytes(DataPath("g/rgb32bf.bmp")));
    EXPECT_TRUE(bf->Format().bitFields);
    EXPECT_EQ(bf->Format().masks, (ChannelMasks{0xFF000000, 0x00000FF0, 0x00FF0000, 0}));
    const auto plain16 = Read(ReadFileBytes(DataPath("g/rgb16.bmp")));
    EXPECT_FALSE(plain16->Format().bitFields);
    EXPECT_EQ(plain16->Format().masks, kMasks555);
    const auto m565 = Read(ReadFileBytes(DataPath("g/rgb16-565.bmp")));
    EXPECT_TRUE(m565->Format().bitFields);
    EXPECT_EQ(m565->Format().masks, kMasks565);

    const auto nonsquare = Read(ReadFileBytes(DataPath("g/pal8nonsquare.bmp")));
    EXPECT_EQ(nonsquare->Format().xPelsPerMeter, 2835);
    EXPECT_EQ(nonsquare->Format().yPelsPerMeter, 1417);
}

struct Questionable {
    const char* file;
    const char* reference;  // nullptr: refused with `message`
    int tolerance;
    const char* message;
};

// Our answer for each questionable file. Undefined pixels of the RLE files
// are black; alpha is not shown, so the colour channels are compared.
const Questionable kQuestionable[] = {
    {"pal1p1.bmp", "pal1p1.png", 0, nullptr},
    {"pal2.bmp", "pal2.png", 0, nullptr},
    {"pal4rletrns.bmp", "pal4rletrns-b.png", 0, nullptr},
    {"pal8offs.bmp", "pal8.png", 1, nullptr},
    {"pal8os2sp.bmp", "pal8.png", 1, nullptr},
    {"pal8os2v2-16.bmp", "pal8.png", 1, nullptr},
    {"pal8os2v2.bmp", "pal8.png", 1, nullptr},
    {"pal8oversizepal.bmp", "pal8.png", 1, nullptr},
    {"pal8rletrns.bmp", "pal8rletrns-b.png", 1, nullptr},
    {"rgb16-231.bmp", "rgb16-231.png", 0, nullptr},
    {"rgb24jpeg.bmp", nullptr, 0, "Bitmap image is not valid"},
    {"rgb24largepal.bmp", "rgb24.png", 0, nullptr},
    {"rgb24lprof.bmp", "rgb24.png", 0, nullptr},
    {"rgb24png.bmp", nullptr, 0, "Bitmap image is not valid"},
    {"rgb24prof.bmp", "rgb24.png", 0, nullptr},
    {"rgb32-111110.bmp", "rgb24.png", 1, nullptr},  // 11-bit samples round to the nearer level
    {"rgb32bf-xbgr.bmp", "rgb24.png", 0, nullptr},
    {"rgb32fakealpha.bmp", "rgb24.png", 0, nullptr},
    {"rgb32h52.bmp", "rgb24.png", 0, nullptr},
    {"rgba16-4444.bmp", "rgba16-4444.png", 0, nullptr},
    {"rgba32.bmp", "rgba32.png", 0, nullptr},
    {"rgba32abf.bmp", "rgba32.png", 0, nullptr},
    {"rgba32h56.bmp", "rgba32.png", 0, nullptr},
};

TEST(BmpSuite, QuestionableFilesOpenOrAreRefusedAsListed) {
    for (const Questionable& q : kQuestionable) {
        SCOPED_TRACE(q.file);
        const std::vector<std::uint8_t> bytes = ReadFileBytes(DataPath(std::string("q/") + q.file));
        if (!q.reference) {
            EXPECT_EQ(RefusalMessage<Exception>([&] { Read(bytes); }), q.message);
            continue;
        }
        std::unique_ptr<TBitmap> b;
        ASSERT_NO_THROW(b = Read(bytes));
        const RgbaImage ref = ReadPng(DataPath(std::string("ref/") + q.reference));
        ASSERT_EQ(b->Width(), ref.width);
        ASSERT_EQ(b->Height(), ref.height);
        std::string first;
        EXPECT_EQ(CountDifferences(*b, ref, q.tolerance, &first), 0) << first;
    }
}

TEST(BmpSuite, AShortOs2TableEndsWhereThePixelsBegin) {
    const auto b = Read(ReadFileBytes(DataPath("q/pal8os2sp.bmp")));
    EXPECT_EQ(b->Format().colorTable.size(), 252u);
    EXPECT_EQ(b->Format().header, BmpHeaderKind::Core);
    // More entries than an index can name: only those an index can name stay.
    EXPECT_EQ(Read(ReadFileBytes(DataPath("q/pal8oversizepal.bmp")))->Format().colorTable.size(), 256u);
    // An alpha mask is kept with the others.
    EXPECT_EQ(Read(ReadFileBytes(DataPath("q/rgba32abf.bmp")))->Format().masks,
              (ChannelMasks{0xFF000000, 0x0000FF00, 0x000000FF, 0x00FF0000}));
    EXPECT_EQ(Read(ReadFileBytes(DataPath("q/rgba32h56.bmp")))->Format().masks,
              (ChannelMasks{0xFF000000, 0x0000FF00, 0x000000FF, 0x00FF0000}));
}

struct Bad {
    const char* file;
    const char* message;
};

const Bad kBad[] = {
    {"badbitcount.bmp", "Bitmap image is not valid"},
    {"badheadersize.bmp", "Bitmap image is not valid"},
    {"badpalettesize.bmp", "Stream read error"},  // ends inside the table it claims
    {"badplanes.bmp", "Bitmap image is not valid"},
    {"badrle.bmp", "Bitmap image is not valid"},
    {"badwidth.bmp", "Bitmap image is not valid"},
    {"reallybig.bmp", "Bitmap image is not valid"},  // 3,000,000 x 2,000,000
    {"rletopdown.bmp", "Bitmap image is not valid"},
    {"shortfile.bmp", "Stream read error"},
};

TEST(BmpSuite, BadFilesAreRefused) {
    for (const Bad& bad : kBad) {
        SCOPED_TRACE(bad.file);
        const std::vector<std::uint8_t> bytes = ReadFileBytes(DataPath(std::string("b/") + bad.file));
        EXPECT_EQ(RefusalMessage<Exception>([&] { Read(bytes); }), bad.message);
    }
}

// Files of the bad set whose pixels are all there: only fields that no pixel
// depends on are wrong, so a bitmap can be made and they open.
TEST(BmpSuite, BadFilesWithAllTheirPixelsOpen) {
    const char* const pal1Variants[] = {
        "badbitssize.bmp",  // image size beyond the file
        "baddens1.bmp",     // 30,000,000 by 3 pixels per metre
        "baddens2.bmp",
        "badfilesize.bmp",  // says it is 2 GB long
    };
    const RgbaImage ref = ReadPng(DataPath("ref/pal1.png"));
    for (const char* file : pal1Variants) {
        SCOPED_TRACE(file);
        std::unique_ptr<TBitmap> b;
        ASSERT_NO_THROW(b = Read(ReadFileBytes(DataPath(std::string("b/") + file))));
        ASSERT_EQ(b->Width(), ref.width);
        ASSERT_EQ(b->Height(), ref.height);
        std::string first;
        EXPECT_EQ(CountDifferences(*b, ref, 0, &first), 0) << first;
    }
}

// pal8badindex.bmp names entries past its 101-entry table: those pixels
// read as black, the others as their entry. Checked against the file's own
// table and indices.
TEST(BmpSuite, IndicesPastTheTableReadAsBlack) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(DataPath("b/pal8badindex.bmp"));
    std::unique_ptr<TBitmap> b;
    ASSERT_NO_THROW(b = Read(bytes));
    ASSERT_EQ(b->Width(), 127);
    ASSERT_EQ(b->Height(), 64);
    constexpr std::size_t kTable = 14 + 40, kEntries = 101, kPixels = 458, kStride = 128;
    int pastTable = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 127; ++x) {
            const std::uint8_t index = bytes.at(kPixels + std::size_t(63 - y) * kStride + std::size_t(x));
            TColor expected = clBlack;
            if (index < kEntries) {
                const std::uint8_t* e = bytes.data() + kTable + 4 * index;
                expected = RGBColor(e[2], e[1], e[0]);
            } else {
                ++pastTable;
            }
            ASSERT_EQ(b->GetPixel(x, y), expected) << x << "," << y;
        }
    }
    EXPECT_GT(pastTable, 0);
}

}  // namespace
