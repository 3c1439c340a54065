// The blits that read what is under them (AlphaBlend, TransparentBlt,
// MaskBlt, PlgBlt), and pictures larger than one image holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "formats/metafile/Metafile.h"
#include "formats/metafile/MetafileBlend.h"
#include "formats/metafile/MetafileFormat.h"
#include "picture/Exceptions.h"
#include "support/BmpBytes.h"
#include "support/Files.h"
#include "support/LittleEndian.h"
#include "support/MetafileFiles.h"
#include "support/Refusal.h"

using namespace metafile_tests;

namespace {

// The bit pattern of the float 1.0. Records are built from 32-bit integers, so a float field has
// to be given as its bits; a plain 1 there would read as a number close to zero.
constexpr std::int32_t kFloatOne = 0x3F800000;
// Red at alpha 128 adds 0x80. The blue below keeps 255 - 128 = 127 parts of 255, which is 0x7F,
// and the alpha comes to 0x80 + 0x7F = 0xFF.
constexpr std::uint32_t kBlendedRedOverBlue = 0xFF80007F;  // red at half over blue, each channel rounded

// A bitmap as records embed it: header with colour table, then the rows.
struct EmbeddedDib {
    Bytes info, bits;
};

// Cuts the DIB by counting back from its end, so the lengths of the header and colour table need
// not be known here. This holds only while Dib() puts the pixels last and adds nothing after them.
EmbeddedDib Embedded(const BmpBytes& bmp) {
    const Bytes dib = bmp.Dib();
    const auto split = dib.end() - std::ptrdiff_t(bmp.pixels.size());
    return {Bytes(dib.begin(), split), Bytes(split, dib.end())};
}

// A bitmap of `bitCount` bits per pixel from values given top row first:
// 0xRRGGBB (0xAARRGGBB at 32 bits), or indexes into `table`.
EmbeddedDib Bitmap(int width, int height, unsigned bitCount, const std::vector<std::uint32_t>& values,
                   const std::vector<std::uint32_t>& table = {}) {
    BmpBytes bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.bitCount = bitCount;
    bmp.table = table;
    bmp.pixels = PackRows(width, height, int(bitCount), values);
    return Embedded(bmp);
}

// A 1-bit mask: 1 where `set`, from values given top row first.
EmbeddedDib Mask(int width, int height, const std::vector<std::uint32_t>& set) {
    // The values are indexes into a two-entry table, so a 0 means black and a 1 means white.
    return Bitmap(width, height, 1, set, {0x000000, 0xFFFFFF});
}

// Records whose fixed fields are followed by bitmaps: the fields before
// each bitmap's location, the location (offBmi, cbBmi, offBits, cbBits)
// filled in as the bitmaps are laid after the fixed part.
class BlitRecord {
public:
    // `fixedSize` counts every byte before the first bitmap, including the 8 bytes of type and
    // size. It must be known from the start, because Dib() works out offsets before the later
    // fields have been added. The size is written as 0 here and filled in by Build().
    BlitRecord(std::uint32_t type, std::size_t fixedSize) : fixed_(fixedSize) {
        Append32(record_, type);
        Append32(record_, 0);
    }
    BlitRecord& Fields(const std::vector<std::int32_t>& values) {
        for (std::int32_t v : values) Append32(record_, std::uint32_t(v));
        return *this;
    }
    // A bitmap's location; an absent bitmap has none.
    BlitRecord& Dib(const EmbeddedDib* dib) {
        // Four zeros still take up the 16 bytes of a location, so the fields after it stay where a
        // reader expects them.
        if (!dib) return Fields({0, 0, 0, 0});
        // Offsets count from the start of the record, and each bitmap goes behind those already in
        // the tail. In a record with 108 fixed bytes, a 2 x 1 bitmap at 24 bits with a 40-byte
        // header gets offBmi 108, cbBmi 40, offBits 148 and cbBits 8 (6 bytes of pixels padded to
        // 8).
        const std::size_t infoAt = fixed_ + tail_.size();
        tail_.insert(tail_.end(), dib->info.begin(), dib->info.end());
        const std::size_t bitsAt = fixed_ + tail_.size();
        tail_.insert(tail_.end(), dib->bits.begin(), dib->bits.end());
        return Fields({std::int32_t(infoAt), std::int32_t(dib->info.size()), std::int32_t(bitsAt),
                       std::int32_t(dib->bits.size())});
    }
    Bytes Build() const {
        // If the fields written do not add up to the declared size, every bitmap offset is wrong.
        // The check reports that here, rather than leaving it to show up as a puzzling pixel
        // mismatch.
        EXPECT_EQ(record_.size(), fixed_);
        Bytes r = record_;
        r.insert(r.end(), tail_.begin(), tail_.end());
        while (r.size() % 4) r.push_back(0);
        // Patched last because the size includes the tail and the padding to a multiple of 4 that
        // the metafile format asks of records.
        Put32(r, 4, std::uint32_t(r.size()));
        return r;
    }

private:
    std::size_t fixed_;
    Bytes record_, tail_;
};

// Bounds in a metafile record include their last row and column, so 95 is the far edge of a
// 96-pixel picture.
const std::vector<std::int32_t> kBounds{0, 0, 95, 95};
// The source transform in the order m11, m12, m21, m22, dx, dy. The zeros need no conversion,
// since a float zero has all its bits clear.
const std::vector<std::int32_t> kIdentity{kFloatOne, 0, 0, kFloatOne, 0, 0};

std::vector<std::int32_t> Joined(std::initializer_list<std::vector<std::int32_t>> parts) {
    std::vector<std::int32_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// AlphaBlend and TransparentBlt: the source (sx, sy, sw, sh) onto the
// destination (x, y, w, h); `operation` is the blend function or the
// transparent colour.
Bytes StretchedBlit(std::uint32_t type, QRect dest, std::uint32_t operation, QRect source, const EmbeddedDib& dib) {
    // The 108 bytes are 8 of type and size, 16 of bounds, 20 of destination and operation, 8 of
    // source origin, 24 of transform, 8 of background colour and usage, 16 of bitmap location and
    // 8 of source size. The source's origin and size are apart because the location lies between
    // them. Negative widths pass through QRect unchanged, which the mirrored case needs.
    return BlitRecord(type, 108)
        .Fields(Joined({kBounds,
                        {dest.x(), dest.y(), dest.width(), dest.height(), std::int32_t(operation)},
                        {source.x(), source.y()},
                        kIdentity,
                        {0, 0}}))
        .Dib(&dib)
        .Fields({source.width(), source.height()})
        .Build();
}

// BLENDFUNCTION: AC_SRC_OVER, the constant alpha, AC_SRC_ALPHA or not.
std::uint32_t Blend(std::uint8_t constantAlpha, bool sourceAlpha) {
    // The low two bytes, operation and flags, stay 0, and AC_SRC_OVER is 0. The constant alpha is
    // the third byte and the alpha format the fourth, so Blend(128, true) gives 0x01800000.
    return std::uint32_t(constantAlpha) << 16 | std::uint32_t(sourceAlpha) << 24;
}

Bytes AlphaBlend(QRect dest, std::uint32_t blend, QRect source, const EmbeddedDib& dib) {
    return StretchedBlit(kAlphaBlend, dest, blend, source, dib);
}

Bytes MaskBlt(QRect dest, std::uint32_t rop4, const EmbeddedDib& dib, const EmbeddedDib* mask) {
    // Laid out like StretchedBlit up to the bitmap's location at byte 84, but with no source size,
    // as this blit does not stretch. Then come the mask's origin and usage (12 bytes) and its
    // location at byte 112, making 128.
    return BlitRecord(kMaskBlt, 128)
        .Fields(Joined(
            {kBounds, {dest.x(), dest.y(), dest.width(), dest.height(), std::int32_t(rop4), 0, 0}, kIdentity, {0, 0}}))
        .Dib(&dib)
        .Fields({0, 0, 0})
        .Dib(mask)
        .Build();
}

// PlgBlt: the whole source onto the parallelogram of three corners.
Bytes PlgBlt(QPoint topLeft, QPoint topRight, QPoint bottomLeft, QSize source, const EmbeddedDib& dib,
             const EmbeddedDib* mask) {
    // The three corners take 24 bytes and the source rectangle 16, so the bitmap's location is at
    // byte 96 and the mask's at 124, for a total of 140. The fourth corner is not stored; it
    // follows as topRight + bottomLeft - topLeft.
    return BlitRecord(kPlgBlt, 140)
        .Fields(Joined({kBounds,
                        {topLeft.x(), topLeft.y(), topRight.x(), topRight.y(), bottomLeft.x(), bottomLeft.y()},
                        {0, 0, source.width(), source.height()},
                        kIdentity,
                        {0, 0}}))
        .Dib(&dib)
        .Fields({0, 0, 0})
        .Dib(mask)
        .Build();
}

// The picture painted blue, with no pen, before the blit.
std::vector<Bytes> OnBlue(std::vector<Bytes> records) {
    // Metafile colours are 0x00BBGGRR, so 0xFF0000 is blue here, while in the bitmap values below
    // it is red. The rectangle goes to 97 because one drawn without a pen stops short of its right
    // and bottom edges; 96 could leave the last row and column unpainted. Handles 1 and 2 are in
    // use afterwards, and the empty pen stays selected for the records that follow.
    std::vector<Bytes> all{EmfRecord(kCreateBrushIndirect, {1, 0, 0xFF0000, 0}), Select(1), NullPen(2), Select(2),
                           Rect(0, 0, 97, 97)};
    all.insert(all.end(), records.begin(), records.end());
    return all;
}

// Source values carry no alpha byte, unlike the expected pixels, which are compared with their
// alpha.
constexpr std::uint32_t kRgbRed = 0xFF0000, kRgbGreen = 0x00FF00, kRgbWhite = 0xFFFFFF, kRgbBlack = 0;
// Four pixels, top row red and green, bottom row white and black.
const EmbeddedDib& Quadrants() {
    static const EmbeddedDib dib = Bitmap(2, 2, 24, {kRgbRed, kRgbGreen, kRgbWhite, kRgbBlack});
    return dib;
}
const EmbeddedDib& RedAndWhite() {
    static const EmbeddedDib dib = Bitmap(2, 1, 24, {kRgbRed, kRgbWhite});
    return dib;
}

// Records drawn into a 96 x 96 picture, and some of its pixels then.
struct Blit {
    std::string what;
    std::vector<Bytes> records;
    // Positions in the painted picture with the full premultiplied ARGB value expected there.
    std::vector<std::pair<QPoint, std::uint32_t>> expect;
    friend void PrintTo(const Blit& c, std::ostream* os) { *os << c.what; }
};

const QRect kWide(16, 16, 64, 32);  // a 2 x 1 source lands left and right of x = 48
// Each pixel of a 2 x 2 source covers 32 x 32 here: columns and rows 16 to 47, then 48 to 79. That
// is why (75, 75) is inside and (85, 85) outside.
const QRect kSquare(16, 16, 64, 64);

std::vector<Blit> AlphaBlends() {
    const EmbeddedDib red = Bitmap(1, 1, 24, {kRgbRed});
    // Premultiplied: red at half, nothing, and a colour over its alpha.
    const EmbeddedDib alpha = Bitmap(3, 1, 32, {0x80800000, 0x00000000, 0x40FF0000});
    // Every entry encodes the same picture, red on the left and green on the right, so one set of
    // expected pixels serves all depths. The 16-bit values are 5 bits per channel: 0x7C00 is full
    // red and 0x03E0 full green.
    const std::vector<std::pair<unsigned, EmbeddedDib>> depths{
        {1, Bitmap(2, 1, 1, {1, 0}, {kRgbGreen, kRgbRed})},
        {4, Bitmap(2, 1, 4, {3, 9}, {0, 0, 0, kRgbRed, 0, 0, 0, 0, 0, kRgbGreen})},
        {8, Bitmap(2, 1, 8, {200, 7},
                   [] {
                       // All other entries are black, so reading a wrong index shows up as a wrong
                       // colour.
                       std::vector<std::uint32_t> t(256, 0);
                       t[200] = kRgbRed, t[7] = kRgbGreen;
                       return t;
                   }())},
        {16, Bitmap(2, 1, 16, {0x7C00, 0x03E0})},
        {24, Bitmap(2, 1, 24, {kRgbRed, kRgbGreen})},
        {32, Bitmap(2, 1, 32, {0xFFFF0000, 0xFF00FF00})},
    };
    // Expected values follow from premultiplied blending. 0x40FF0000 has more red than alpha and
    // is cut to 0x40400000; over blue that leaves 255 - 64 = 191, hence 0xFF4000BF. With constant
    // alpha 128 as well, the first pixel's 0x80 becomes 128 * 128 / 255, about 64, and gives the
    // same result. In the case half off the picture each source pixel is 48 wide, so only the red
    // one falls inside, up to (95, 95).
    std::vector<Blit> cases{
        {"constant alpha half over blue",
         OnBlue({AlphaBlend(kWide, Blend(128, false), QRect(0, 0, 1, 1), red)}),
         {{{20, 20}, kBlendedRedOverBlue}, {{70, 40}, kBlendedRedOverBlue}, {{10, 20}, kBlue}, {{20, 50}, kBlue}}},
        {"constant alpha half over nothing drawn",
         {AlphaBlend(kWide, Blend(128, false), QRect(0, 0, 1, 1), red)},
         {{{20, 20}, 0x80800000}, {{10, 10}, kTransparent}}},
        {"constant alpha zero leaves the picture",
         OnBlue({AlphaBlend(kWide, Blend(0, false), QRect(0, 0, 1, 1), red)}),
         {{{20, 20}, kBlue}}},
        {"per-pixel alpha premultiplied",
         OnBlue({AlphaBlend(QRect(0, 0, 96, 32), Blend(255, true), QRect(0, 0, 3, 1), alpha)}),
         {{{10, 10}, kBlendedRedOverBlue}, {{48, 10}, kBlue}, {{80, 10}, 0xFF4000BF}}},
        {"per-pixel and constant alpha together",
         OnBlue({AlphaBlend(QRect(0, 0, 96, 32), Blend(128, true), QRect(0, 0, 3, 1), alpha)}),
         {{{10, 10}, 0xFF4000BF}, {{48, 10}, kBlue}}},
        {"alpha of a source without alpha counts as opaque",
         OnBlue({AlphaBlend(kWide, Blend(255, true), QRect(0, 0, 1, 1), red)}),
         {{{20, 20}, kRed}}},
        {"stretched quadrants",
         {AlphaBlend(kSquare, Blend(255, false), QRect(0, 0, 2, 2), Quadrants())},
         {{{20, 20}, kRed}, {{75, 20}, kGreen}, {{20, 75}, kWhite}, {{75, 75}, kBlack}, {{85, 85}, kTransparent}}},
        {"mirrored by a negative width",
         {AlphaBlend(QRect(80, 16, -64, 64), Blend(255, false), QRect(0, 0, 2, 2), Quadrants())},
         {{{20, 20}, kGreen}, {{75, 20}, kRed}, {{20, 75}, kBlack}}},
        {"part of the source",
         {AlphaBlend(kSquare, Blend(255, false), QRect(1, 1, 1, 1), Quadrants())},
         {{{20, 20}, kBlack}, {{75, 75}, kBlack}}},
        {"clipped",
         OnBlue({EmfRecord(kIntersectClipRect, {0, 0, 48, 96}),
                 AlphaBlend(kSquare, Blend(128, false), QRect(0, 0, 1, 1), red)}),
         {{{40, 40}, kBlendedRedOverBlue}, {{60, 40}, kBlue}}},
        {"half off the picture",
         {AlphaBlend(QRect(48, 48, 96, 96), Blend(255, false), QRect(0, 0, 2, 2), Quadrants())},
         {{{60, 60}, kRed}, {{95, 95}, kRed}, {{40, 40}, kTransparent}}},
    };
    // Constant alpha 255 without source alpha makes the blend a plain copy, so only the reading of
    // each depth is tested.
    for (const auto& [bits, dib] : depths)
        cases.push_back({std::to_string(bits) + "-bit source",
                         {AlphaBlend(kWide, Blend(255, false), QRect(0, 0, 2, 1), dib)},
                         {{{20, 20}, kRed}, {{70, 40}, kGreen}}});
    return cases;
}

// Values of a picture the size of kWide, `left` left of x = 48, `right`
// from there: MaskBlt does not stretch.
std::vector<std::uint32_t> Halves(std::uint32_t left, std::uint32_t right) {
    // Gives 64 x 32 = 2048 values, row by row from the top. Used for bitmaps as well as for masks,
    // where left and right are 1 or 0.
    std::vector<std::uint32_t> values;
    for (int y = 0; y < kWide.height(); ++y)
        for (int x = 0; x < kWide.width(); ++x) values.push_back(x < kWide.width() / 2 ? left : right);
    return values;
}
const EmbeddedDib& RedAndWhiteHalves() {
    static const EmbeddedDib dib = Bitmap(kWide.width(), kWide.height(), 24, Halves(kRgbRed, kRgbWhite));
    return dib;
}

std::vector<Blit> OtherBlits() {
    // The mask selects x = 16 to 47 of the destination, so the cases sample 47 and 49, either side
    // of its edge.
    const EmbeddedDib leftOnly = Mask(kWide.width(), kWide.height(), Halves(1, 0));
    const EmbeddedDib redRed = Bitmap(kWide.width(), kWide.height(), 24, Halves(kRgbRed, kRgbRed));
    // Clears only the source's red pixel, the one at the diamond's top.
    const EmbeddedDib allButTopLeft = Mask(2, 2, {0, 1, 1, 1});
    // A diamond: the source's top edge runs down to the right from (48, 16).
    const QPoint top(48, 16), right(80, 48), left(16, 48);
    // The top byte of a MaskBlt operation applies where the mask is 0, the rest where it is 1:
    // 0xAA keeps the destination, 0x00 blackens it, 0xCC0020 copies and 0x330008 copies inverted,
    // turning red to cyan. The diamond's fourth corner is (48, 80), which puts the centres of its
    // four source pixels at (48, 32), (64, 48), (32, 48) and (48, 64). In the flattened case the
    // third corner, (112, 80), is on the line through the first two, so the area is zero.
    return {
        {"transparent colour left out",
         OnBlue({StretchedBlit(kTransparentBlt, kWide, 0x00FFFFFF, QRect(0, 0, 2, 1), RedAndWhite())}),
         {{{20, 20}, kRed}, {{70, 20}, kBlue}}},
        {"transparent colour not in the source",
         OnBlue({StretchedBlit(kTransparentBlt, kWide, 0x0000FF00, QRect(0, 0, 2, 1), RedAndWhite())}),
         {{{20, 20}, kRed}, {{70, 20}, kWhite}}},
        {"masked copy leaves the picture where the mask is clear",
         OnBlue({MaskBlt(kWide, 0xAACC0020, redRed, &leftOnly)}),
         {{{20, 20}, kRed}, {{47, 40}, kRed}, {{49, 20}, kBlue}, {{70, 40}, kBlue}}},
        {"masked copy with blackness behind",
         OnBlue({MaskBlt(kWide, 0x00CC0020, redRed, &leftOnly)}),
         {{{20, 20}, kRed}, {{70, 20}, kBlack}}},
        {"masked inverse copy",
         OnBlue({MaskBlt(kWide, 0xAA330008, RedAndWhiteHalves(), &leftOnly)}),
         {{{20, 20}, 0xFF00FFFF}, {{70, 20}, kBlue}}},
        {"mask blit without a mask copies",
         OnBlue({MaskBlt(kWide, 0xAACC0020, RedAndWhiteHalves(), nullptr)}),
         {{{20, 20}, kRed}, {{70, 20}, kWhite}}},
        {"parallelogram",
         OnBlue({PlgBlt(top, right, left, QSize(2, 2), Quadrants(), nullptr)}),
         {{{48, 32}, kRed},
          {{64, 48}, kGreen},
          {{32, 48}, kWhite},
          {{48, 64}, kBlack},
          {{20, 20}, kBlue},
          {{76, 76}, kBlue}}},
        {"masked parallelogram",
         OnBlue({PlgBlt(top, right, left, QSize(2, 2), Quadrants(), &allButTopLeft)}),
         {{{48, 32}, kBlue}, {{64, 48}, kGreen}, {{48, 64}, kBlack}}},
        {"parallelogram through the clip",
         OnBlue({EmfRecord(kIntersectClipRect, {0, 0, 96, 48}),
                 PlgBlt(top, right, left, QSize(2, 2), Quadrants(), nullptr)}),
         {{{48, 32}, kRed}, {{48, 64}, kBlue}}},
        {"parallelogram flattened to a line draws nothing",
         OnBlue({PlgBlt(top, right, QPoint(80 + 32, 48 + 32), QSize(2, 2), Quadrants(), nullptr)}),
         {{{48, 32}, kBlue}, {{64, 48}, kBlue}}},
    };
}

// Records whose bitmaps or sizes lie: each is skipped, and what follows
// (a square with the white stock brush) still draws.
std::vector<Blit> LyingBlits() {
    Bytes bitmapPastTheEnd = AlphaBlend(kWide, Blend(255, false), QRect(0, 0, 2, 1), RedAndWhite());
    // Field 21 after the 8 bytes of type and size, byte 92. The whole record is far shorter than
    // 4000 bytes, so the bits would start beyond its end.
    Put32(bitmapPastTheEnd, 8 + 4 * 21, 4000);  // offBits
    Bytes maskPastTheEnd = MaskBlt(kWide, 0xAACC0020, RedAndWhiteHalves(), &RedAndWhiteHalves());
    // Byte 112, the first field of the mask's location. The offset is so close to the largest
    // signed 32-bit value that adding the header's size to it in that type would overflow, so a
    // range check done that way could miss it.
    Put32(maskPastTheEnd, 8 + 4 * 26, 0x7FFFFFF0);  // offBmiMask
    Bytes huge = AlphaBlend(kWide, Blend(255, false), QRect(0, 0, 2, 1), RedAndWhite());
    // The embedded header starts right after the 108 fixed bytes, and its width follows the 4-byte
    // header size.
    Put32(huge, 108 + 4, 0x7FFFFFF);  // biWidth: far more pixels than the bits hold
    // A handle with the top bit set names a stock object, and number 0 is the white brush. The
    // square lies outside kWide, so (92, 92) shows that playback went on whatever the blit did.
    const std::vector<Bytes> after{EmfRecord(kSelectObject, {std::int32_t(0x80000000)}), Rect(88, 88, 97, 97)};
    return {
        {"bitmap past the record",
         OnBlue({bitmapPastTheEnd, after[0], after[1]}),
         {{{20, 20}, kBlue}, {{92, 92}, kWhite}}},
        {"bitmap larger than its bits", OnBlue({huge, after[0], after[1]}), {{{20, 20}, kBlue}, {{92, 92}, kWhite}}},
        // An unreadable mask is no mask.
        {"mask past the record", OnBlue({maskPastTheEnd, after[0], after[1]}), {{{20, 20}, kRed}, {{70, 20}, kWhite}}},
    };
}

using Expected = std::vector<std::pair<QPoint, std::uint32_t>>;

// Mismatches are not fatal, so one run reports every wrong pixel, each with its position.
void ExpectPixels(const QImage& image, const Expected& expect) {
    for (const auto& [at, colour] : expect) {
        SCOPED_TRACE(testing::Message() << "at " << at.x() << "," << at.y());
        EXPECT_EQ(Pixel(image, at.x(), at.y()), colour);
    }
}

}  // namespace

class AlphaBlendRecord : public MetafileDrawingTest<Blit> {};
// The records take the whole path: wrapped into a file's bytes, loaded, painted, then sampled.
TEST_P(AlphaBlendRecord, Draws) { ExpectPixels(PaintAll(*Load(MakeEmf(GetParam().records))), GetParam().expect); }
INSTANTIATE_TEST_SUITE_P(MetafileBlits, AlphaBlendRecord, testing::ValuesIn(AlphaBlends()), NameByWhat());

class MaskedAndTransparentBlits : public MetafileDrawingTest<Blit> {};
TEST_P(MaskedAndTransparentBlits, Draw) {
    ExpectPixels(PaintAll(*Load(MakeEmf(GetParam().records))), GetParam().expect);
}
INSTANTIATE_TEST_SUITE_P(MetafileBlits, MaskedAndTransparentBlits, testing::ValuesIn(OtherBlits()), NameByWhat());

class LyingBlitRecord : public MetafileDrawingTest<Blit> {};
TEST_P(LyingBlitRecord, IsSkipped) { ExpectPixels(PaintAll(*Load(MakeEmf(GetParam().records))), GetParam().expect); }
INSTANTIATE_TEST_SUITE_P(MetafileBlits, LyingBlitRecord, testing::ValuesIn(LyingBlits()), NameByWhat());

// ---- Blending one pixel ------------------------------------------------------

namespace {

struct BlendCase {
    std::string what;
    QRgb source;
    bool sourceAlpha;
    std::uint8_t constantAlpha;
    QRgb laid;
    friend void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.what; }
};

// The rounding case tells rounding from truncation: 1 * 128 / 255 is just over a half and must
// give 1, not 0. In 0x40FF8020 only the channels above the alpha 0x40 are lowered, so 0x20 stays.
// Expected values are premultiplied.
std::vector<BlendCase> BlendCases() {
    return {
        {"opaque at full", 0xFF123456, false, 255, 0xFF123456},
        {"alpha byte ignored without source alpha", 0x00123456, false, 255, 0xFF123456},
        {"constant half rounds each channel", 0xFFFF0101, false, 128, 0x80800101},
        {"source alpha kept", 0x80402010, true, 255, 0x80402010},
        {"colours over their alpha cut to it", 0x40FF8020, true, 255, 0x40404020},
        {"source and constant alpha multiply", 0xFFFF0000, true, 64, 0x40400000},
        {"nothing at constant zero", 0xFFFFFFFF, true, 0, 0x00000000},
    };
}

}  // namespace

