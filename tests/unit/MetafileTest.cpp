/*
 * Builds small enhanced and placeable Windows metafiles in memory, or reads the sample drawings,
 * and checks how they are accepted, refused, sized, saved and painted. The tables of cases feed
 * parameterised tests: a case's bytes or records go through loading, and what comes out is a
 * refusal, a size or an image whose pixels are probed. Expected pixels are picked well inside or
 * outside a shape, because the painting is antialiased and edges blend. Tests that paint want a
 * GUI application made beforehand, except the one that proves painting works without it in a
 * process of its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <source_location>
#include <ostream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "picture/Exceptions.h"
#include "picture/PictureFiles.h"
#include "picture/ImageView.h"
#include "formats/metafile/Metafile.h"
#include "formats/metafile/MetafileFormat.h"
#include "formats/metafile/MetafileRender.h"
#include "picture/Picture.h"
#include "support/BmpBytes.h"
#include "support/Files.h"
#include "support/LittleEndian.h"
#include "support/MetafileFiles.h"
#include "support/Refusal.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

// fontconfig, behind Qt's font database, keeps allocations it never frees;
// LeakSanitizer (sanitizer builds) is told to overlook them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace metafile_tests;

// ---- Validation ----------------------------------------------------------

namespace {

// A good file spoiled one way.
struct Spoiling {
    // Names the case in failure output, so it has to differ from the other names in its table.
    std::string what;
    // Edits a fresh copy of the good file in place; it may also change the length.
    std::function<void(Bytes&)> spoil;
    bool keepChecksum = false;  // placeable: leave the checksum as spoiled
    friend void PrintTo(const Spoiling& c, std::ostream* os) { *os << c.what; }
};

// Each entry is applied to a valid one-rectangle file, with values chosen to break the named rule.
// A header size of 90, for instance, is above the minimum of 88 and fails only for not being a
// multiple of 4. Offsets 24 to 39 hold the frame in hundredths of a millimetre: a right edge of
// 2540 * 342 is 342 inches, which at 96 pixels per inch is 32832 pixels, just over 32767.
std::vector<Spoiling> BrokenEnhancedMetafiles() {
    // Records follow the header directly; a record holds its type in four bytes and then its size,
    // so the first record's size is at kFirstRecord + 4.
    constexpr std::size_t kFirstRecord = kEmfHeader;
    return {
        {"shorter than a header", [](Bytes& b) { b.resize(60); }},
        {"first record not a header", [](Bytes& b) { Put32(b, 0, 2); }},
        {"no EMF signature", [](Bytes& b) { Put32(b, 40, 0x464D4521); }},
        {"header size under 88", [](Bytes& b) { Put32(b, 4, 84); }},
        {"header size past the file", [](Bytes& b) { Put32(b, 4, std::uint32_t(b.size() + 4)); }},
        {"header size not a multiple of 4", [](Bytes& b) { Put32(b, 4, 90); }},
        {"nBytes past the file", [](Bytes& b) { Put32(b, 48, std::uint32_t(b.size() + 4)); }},
        {"nBytes inside the header", [](Bytes& b) { Put32(b, 48, 40); }},
        {"truncated", [](Bytes& b) { b.resize(b.size() - 8); }},
        {"record size not a multiple of 4", [](Bytes& b) { Put32(b, kFirstRecord + 4, 26); }},
        {"record size under 8", [](Bytes& b) { Put32(b, kFirstRecord + 4, 4); }},
        {"record past nBytes", [](Bytes& b) { Put32(b, kFirstRecord + 4, 4096); }},
        {"description outside the header", [](Bytes& b) { Put32(b, 60, 8), Put32(b, 64, 80); }},
        {"empty frame", [](Bytes& b) { Put32(b, 32, 0); }},
        {"frame turned round", [](Bytes& b) { Put32(b, 36, std::uint32_t(-2540)); }},
        {"picture wider than 32767 pixels", [](Bytes& b) { Put32(b, 32, 2540 * 342); }},
        {"no device size", [](Bytes& b) { Put32(b, 72, 0); }},
        {"no device millimetres", [](Bytes& b) { Put32(b, 84, 0); }},
    };
}

// Sizes in this format count 16-bit words. Writing the file's length in bytes into the size field
// at 28 therefore claims twice the file, and a record of 2 words is too short for its own size and
// function number, which take 3. A box bottom of 30000 at 48 units per inch is 625 inches, or
// 60000 pixels. Entries ending in true either spoil the checksum's agreement on purpose or leave
// no complete placeable header to sum.
std::vector<Spoiling> BrokenPlaceableMetafiles() {
    // The placeable header takes 22 bytes and META_HEADER 18, so the first record starts at byte
    // 40.
    constexpr std::size_t kRecords = 22 + 18;
    return {
        {"not placeable (plain META_HEADER)", [](Bytes& b) { b.erase(b.begin(), b.begin() + 22); }, true},
        {"wrong key", [](Bytes& b) { Put32(b, 0, 0x9AC6CDD6); }},
        {"wrong checksum", [](Bytes& b) { Put16(b, 20, b[20] ^ 1); }, true},
        {"checksum of the wrong words", [](Bytes& b) { Put16(b, 16, 7); }, true},
        {"units per inch zero", [](Bytes& b) { Put16(b, 14, 0); }},
        {"empty bounding box", [](Bytes& b) { Put16(b, 10, 0); }},
        {"bounding box turned round", [](Bytes& b) { Put16(b, 8, 200); }},
        {"picture higher than 32767 pixels", [](Bytes& b) { Put16(b, 12, 30000), Put16(b, 14, 48); }},
        {"META_HEADER type 3", [](Bytes& b) { Put16(b, 22, 3); }},
        {"META_HEADER of 10 words", [](Bytes& b) { Put16(b, 24, 10); }},
        {"unknown version", [](Bytes& b) { Put16(b, 26, 0x0200); }},
        {"size past the file", [](Bytes& b) { Put32(b, 28, std::uint32_t(b.size())); }},
        {"record of 2 words", [](Bytes& b) { Put32(b, kRecords, 2); }},
        {"record past the file", [](Bytes& b) { Put32(b, kRecords, 1000); }},
        {"no end-of-file record", [](Bytes& b) { b.resize(b.size() - 6); }},
        {"shorter than its headers", [](Bytes& b) { b.resize(30); }, true},
    };
}

}  // namespace

// Runs once for each entry of BrokenEnhancedMetafiles.
class BrokenEnhancedMetafile : public testing::TestWithParam<Spoiling> {};

TEST_P(BrokenEnhancedMetafile, IsRefused) {
    // Built anew for each case, so one spoiling cannot affect the next.
    Bytes bad = MakeEmf({Rect(10, 10, 50, 50)});
    GetParam().spoil(bad);
    ExpectInvalid(bad);
}

INSTANTIATE_TEST_SUITE_P(MetafileLoad, BrokenEnhancedMetafile, testing::ValuesIn(BrokenEnhancedMetafiles()),
                         NameByWhat());

class BrokenPlaceableMetafile : public testing::TestWithParam<Spoiling> {};

TEST_P(BrokenPlaceableMetafile, IsRefused) {
    // Windows metafile records give a rectangle's corners backwards: bottom, right, top, left.
    Bytes bad = MakeWmf({WmfRecord(0x041B, {50, 50, 10, 10})});
    GetParam().spoil(bad);
    // The checksum covers the header fields that many cases change. Without bringing it up to
    // date, such a file would be refused for its checksum and the rule under test would never be
    // reached.
    if (!GetParam().keepChecksum) FixChecksum(bad);
    ExpectInvalid(bad);
}

INSTANTIATE_TEST_SUITE_P(MetafileLoad, BrokenPlaceableMetafile, testing::ValuesIn(BrokenPlaceableMetafiles()),
                         NameByWhat());

namespace {

// Bytes that are no metafile this loader takes, as opposed to a good metafile with one fault.
struct OtherFile {
    std::string what;
    Bytes bytes;
    friend void PrintTo(const OtherFile& c, std::ostream* os) { *os << c.what; }
};

// Only the first bytes matter here: none of these starts with an EMF header record or the
// placeable key. The last one begins like a real META_HEADER (type 1, 9 words, version 0x0300) but
// has no bounding box in front to give the picture a size.
std::vector<OtherFile> OtherFiles() {
    return {{"empty", {}},
            {"BMP", {'B', 'M', 0, 0}},
            {"JPEG", {0xFF, 0xD8, 0xFF, 0xE0}},
            {"Windows metafile without the placeable header", {1, 0, 9, 0, 0, 3}}};
}

}  // namespace

class OtherFileAsMetafile : public testing::TestWithParam<OtherFile> {};

TEST_P(OtherFileAsMetafile, IsRefused) { ExpectInvalid(GetParam().bytes); }

INSTANTIATE_TEST_SUITE_P(MetafileLoad, OtherFileAsMetafile, testing::ValuesIn(OtherFiles()), NameByWhat());

namespace {

// A file and the size in pixels that its headers must give.
struct PictureSize {
    std::string what;
    Bytes bytes;
    int width, height;
    friend void PrintTo(const PictureSize& c, std::ostream* os) { *os << c.what; }
};

// EMF frames are in hundredths of a millimetre, 2540 to the inch, so 1000 gives 1000 * 96 / 2540 =
// 37.8, rounded to 38, and 1 gives 0.04, raised to one pixel. The 8192-pixel frame is cut to
// 216746 by integer division and still comes back as 8191.97, which rounds up. For WMF the box is
// divided by its units per inch: 1369 * 96 / 1200 = 109.5, rounded to 110.
std::vector<PictureSize> PictureSizes() {
    return {
        {"EMF frame 1 x 2 inches", MakeEmf({}, 2540, 5080), 96, 192},
        {"EMF frame 10 mm rounds to 38 pixels", MakeEmf({}, 1000, 1000), 38, 38},
        {"EMF frame of 0.01 mm is still one pixel", MakeEmf({}, 1, 1), 1, 1},
        {"EMF frame 8192 pixels wide", MakeEmf({}, 8192 * 2540 / 96, 2540), 8192, 96},
        {"WMF box 1200 units at 1200 per inch", MakeWmf({}, 1200, 600, 1200), 96, 48},
        {"WMF box 1369 units at 1200 per inch", MakeWmf({}, 1369, 1369, 1200), 110, 110},
    };
}

}  // namespace

class MetafileSize : public testing::TestWithParam<PictureSize> {};

TEST_P(MetafileSize, IsTheHeadersAt96PixelsPerInch) {
    // The size comes from loading alone; nothing is painted, so these cases need no GUI
    // application.
    const auto m = Load(GetParam().bytes);
    EXPECT_EQ(m->Width(), GetParam().width);
    EXPECT_EQ(m->Height(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(MetafileLoad, MetafileSize, testing::ValuesIn(PictureSizes()), NameByWhat());

// Bytes beyond the length a header declares must not count as a broken record, in either format.
TEST(MetafileLoad, AcceptsTrailingBytesAfterTheRecords) {
    Bytes emf = MakeEmf({Rect(10, 10, 50, 50)});
    emf.insert(emf.end(), 40, 0xAB);  // nBytes stays smaller than the file
    EXPECT_EQ(Load(emf)->Width(), 96);
    Bytes wmf = MakeWmf({WmfRecord(0x041B, {50, 50, 10, 10})});
    wmf.insert(wmf.end(), 46, 0xCD);
    EXPECT_EQ(Load(wmf)->Width(), 96);
}

TEST(MetafileLoad, TheContentDecidesNotTheExtension) {
    TempFolder dir;
    // Each sample is stored under the other format's extension, once in capitals, so choosing a
    // reader or a parser by name would fail here.
    const std::pair<std::string, Bytes> files[] = {{"really-wmf.emf", ReadFileBytes(kData + "drawing.wmf")},
                                                   {"really-emf.WMF", ReadFileBytes(kData + "drawing.emf")}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = dir.Path(name);
        WriteFileBytes(path, bytes);
        TPicture picture;
        picture.LoadFromFile(path);
        // The cast shows that the picture holds a metafile and not some other kind of graphic; the
        // width shows its headers were read.
        EXPECT_NE(dynamic_cast<TMetafile*>(picture.Graphic()), nullptr);
        EXPECT_EQ(picture.Width(), 110);
    }
}

// ---- Saving and the image canvas -----------------------------------------

TEST(MetafileSave, WritesExactlyTheBytesItWasLoadedFrom) {
    TempFolder dir;
    for (const char* name : {"drawing.emf", "drawing.wmf"}) {
        SCOPED_TRACE(name);
        TPicture picture;
        picture.LoadFromFile(kData + name);
        const std::string out = dir.Path("saved.bmp");  // the name's extension does not matter
        // Nothing is converted to the format the new name suggests: the output is compared byte
        // for byte with the source.
        picture.SaveToFile(out);
        EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(kData + name));
    }

    // Bytes after the declared end must come back too, so saving has to keep the loaded bytes
    // whole rather than write out the records it understood.
    Bytes withTrailer = MakeEmf({Rect(1, 1, 5, 5)});
    withTrailer.insert(withTrailer.end(), 12, 0x5A);
    MemorySink sink;
    Load(withTrailer)->SaveToSink(sink);
    EXPECT_EQ(sink.bytes, withTrailer);
}

TEST(MetafileCanvas, TheImageCanvasRefusesAMetafile) {
    ImageView view;
    // With auto size on, the view takes the picture's width, which the last check relies on.
    view.SetAutoSize(true);
    view.Picture()->LoadFromFile(kData + "drawing.emf");
    // The refusal must leave the view as it was: the checks after it find the same kind of graphic
    // and the same size.
    ExpectRefusal<EInvalidOperation>([&] { view.Canvas(); }, "Can only modify an image if it contains a bitmap");
    EXPECT_NE(dynamic_cast<TMetafile*>(view.Picture()->Graphic()), nullptr);
    EXPECT_EQ(view.Width(), 110);
}

// ---- Drawing -------------------------------------------------------------

class MetafileDrawing : public testing::Test {
protected:
    // GoogleTest calls this once before the suite's first test, so the application exists before
    // anything is painted.
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

// The file selects no brush or pen, so what shows is the initial state of the device context.
// Pixels outside the rectangle must stay transparent, since the picture has no background of its
// own.
TEST_F(MetafileDrawing, StartsWithAWhiteBrushAndABlackPenOnATransparentPicture) {
    const QImage image = PaintAll(*Load(MakeEmf({Rect(10, 10, 50, 50)})));
    EXPECT_EQ(Pixel(image, 30, 30), kWhite);
    EXPECT_EQ(Pixel(image, 10, 30), kBlack);  // the left edge
    EXPECT_EQ(Pixel(image, 70, 70), kTransparent);
    EXPECT_EQ(Pixel(image, 5, 5), kTransparent);
}

namespace {

// Records drawn into a 96 x 96 picture, and what some of its pixels are then.
struct Drawing {
    // Names the case in failure output.
    std::string what;
    std::vector<Bytes> records;
    // Only the pixels listed are compared; the rest of the image may hold anything.
    std::vector<std::pair<QPoint, std::uint32_t>> expect;
    friend void PrintTo(const Drawing& c, std::ostream* os) { *os << c.what; }
};

// Uses EXPECT rather than ASSERT so that one run reports every wrong pixel of a drawing, each with
// its position.
void ExpectPixels(const QImage& image, const Drawing& d) {
    for (const auto& [at, colour] : d.expect) {
        SCOPED_TRACE(testing::Message() << "at " << at.x() << "," << at.y());
        EXPECT_EQ(Pixel(image, at.x(), at.y()), colour);
    }
}

// EMR_STRETCHDIBITS of a 2 x 2 bitmap stretched to 64 x 64 at (16, 16).
Bytes StretchedBitmap() {
    // 2 x 2 pixels, 24 bits, bottom-up: bottom row red, green; top row blue, white.
    BmpBytes bitmap;
    // Rows are padded to a multiple of 4 bytes: two pixels of 3 bytes plus 2 make 8. Colours are
    // stored blue first, so 0, 0, 255 is red.
    bitmap.pixels = {0,   0, 255, 0,   255, 0,   0, 0,   // bottom: red, green, padding
                     255, 0, 0,   255, 255, 255, 0, 0};  // top: blue, white, padding
    const Bytes dib = bitmap.Dib();
    // The pixels are the tail of the DIB, so what precedes them is their offset within it.
    const std::size_t bitsAt = dib.size() - bitmap.pixels.size();
    // Bounds, dest x y, src x y cx cy, offBmi cbBmi offBits cbBits, usage, rop, dest cx cy.
    const std::int32_t dibAt = 80;
    // Offsets count from the start of the record: 8 bytes of type and size plus 18 fields of 4
    // make 80, where the DIB begins. Adding or removing a field means changing dibAt as well.
    return EmfRecord(
        kStretchDIBits,
        {0, 0, 0, 0, 16, 16, 0, 0, 2, 2, dibAt, 40, dibAt + std::int32_t(bitsAt), 16, 0, 0x00CC0020, 64, 64}, dib);
}

// Most cases select a null pen, so no black outline mixes with the fill, and use a red brush where
// the default white one would prove nothing. Object numbers passed to Select are those given when
// the brush or pen was created; the high bit in 0x80000004 marks a stock object instead.
std::vector<Drawing> EnhancedDrawings() {
    // EMR_POLYPOLYGON16 claiming more points than it holds: skipped.
    const Bytes lying = EmfRecord(kPolyPolygon16, {0, 0, 96, 96, 1, 1000, 1000, 0x00000000, 0x00600060});
    // The window case scales by 96 / 10, so the rectangle from 5 to 10 lands on 48 to 96.
    // 0x40000000 is the float 2.0, moving 10 to 20 onto 20 to 40. The stretched bitmap gives each
    // source pixel 32 picture pixels, changing colour at 48. For the turned clip band, (20, 12)
    // lies at 20 * 0.5 + 12 * 0.866 = 20.4 across it, between 10 and 30, while (5, 40) lies at
    // 37.1, outside. Resetting the transform before the last rectangle must leave the clip turned.
    return {
        {"selected brush and null pen",
         {RedBrush(1), Select(1), NullPen(2), Select(2), Rect(10, 10, 50, 50)},
         {{{10, 30}, kRed}, {{30, 30}, kRed}, {{60, 30}, kTransparent}}},
        {"stock black brush",
         {EmfRecord(kSelectObject, {std::int32_t(0x80000004)}), Rect(10, 10, 50, 50)},
         {{{30, 30}, kBlack}}},
        {"anisotropic window onto viewport",
         {EmfRecord(kSetMapMode, {8}), EmfRecord(kSetWindowExtEx, {10, 10}), EmfRecord(kSetViewportExtEx, {96, 96}),
          RedBrush(1), Select(1), NullPen(2), Select(2), Rect(5, 5, 10, 10)},
         {{{70, 70}, kRed}, {{40, 40}, kTransparent}}},
        {"world transform scales by 2",
         {EmfRecord(kModifyWorldTransform, {0x40000000, 0, 0, 0x40000000, 0, 0, 4}), RedBrush(1), Select(1), NullPen(2),
          Select(2), Rect(10, 10, 20, 20)},
         {{{35, 35}, kRed}, {{15, 15}, kTransparent}, {{45, 45}, kTransparent}}},
        {"clip rectangle",
         {EmfRecord(kIntersectClipRect, {0, 0, 48, 96}), NullPen(2), Select(2), Rect(0, 0, 96, 96)},
         {{{20, 50}, kWhite}, {{70, 50}, kTransparent}}},
        {"restored state drops the selected brush",
         {EmfRecord(kSaveDC, {}), RedBrush(1), Select(1), EmfRecord(kRestoreDC, {-1}), NullPen(2), Select(2),
          Rect(0, 0, 96, 96)},
         {{{50, 50}, kWhite}}},
        {"stretched bottom-up DIB",
         {StretchedBitmap()},
         {{{20, 20}, kBlue}, {{60, 20}, kWhite}, {{20, 60}, kRed}, {{60, 60}, kGreen}, {{90, 90}, kTransparent}}},
        {"record with a count past its end",
         {lying, RedBrush(1), Select(1), Rect(40, 40, 60, 60)},
         {{{10, 10}, kTransparent}, {{50, 50}, kRed}}},
        // A clip band turned 30 degrees and 600000 pixels long (fuzzer find:
        // Qt's polygon regions leak on corners that far out).
        {"clip rectangle reaching far out",
         {EmfRecord(kModifyWorldTransform, {0x3F5DB3D7, std::int32_t(0xBF000000), 0x3F000000, 0x3F5DB3D7, 0, 0, 4}),
          EmfRecord(kIntersectClipRect, {10, 10, 600000, 30}), EmfRecord(kModifyWorldTransform, {0, 0, 0, 0, 0, 0, 1}),
          NullPen(2), Select(2), Rect(0, 0, 96, 96)},
         {{{20, 12}, kWhite}, {{90, 90}, kTransparent}, {{5, 40}, kTransparent}}},
    };
}

// Objects here carry no number of their own: each creation takes the lowest free slot, so the
// brush is 0 and the pen 1 because of the order in which they are created.
std::vector<Drawing> WindowsDrawings() {
    const Bytes redBrush = WmfRecord(0x02FC, {0, 0x00FF, 0x0000, 0});  // CREATEBRUSHINDIRECT solid red
    const Bytes nullPen = WmfRecord(0x02FA, {5, 0, 0, 0, 0});          // CREATEPENINDIRECT PS_NULL
    // These select slots 0 and 1, whatever is in them at that moment.
    const Bytes selectFirst = WmfRecord(0x012D, {0}), selectSecond = WmfRecord(0x012D, {1});
    // The point count, then x and y for each point. The slanted side is x + y = 90, which puts
    // (20, 20) inside and (70, 70) outside.
    const Bytes triangle = WmfRecord(0x0324, {3, 10, 10, 80, 10, 10, 80});  // POLYGON
    // Window records give y before x, so the flipped case has its origin at y = 96 and a height of
    // -96, which maps y to 96 - y. Pixel (20, 75) is then the point (20, 21), inside the triangle,
    // and (20, 20) is (20, 76), outside. Once slot 0 is deleted, selecting it must leave the white
    // default brush in place. The count of 400 exceeds the two points present, so that polygon
    // must draw nothing.
    return {
        {"polygon with selected objects",
         {redBrush, nullPen, selectFirst, selectSecond, triangle},
         {{{20, 20}, kRed}, {{70, 70}, kTransparent}}},
        {"window flipped upside down",
         {WmfRecord(0x0103, {8}), WmfRecord(0x020B, {96, 0}), WmfRecord(0x020C, {-96, 96}), redBrush, nullPen,
          selectFirst, selectSecond, triangle},
         {{{20, 75}, kRed}, {{20, 20}, kTransparent}}},
        {"deleted object is not selected",
         {redBrush, WmfRecord(0x01F0, {0}), selectFirst, triangle},
         {{{20, 20}, kWhite}}},
        {"polygon count past the record",
         {redBrush, selectFirst, WmfRecord(0x0324, {400, 10, 10, 80, 10})},
         {{{20, 20}, kTransparent}}},
    };
}

}  // namespace

// Separate suites for the two formats, because the same Drawing type needs a different file
// builder for each.
class EnhancedRecords : public MetafileDrawingTest<Drawing> {};

TEST_P(EnhancedRecords, Draw) { ExpectPixels(PaintAll(*Load(MakeEmf(GetParam().records))), GetParam()); }

INSTANTIATE_TEST_SUITE_P(MetafileDrawing, EnhancedRecords, testing::ValuesIn(EnhancedDrawings()), NameByWhat());

class WindowsRecords : public MetafileDrawingTest<Drawing> {};

// Same check as for the enhanced records, with the records wrapped in a placeable file.
TEST_P(WindowsRecords, Draw) { ExpectPixels(PaintAll(*Load(MakeWmf(GetParam().records))), GetParam()); }

INSTANTIATE_TEST_SUITE_P(MetafileDrawing, WindowsRecords, testing::ValuesIn(WindowsDrawings()), NameByWhat());

namespace {
// "WWW" in a 40-pixel font at (4, 20), top-left aligned, transparent background.
Bytes TextMetafile() {
    // A LOGFONTW laid out by hand: five 32-bit fields from height to weight, 8 bytes of flags and
    // character set left zero, then the face name.
    Bytes font;
    // A negative height asks for 40 units of character height without the internal leading; 700 is
    // bold, which gives the strokes plenty of solid pixels to count.
    for (std::int32_t v : {-40, 0, 0, 0, 700}) Append32(font, std::uint32_t(v));
    Append32(font, 0);
    Append32(font, 0);
    for (char ch : std::string("DejaVu Sans")) Append16(font, std::uint32_t(ch));
    // The face name has room for 32 characters of 2 bytes after 28 bytes of fields, 92 in all; the
    // zero fill also ends the name.
    font.resize(92, 0);
    Bytes text;  // EMRTEXT, then the string at offset 76
    // Reference point, character count, string offset, options, rectangle and an advances offset
    // of 0. The string offset counts from the start of the record: 8 bytes of type and size, 28 of
    // fields before this block and the 40 written here make 76.
    for (std::int32_t v : {4, 20, 3, 76, 0, 0, 0, 96, 96, 0}) Append32(text, std::uint32_t(v));
    for (char ch : std::string("WWW")) Append16(text, std::uint32_t(ch));
    return MakeEmf({EmfRecord(18, {1}),  // SETBKMODE transparent
                    EmfRecord(kExtCreateFontIndirectW, {1}, font), Select(1),
                    EmfRecord(kExtTextOutW, {0, 0, 96, 96, 1, 0, 0}, text)});
}

// Counts by opacity, not by colour: black text on a transparent picture is recognised by alpha
// alone, and faint antialiased pixels are left out. QRect's right and bottom are the last column
// and row inside it, hence the <= in the loops. The area must lie within the image.
int DarkPixels(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) ++n;
    return n;
}
}  // namespace

TEST_F(MetafileDrawing, DrawsText) {
    const QImage image = PaintAll(*Load(TextMetafile()));
    // A loose lower limit, as the exact count depends on the font that gets used. The two checks
    // after it require the rows above the text and well below its 40-pixel line to be empty, which
    // catches a wrong vertical alignment.
    EXPECT_GT(DarkPixels(image, QRect(4, 20, 90, 40)), 200);
    EXPECT_EQ(DarkPixels(image, QRect(0, 0, 96, 18)), 0);
    EXPECT_EQ(DarkPixels(image, QRect(0, 66, 96, 30)), 0);
}

// Text needs a QGuiApplication; without one the rest is still drawn. The
// check runs in a new process, this binary started again for this test
// alone, so that no GUI application made by an earlier test is around.
TEST(MetafileWithoutGui, PaintsWithoutTextAndDoesNotCrash) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each failure leaves with its own exit code and message, since a GoogleTest failure recorded
    // in the child process would not reach the parent.
    auto paint = [] {
        // Guards the premise: with an application present, the rest would prove nothing about its
        // absence.
        if (QCoreApplication::instance()) {
            std::fprintf(stderr, "the process has an application\n");
            std::exit(2);
        }
        const QImage text = PaintAll(*Load(TextMetafile()));
        const QImage shapes = PaintAll(*Load(MakeEmf({Rect(10, 10, 50, 50)})));
        if (DarkPixels(text, QRect(0, 0, 96, 96)) != 0) {
            std::fprintf(stderr, "text was drawn\n");
            std::exit(3);
        }
        // Shows that the missing application costs only the text and not the shapes.
        if (Pixel(shapes, 30, 30) != kWhite) {
            std::fprintf(stderr, "the rectangle was not drawn\n");
            std::exit(4);
        }
        // The statement has to end the process; returning from it would count as a failure of the
        // exit test.
        std::exit(0);
    };
    EXPECT_EXIT(paint(), testing::ExitedWithCode(0), "");
}

// drawing.emf and drawing.wmf against Pillow's renderings through Windows
// GDI. GDI draws without antialiasing, we with: the outline's pixels differ,
// the rest agrees. For the 82-pixel pictures the outline is about 3 % of the
// pixels, so a few levels; a shape misplaced by a tenth of the picture, a
// lost fill or the wrong default brush costs 30 or more. (Pillow holds its
// own GDI renderings to 2.0 and 2.1 for the WMF.)
namespace {

// A sample file, the rendering it is held against and the mean difference allowed between them.
struct Reference {
    std::string file;
    std::string reference;
    double bound;
    friend void PrintTo(const Reference& r, std::ostream* os) { *os << r.file << " against " << r.reference; }
};

// Named after the reference image up to its first dot, because each sample file appears twice and
// test names within a suite must be unique: drawing_emf_ref_72_144.png gives
// drawing_emf_ref_72_144 to CaseName.
std::string ReferenceName(const testing::TestParamInfo<Reference>& info) {
    return CaseName(info.param.reference.substr(0, info.param.reference.find('.')));
}

}  // namespace

class RendersLikeWindows : public MetafileDrawingTest<Reference> {};

TEST_P(RendersLikeWindows, WithinTheBound) {
    const Bytes bytes = ReadFileBytes(kData + GetParam().file);
    const QImage reference(QString::fromStdString(kData + GetParam().reference));
    // Stops here if the reference cannot be read; a null image has no size to render at.
    ASSERT_FALSE(reference.isNull());
    const metafile::CheckedMetafile checked = metafile::CheckMetafile(bytes);
    // Renders at the reference's size instead of the picture's own, so the comparison needs no
    // rescaling and also covers scaling of the records.
    const QImage image = metafile::Render(bytes, checked, reference.width(), reference.height());
    EXPECT_LT(MeanDifference(image, reference), GetParam().bound);
}

// The bounds sit between two and ten times the measured values: room for small changes in
// antialiasing, yet well below the 30 levels a real mistake costs.
INSTANTIATE_TEST_SUITE_P(MetafileDrawing, RendersLikeWindows,
                         testing::Values(Reference{"drawing.emf", "drawing_emf_ref.png", 1.0},         // measured 0.10
                                         Reference{"drawing.emf", "drawing_emf_ref_72_144.png", 6.0},  // measured 2.84
                                         Reference{"drawing.wmf", "drawing_wmf_ref.png", 6.0},         // measured 2.38
                                         Reference{"drawing.wmf", "drawing_wmf_ref_144.png", 3.0}),    // measured 0.96
                         ReferenceName);

// The parameter is the file's name within the test data, so both formats run the same checks.
class SampleFile : public MetafileDrawingTest<std::string> {};

namespace {
std::string FileName(const testing::TestParamInfo<std::string>& file) { return CaseName(file.param); }
}  // namespace

// At the picture's own size (96 pixels per inch) the same drawing shows.
TEST_P(SampleFile, ShowsItsDrawingAtItsOwnSize) {
    const auto m = Load(ReadFileBytes(kData + GetParam()));
    ASSERT_EQ(m->Width(), 110);
    ASSERT_EQ(m->Height(), 110);
    const QImage image = PaintAll(*m);
    EXPECT_EQ(Pixel(image, 55, 55), kRed);
    EXPECT_EQ(qAlpha(Pixel(image, 2, 2)), 0);  // outside the circle
}

// Every byte of the sample file spoiled in turn: each result either loads
// and paints, or is refused with the metafile message.
TEST_P(SampleFile, SurvivesSpoiledBytes) {
    // The good bytes stay untouched; each round spoils one byte of a new copy, so faults do not
    // add up.
    const Bytes good = ReadFileBytes(kData + GetParam());
    int loaded = 0, refused = 0;
    for (std::size_t i = 0; i < good.size(); ++i) {
        Bytes bad = good;
        // Inverting all bits guarantees a changed byte whatever its value was.
        bad[i] ^= 0xFF;
        TMetafile m;
        // An empty message means the load went through. Any refusal must carry the one message for
        // invalid metafiles, whichever rule was broken.
        const std::string refusal = RefusalMessage<EInvalidGraphic>([&] { m.LoadFromBytes(CopyFileBytes(bad)); });
        if (!refusal.empty()) {
            ASSERT_EQ(refusal, "Metafile is not valid");
            ++refused;
            continue;
        }
        ++loaded;
        // A spoiled header may still declare a valid but huge size, up to 32767 pixels a side, or
        // about 4 GB at 4 bytes a pixel. Above 1024 * 1024 pixels only the loading is tested.
        if (std::int64_t(m.Width()) * m.Height() <= 1024 * 1024) PaintAll(m);
    }
    // Both outcomes must occur, otherwise the loop could pass while exercising only one path.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(MetafileDrawing, SampleFile, testing::Values("drawing.emf", "drawing.wmf"), FileName);

// Painting a part must give the same pixels as cutting that part out of the whole, with no shift
// or change of scale.
TEST_F(MetafileDrawing, PaintsAnyPartOfThePicture) {
    const auto m = Load(ReadFileBytes(kData + "drawing.emf"));
    const QImage whole = PaintAll(*m);
    // Filled with an arbitrary value so that a pixel left unwritten shows up, even where the
    // picture is transparent.
    std::vector<std::uint32_t> part(30 * 20, 0x12345678);
    // The rectangle's right and bottom are exclusive: 50 to 80 by 40 to 60 is 30 by 20 pixels. The
    // target's 30 is the row length, matching the y * 30 + x used in the comparison.
    m->Paint(TRect{50, 40, 80, 60}, ArgbTarget{part.data(), 30});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(part[std::size_t(y * 30 + x)], Pixel(whole, 50 + x, 40 + y));
}
