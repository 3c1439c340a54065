// The whole-bitmap paths of the pixel operations against the definition, one
// pixel at a time through the surface, on random pictures of every layout a
// bitmap can have; every byte of the pixel memory must agree, row padding
// included. Each test runs every instruction set the kernels are built for
// that this processor has.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ops/Operations.h"
#include "ops/KernelTargets.h"
#include "ops/RowKernels.h"
#include "picture/Bitmap.h"

namespace {

// A surface that offers no bitmap, so the operations take it pixel by pixel.
class PerPixelSurface : public PixelSurface {
public:
    explicit PerPixelSurface(TBitmap& b) : inner_(b) {}
    int Width() const override { return inner_.Width(); }
    int Height() const override { return inner_.Height(); }
    TColor Read(int x, int y) override { return inner_.Read(x, y); }
    void Write(int x, int y, TColor c) override { inner_.Write(x, y, c); }

private:
    BitmapSurface inner_;
};

struct Layout {
    std::string name;
    int bits;
    ChannelMasks masks;  // 16 and 32 bits
    int tableSize;       // 8 bits or fewer; 0 gives a random size up to 2^bits
};

const std::vector<Layout>& Layouts() {
    static const std::vector<Layout> layouts = {
        {"1 bit", 1, {}, 2},
        {"1 bit, one-entry table", 1, {}, 1},
        {"2 bits", 2, {}, 0},
        {"4 bits", 4, {}, 16},
        {"4 bits, short table", 4, {}, 0},
        {"8 bits", 8, {}, 256},
        {"8 bits, short table", 8, {}, 0},
        {"16 bits 555", 16, kMasks555, 0},
        {"16 bits 565", 16, kMasks565, 0},
        {"16 bits 444 with alpha", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0},
        {"16 bits odd masks", 16, {0x0007, 0x01F8, 0xFE00, 0}, 0},
        {"16 bits one-bit red", 16, {0x8000, 0x7C00, 0x03FF, 0}, 0},
        {"24 bits", 24, {}, 0},
        {"32 bits", 32, kMasks888, 0},
        {"32 bits with alpha", 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 0},
        {"32 bits with alpha over green", 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x0000F000}, 0},
        {"32 bits red low", 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, 0},
        {"32 bits ten per channel", 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, 0},
        {"32 bits narrow", 32, {0x00000F00, 0x000000F0, 0x0000000F, 0}, 0},
    };
    return layouts;
}

// A bitmap of the layout with random pixel bytes (padding too) and, where
// it has one, a random colour table that may be shorter than its indices.
std::unique_ptr<TBitmap> RandomBitmap(const Layout& layout, int w, int h, std::mt19937& rng) {
    DibFormat format;
    format.bitCount = layout.bits;
    if (layout.bits == 16 || layout.bits == 32) {
        format.masks = layout.masks;
        format.bitFields = true;
    }
    if (layout.bits <= 8) {
        const int most = 1 << layout.bits;
        const int size = layout.tableSize > 0 ? layout.tableSize : 1 + int(rng() % unsigned(most));
        // Some tables hold grays, which meet the filter's outputs exactly.
        const bool grays = rng() % 3 == 0;
        for (int i = 0; i < size; ++i) {
            const std::uint32_t c = std::uint32_t(rng());
            format.colorTable.push_back(grays ? GrayColor(int(c & 0xFF)) : (c & 0x00FFFFFF));
        }
    }
    auto b = std::make_unique<TBitmap>();
    b->Allocate(w, h, format);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = b->ScanLine(y);
        for (std::size_t i = 0; i < b->Stride(); ++i) row[i] = std::uint8_t(rng());
    }
    return b;
}

std::unique_ptr<TBitmap> CopyOf(const TBitmap& b) {
    auto copy = std::make_unique<TBitmap>();
    copy->Allocate(b.Width(), b.Height(), b.Format());
    for (int y = 0; y < b.Height(); ++y) std::memcpy(copy->ScanLine(y), b.ScanLine(y), b.Stride());
    return copy;
}