class BlendedPixel : public testing::TestWithParam<BlendCase> {};
TEST_P(BlendedPixel, IsPremultipliedAndScaled) {
    const BlendCase& c = GetParam();
    // The case's flag is passed both as an argument of its own and inside the blend function, so
    // the two agree in each of these cases.
    EXPECT_EQ(metafile::BlendedPixel(c.source, c.sourceAlpha, metafile::BlendFunction{c.constantAlpha, c.sourceAlpha}),
              c.laid);
}
INSTANTIATE_TEST_SUITE_P(MetafileBlits, BlendedPixel, testing::ValuesIn(BlendCases()), NameByWhat());

// ---- Pictures larger than one image --------------------------------------------

namespace {

// 0.01 mm of a frame `pixels` wide at 96 pixels per inch.
std::int32_t FrameOf(int pixels) { return std::int32_t((std::int64_t(pixels) * 2540 + 48) / 96); }

// A picture 12000 pixels square, red, with a blue bar across rows 1380 to
// 1400 (a band ends at row 1392) and a hatch of black lines.
Bytes LargeRedPicture() {
    // The frame is 317500 hundredths of a millimetre each way, which is 12000 pixels at 96 per
    // inch. The blue bar, drawn without a pen, covers columns 100 to 199 and rows 1380 to 1399.
    return MakeEmf({RedBrush(1), Select(1), NullPen(2), Select(2), Rect(0, 0, 12001, 12001),
                    EmfRecord(kCreateBrushIndirect, {3, 0, 0xFF0000, 0}), Select(3), Rect(100, 1380, 201, 1401)},
                   FrameOf(12000), FrameOf(12000));
}

QImage PaintArea(const TMetafile& m, QRect area) {
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    // The fill is neither red nor blue, so a pixel that Paint leaves alone fails the comparison.
    image.fill(0x12345678);
    // QRect's right and bottom are the last pixels inside, while the target rectangle ends one
    // past them, hence the + 1. The stride is passed in pixels, so the bytes per line are divided
    // by 4.
    m.Paint(TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1},
            ArgbTarget{reinterpret_cast<std::uint32_t*>(image.bits()), image.bytesPerLine() / 4});
    return image;
}

}  // namespace

class LargeMetafile : public testing::Test {};

TEST_F(LargeMetafile, OpensAndPaintsTheAreaAsked) {
    const auto m = Load(LargeRedPicture());
    ASSERT_EQ(m->Width(), 12000);
    ASSERT_EQ(m->Height(), 12000);
    // An area far from the origin, with opposite corners sampled, shows that it is the asked part
    // of the picture that lands at the image's 0, 0.
    const QImage far = PaintArea(*m, QRect(11000, 11000, 100, 50));
    EXPECT_EQ(Pixel(far, 0, 0), kRed);
    EXPECT_EQ(Pixel(far, 99, 49), kRed);
    // Across the end of a band: the bar's rows on both sides of it.
    const QImage across = PaintArea(*m, QRect(90, 1370, 120, 40));
    // Rows 1391 and 1392 are the last of one band and the first of the next. Column 150 is inside
    // the bar and 95 to its left; subtracting 90 and 1370 turns picture positions into positions
    // in the image.
    for (int y : {1380, 1391, 1392, 1398}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(Pixel(across, 150 - 90, y - 1370), kBlue);
        EXPECT_EQ(Pixel(across, 95 - 90, y - 1370), kRed);
    }
    EXPECT_EQ(Pixel(across, 150 - 90, 1379 - 1370), kRed);
    EXPECT_EQ(Pixel(across, 150 - 90, 1402 - 1370), kRed);
}