// The first byte where two bitmaps of one layout differ, as text; empty
// when they agree.
std::string FirstDifference(const TBitmap& expected, const TBitmap& actual) {
    for (int y = 0; y < expected.Height(); ++y) {
        const std::uint8_t* e = expected.ScanLine(y);
        const std::uint8_t* a = actual.ScanLine(y);
        for (std::size_t i = 0; i < expected.Stride(); ++i)
            if (e[i] != a[i])
                return "row " + std::to_string(y) + " byte " + std::to_string(i) + ": expected " +
                       std::to_string(e[i]) + ", got " + std::to_string(a[i]);
    }
    return {};
}

using Operation = std::function<void(PixelSurface&)>;

struct Named {
    const char* name;
    Operation fast;
    Operation definition;
};

const Named kOperations[] = {
    {"gray", ConvertToGray, ConvertToGrayPerPixel},
    {"high-pass", HighPassFilter, HighPassFilterPerPixel},
    {"gray then high-pass",
     [](PixelSurface& s) {
         ConvertToGray(s);
         HighPassFilter(s);
     },
     [](PixelSurface& s) {
         ConvertToGrayPerPixel(s);
         HighPassFilterPerPixel(s);
     }},
};

class FastPathTest : public testing::Test {
protected:
    void SetUp() override { targets_ = KernelTargets(); }
    void TearDown() override { UseKernelTarget(0); }

    // Runs every operation through the fast path on one bitmap from `make`
    // and pixel by pixel on another, at every instruction set.
    void ExpectSameAsDefinition(const std::function<std::unique_ptr<TBitmap>()>& make) {
        for (const KernelTarget& target : targets_) {
            UseKernelTarget(target.id);
            SCOPED_TRACE(target.name);
            for (const Named& op : kOperations) {
                SCOPED_TRACE(op.name);
                const std::unique_ptr<TBitmap> expected = make();
                const std::unique_ptr<TBitmap> actual = make();
                PerPixelSurface slow(*expected);
                BitmapSurface fast(*actual);
                op.definition(slow);
                op.fast(fast);
                const std::string difference = FirstDifference(*expected, *actual);
                ASSERT_EQ(difference, "");
            }
        }
    }

    void ExpectSameAsDefinition(const TBitmap& original) {
        ExpectSameAsDefinition([&] { return CopyOf(original); });
    }

private:
    std::vector<KernelTarget> targets_;
};

TEST_F(FastPathTest, SmallSizesOfEveryLayout) {
    std::mt19937 rng(1);
    for (const Layout& layout : Layouts()) {
        for (int w = 1; w <= 6; ++w) {
            for (int h = 1; h <= 7; ++h) {
                SCOPED_TRACE(layout.name + " " + std::to_string(w) + " x " + std::to_string(h));
                ExpectSameAsDefinition(*RandomBitmap(layout, w, h, rng));
            }
        }
    }
}

// Widths around the vector widths (16, 32 and 64 pixels) and heights that
// leave every remainder of a band of rows (8, 32 and 64 rows are worked at
// once), so that both ends of each row and of each band are ragged.
TEST_F(FastPathTest, RaggedSizesOfEveryLayout) {
    std::mt19937 rng(2);
    const int widths[] = {7, 17, 18, 33, 34, 35, 66, 67, 97, 130};
    const int heights[] = {33, 34, 35, 36, 37, 66, 67, 70, 99, 100};
    for (const Layout& layout : Layouts()) {
        for (int i = 0; i < 10; ++i) {
            const int w = widths[i], h = i % 2 ? heights[i] : 3 + int(rng() % 12);
            SCOPED_TRACE(layout.name + " " + std::to_string(w) + " x " + std::to_string(h));
            ExpectSameAsDefinition(*RandomBitmap(layout, w, h, rng));
        }
    }
}

// Rows wider than the high-pass wavefront is deep (up to about 190 steps
// from its first row to its last), so that a band also has steps with no
// row at either border, for every layout.
TEST_F(FastPathTest, WideRowsOfEveryLayout) {
    std::mt19937 rng(6);
    for (const Layout& layout : Layouts()) {
        const int w = 200 + int(rng() % 120), h = 66 + int(rng() % 5);
        SCOPED_TRACE(layout.name + " " + std::to_string(w) + " x " + std::to_string(h));
        ExpectSameAsDefinition(*RandomBitmap(layout, w, h, rng));
    }
}