TEST_F(LargeMetafile, PaintsTheSameRowsWhicheverBandWasDrawnFirst) {
    const auto m = Load(LargeRedPicture());
    // Rows 1385 to 1394 need both bands around 1392. The two paints in between ask for distant
    // rows, the second the picture's last ten, so the repeat must match whatever bands were drawn
    // or kept meanwhile.
    const QImage first = PaintArea(*m, QRect(90, 1385, 120, 10));
    PaintArea(*m, QRect(0, 8000, 10, 10));
    PaintArea(*m, QRect(0, 11990, 10, 10));
    EXPECT_EQ(PaintArea(*m, QRect(90, 1385, 120, 10)), first);
}

namespace {

struct HugeCase {
    std::string what;
    int side;
    std::size_t recordBytes;  // of one comment record
    bool opens;
    friend void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.what; }
};

// Side and record size count together: 8 MiB of records open at side 8192, while 5 MiB are refused
// at the largest side. One pixel over that side is refused even with a 16-byte record.
std::vector<HugeCase> HugeCases() {
    return {
        {"largest side with few records", metafile::kMaxSide, 1 << 20, true},
        {"largest side with records walked too often", metafile::kMaxSide, 5 << 20, false},
        {"side over the largest", metafile::kMaxSide + 1, 16, false},
        {"drawn whole however many records", 8192, 8 << 20, true},
    };
}

}  // namespace

class HugeMetafile : public testing::TestWithParam<HugeCase> {};

TEST_P(HugeMetafile, OpensOnlyWhenAffordable) {
    const HugeCase& c = GetParam();
    // A comment record starts with 12 bytes of type, size and data length, so taking 12 off the
    // data makes the record exactly `recordBytes` long. That must be at least 12 and a multiple of
    // 4.
    const Bytes comment = EmfRecord(kComment, {std::int32_t(c.recordBytes - 12)}, Bytes(c.recordBytes - 12, 0));
    const Bytes bytes = MakeEmf({comment}, FrameOf(c.side), FrameOf(c.side));
    if (!c.opens) return ExpectInvalid(bytes);
    const auto m = Load(bytes);
    // Opening and the width are all that is checked; nothing is painted at these sizes.
    EXPECT_EQ(m->Width(), c.side);
}

INSTANTIATE_TEST_SUITE_P(MetafileBlits, HugeMetafile, testing::ValuesIn(HugeCases()), NameByWhat());
// ---- The blit files that seed the fuzzer -----------------------------------------

namespace {

struct SeedFile {
    std::string what;
    std::string file;
    std::vector<std::pair<QPoint, std::uint32_t>> expect;
    friend void PrintTo(const SeedFile& c, std::ostream* os) { *os << c.file; }
};

// The expected pixels are those of four cases above: per-pixel and constant alpha together,
// transparent colour left out, masked copy with blackness behind, and masked parallelogram. If
// blending or rounding changes on purpose, both places need the new values.
std::vector<SeedFile> SeedFiles() {
    return {
        {"alpha blend", "alphablend.emf", {{{10, 10}, 0xFF4000BF}, {{48, 10}, kBlue}}},
        {"transparent blit", "transparentblt.emf", {{{20, 20}, kRed}, {{70, 20}, kBlue}}},
        {"mask blit", "maskblt.emf", {{{20, 20}, kRed}, {{70, 20}, kBlack}}},
        {"parallelogram blit", "plgblt.emf", {{{48, 32}, kBlue}, {{64, 48}, kGreen}, {{48, 64}, kBlack}}},
    };
}

}  // namespace

class BlitSeedFile : public MetafileDrawingTest<SeedFile> {};
TEST_P(BlitSeedFile, DrawsItsBlit) {
    // The same path as the built records, except that the bytes come from stored files, so a
    // change to the builders above does not alter what is tested here.
    ExpectPixels(PaintAll(*Load(ReadFileBytes(kData + GetParam().file))), GetParam().expect);
}
INSTANTIATE_TEST_SUITE_P(MetafileBlits, BlitSeedFile, testing::ValuesIn(SeedFiles()), NameByWhat());