// Pictures with more pixels than a 16-bit pixel has values are worked
// through tables of all the values.
TEST_F(FastPathTest, LargeSixteenBitPictures) {
    std::mt19937 rng(5);
    for (const Layout& layout : Layouts()) {
        if (layout.bits != 16) continue;
        SCOPED_TRACE(layout.name);
        ExpectSameAsDefinition(*RandomBitmap(layout, 331, 199, rng));
    }
}

TEST_F(FastPathTest, RandomSizesOfEveryLayout) {
    std::mt19937 rng(3);
    for (const Layout& layout : Layouts()) {
        for (int i = 0; i < 4; ++i) {
            const int w = 1 + int(rng() % 200), h = 1 + int(rng() % 40);
            SCOPED_TRACE(layout.name + " " + std::to_string(w) + " x " + std::to_string(h));
            ExpectSameAsDefinition(*RandomBitmap(layout, w, h, rng));
        }
    }
}

// Levels near the clamping limits: the filter's sums then sit at the ends
// of their range, on both sides of 0 and 255.
TEST_F(FastPathTest, ExtremeLevels) {
    std::mt19937 rng(4);
    const Layout layout{"24 bits", 24, {}, 0};
    const std::unique_ptr<TBitmap> b = RandomBitmap(layout, 70, 21, rng);
    for (int y = 0; y < b->Height(); ++y) {
        std::uint8_t* row = b->ScanLine(y);
        for (int x = 0; x < 3 * b->Width(); ++x) row[x] = (rng() % 2) ? 255 : std::uint8_t(rng() % 3);
    }
    ExpectSameAsDefinition(*b);
}

// 8-bit gray pictures whose table is every gray in order look their levels
// up in a table that changes nothing; with one entry off the ramp (another
// gray, or a colour of the right red), some of their tables change again.
TEST_F(FastPathTest, GrayRampTables) {
    std::mt19937 rng(8);
    const struct {
        const char* name;
        int entry;
        TColor color;
    } cases[] = {
        {"every gray", 0, GrayColor(0)},
        {"a gray repeated", 37, GrayColor(38)},
        {"a colour of the same red", 200, RGBColor(200, 200, 201)},
        {"the last entry", 255, RGBColor(255, 254, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout layout{"8 bits", 8, {}, 256};
        const std::unique_ptr<TBitmap> b = RandomBitmap(layout, 83, 37, rng);
        std::vector<TColor> table;
        for (int i = 0; i < 256; ++i) table.push_back(GrayColor(i));
        table[std::size_t(c.entry)] = c.color;
        b->SetColorTable(table);
        ExpectSameAsDefinition(*b);
    }
}

// A new bitmap holds no memory until written; both paths see it white.
TEST_F(FastPathTest, NewWhiteBitmap) {
    ExpectSameAsDefinition([] {
        auto b = std::make_unique<TBitmap>();
        b->SetSize(37, 9);
        return b;
    });
}

// The byte table under the colour-table paths, on every index with tables
// whose neighbouring entries share no pattern, at every offset into a vector
// and in place.
TEST(ByteLookupTest, EveryIndexAtEveryTarget) {
    std::mt19937 rng(11);
    std::uint8_t table[256];
    for (std::uint8_t& t : table) t = std::uint8_t(rng());
    std::vector<std::uint8_t> src(256 * 3 + 77);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::uint8_t(i < 512 ? i * 167 : rng());
    for (const KernelTarget& target : KernelTargets()) {
        UseKernelTarget(target.id);
        SCOPED_TRACE(target.name);
        for (std::size_t start : {0, 1, 31}) {
            const std::size_t n = src.size() - start;
            std::vector<std::uint8_t> dst(n), inPlace(src.begin() + std::ptrdiff_t(start), src.end());
            LookupBytes(src.data() + start, dst.data(), n, table);
            LookupBytes(inPlace.data(), inPlace.data(), n, table);
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(dst[i], table[src[start + i]]) << "index " << int(src[start + i]) << " at " << i;
                ASSERT_EQ(inPlace[i], dst[i]) << "at " << i;
            }
        }
    }
    UseKernelTarget(0);
}

}  // namespace
