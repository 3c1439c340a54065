// Decoding JPEG images into bitmaps: pixels against djpeg's own decodes, the
// 236 gray levels, and refusals that leave the target bitmap alone.
#include <gtest/gtest.h>

#include <jerror.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "support/JpegTestSupport.h"
#include "picture/Bitmap.h"
#include "picture/Exceptions.h"
#include "formats/jpeg/Jpeg.h"
#include "support/Refusal.h"

using namespace jpegtest;

namespace {

std::string JpegError(int code) { return messages::JpegError(code); }

std::unique_ptr<TJPEGImage> LoadJpeg(const std::string& file) {
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromFile(DataPath(file));
    return jpeg;
}

std::unique_ptr<TJPEGImage> LoadJpegBytes(const Bytes& bytes) {
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromBytes(CopyFileBytes(bytes));
    return jpeg;
}

}  // namespace

// Every colour file of the corpus decodes to exactly djpeg's float decode
// (the reference for the CMYK file is djpeg's plain CMYK to RGB conversion).
// Damaged and truncated files decode as far as libjpeg gets, like djpeg.
TEST(JpegDecode, ColourFilesMatchDjpegExactly) {
    const char* files[] = {"app13-multiple",
                           "hopper",
                           "hopper_16bit_qtables",
                           "iptc",
                           "jpeg_ff00_header",
                           "orientation_rectangle",
                           "pil_sample_cmyk",
                           "pil_sample_rgb",
                           "testimgari",
                           "testimgint",
                           "testimgp",
                           "testorig",
                           "truncated_jpeg"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const Ppm ref = ReadPpm(DataPath(std::string("ref/") + name + ".ppm"));
        const auto owned = LoadJpeg(std::string(name) + ".jpg");
        TJPEGImage& jpeg = *owned;
        EXPECT_FALSE(jpeg.Grayscale());
        EXPECT_EQ(jpeg.Width(), ref.width);
        EXPECT_EQ(jpeg.Height(), ref.height);

        TBitmap bitmap;
        bitmap.Assign(jpeg);
        ASSERT_EQ(bitmap.Width(), ref.width);
        ASSERT_EQ(bitmap.Height(), ref.height);
        ASSERT_EQ(bitmap.BitCount(), 24);
        long differing = 0;
        for (int y = 0; y < ref.height; ++y) {
            const std::uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < ref.width; ++x) {
                const std::uint8_t* want = &ref.rgb[(std::size_t(y) * std::size_t(ref.width) + std::size_t(x)) * 3];
                const std::uint8_t* got = row + 3 * std::size_t(x);  // blue, green, red
                if (got[2] != want[0] || got[1] != want[1] || got[0] != want[2]) {
                    if (differing++ == 0)
                        ADD_FAILURE() << "first difference at (" << x << ", " << y << "): got " << int(got[2]) << ","
                                      << int(got[1]) << "," << int(got[0]) << " want " << int(want[0]) << ","
                                      << int(want[1]) << "," << int(want[2]);
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// Grayscale files become 8-bit bitmaps: libjpeg's 236-colour quantisation
// with its default dither, index for index and entry for entry as djpeg
// -colors 236 writes it.
TEST(JpegDecode, GrayscaleFilesMatchDjpegQuantisedExactly) {
    for (const char* name : {"hopper_gray", "icc-after-SOF", "jfif_unit_cm", "testimggray"}) {
        SCOPED_TRACE(name);
        const IndexedBmp ref = ReadIndexedBmp(DataPath(std::string("ref/") + name + ".q236.bmp"));
        const auto owned = LoadJpeg(std::string(name) + ".jpg");
        TJPEGImage& jpeg = *owned;
        EXPECT_TRUE(jpeg.Grayscale());

        TBitmap bitmap;
        bitmap.Assign(jpeg);
        ASSERT_EQ(bitmap.Width(), ref.width);
        ASSERT_EQ(bitmap.Height(), ref.height);
        ASSERT_EQ(bitmap.BitCount(), 8);
        const auto& table = bitmap.Format().colorTable;
        ASSERT_EQ(table.size(), 236u);
        for (std::size_t i = 0; i < table.size(); ++i) {
            const std::uint32_t want = ref.paletteRgb.at(i);
            EXPECT_EQ(table[i], RGBColor(std::uint8_t(want >> 16), std::uint8_t(want >> 8), std::uint8_t(want)))
                << "entry " << i;
        }
        long differing = 0;
        for (int y = 0; y < ref.height; ++y)
            for (int x = 0; x < ref.width; ++x)
                if (bitmap.ScanLine(y)[x] != ref.indices[std::size_t(y) * std::size_t(ref.width) + std::size_t(x)]) {
                    if (differing++ == 0) ADD_FAILURE() << "first difference at (" << x << ", " << y << ")";
                }
        EXPECT_EQ(differing, 0);
    }
}

// Its scan data is damaged and the result depends on the decoder build: it
// only has to come through whole.
TEST(JpegDecode, DamagedGrayscaleFileDecodesWithoutError) {
    const auto owned = LoadJpeg("hopper_bad_exif.jpg");
    TJPEGImage& jpeg = *owned;
    TBitmap bitmap;
    bitmap.Assign(jpeg);
    EXPECT_EQ(bitmap.Width(), 500);
    EXPECT_EQ(bitmap.Height(), 500);
    EXPECT_EQ(bitmap.BitCount(), 8);
}

TEST(JpegDecode, TwelveBitFileIsRefused) {
    TJPEGImage jpeg;
    ExpectRefusal<EJPEG>([&] { jpeg.LoadFromFile(DataPath("testorig12.jpg")); }, JpegError(JERR_BAD_PRECISION));
}

// 236 evenly spaced levels from 0 to 255 leave out 20 values; written into
// the bitmap, each of those comes back as one of the two levels beside it.
TEST(JpegDecode, GrayscaleBitmapHasTheEvenlySpacedLevels) {
    const auto owned = LoadJpeg("hopper_gray.jpg");
    TJPEGImage& jpeg = *owned;
    TBitmap bitmap;
    bitmap.Assign(jpeg);
    const std::set<int> missing = {6,   19,  32,  45,  57,  70,  83,  96,  108, 121,
                                   134, 147, 159, 172, 185, 198, 210, 223, 236, 249};
    std::set<int> levels;
    for (TColor c : bitmap.Format().colorTable) {
        EXPECT_TRUE(RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c));
        levels.insert(RedOf(c));
    }
    for (int v = 0; v < 256; ++v) EXPECT_EQ(levels.count(v), missing.count(v) ? 0u : 1u) << v;

    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        bitmap.SetPixel(0, 0, GrayColor(v));
        const int back = RedOf(bitmap.GetPixel(0, 0));
        EXPECT_EQ(bitmap.GetPixel(0, 0), GrayColor(back));
        if (missing.count(v))
            EXPECT_TRUE(back == v - 1 || back == v + 1) << back;
        else
            EXPECT_EQ(back, v);
    }
}

// The bitmap owns its pixels: the JPEG image may go.
TEST(JpegDecode, BitmapOutlivesTheJpegImage) {
    TBitmap bitmap;
    {
        const auto owned = LoadJpeg("hopper.jpg");
        TJPEGImage& jpeg = *owned;
        bitmap.Assign(jpeg);
    }
    const Ppm ref = ReadPpm(DataPath("ref/hopper.ppm"));
    EXPECT_EQ(bitmap.GetPixel(5, 7),
              RGBColor(ref.rgb[(7 * 128 + 5) * 3], ref.rgb[(7 * 128 + 5) * 3 + 1], ref.rgb[(7 * 128 + 5) * 3 + 2]));
}

TEST(JpegDecode, AssigningTellsTheBitmapsOwner) {
    const auto owned = LoadJpeg("testorig.jpg");
    TJPEGImage& jpeg = *owned;
    TBitmap bitmap;
    int changes = 0;
    bitmap.OnChange = [&](const TRect&) { ++changes; };
    bitmap.Assign(jpeg);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bitmap.Width(), 227);
}

TEST(JpegDecode, EmptyImageGivesAnEmptyBitmap) {
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(FileBytes());
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    bitmap.Assign(jpeg);
    EXPECT_TRUE(bitmap.Empty());
}

// Painting shows the same pixels the bitmap gets, before and after an
// assignment, which may reuse what painting decoded.
TEST(JpegDecode, PaintShowsTheDecodedPixels) {
    for (const char* name : {"testimgp.jpg", "testimggray.jpg"}) {
        SCOPED_TRACE(name);
        const auto owned = LoadJpeg(name);
        TJPEGImage& jpeg = *owned;
        TBitmap expected;
        expected.Assign(jpeg);
        const int w = jpeg.Width(), h = jpeg.Height();
        std::vector<std::uint32_t> want(std::size_t(w) * std::size_t(h)), got(want.size(), 0x12345678u);
        expected.Paint(TRect{0, 0, w, h}, ArgbTarget{want.data(), w});

        // Row by row, as a canvas draws it.
        for (int y = 0; y < h; ++y)
            jpeg.Paint(TRect{0, y, w, y + 1}, ArgbTarget{got.data() + std::size_t(y) * std::size_t(w), w});
        EXPECT_TRUE(want == got);

        TBitmap after;
        after.Assign(jpeg);
        ASSERT_EQ(after.Width(), w);
        ASSERT_EQ(after.BitCount(), expected.BitCount());
        EXPECT_EQ(after.Format().colorTable, expected.Format().colorTable);
        const std::size_t rowBytes = std::size_t(w) * std::size_t(after.BitCount() / 8);
        for (int y = 0; y < h; ++y) EXPECT_EQ(std::memcmp(after.ScanLine(y), expected.ScanLine(y), rowBytes), 0) << y;
    }
}

namespace {

// A progressive gray file whose second scan asks for a DC band that reaches
// into the AC coefficients: the header reads, the decoding fails.
Bytes BadSecondScan() {
    Bytes j = EncodeJpeg(16, 16, 1, true);
    const auto scans = FindMarkers(j, 0xDA);
    if (scans.size() < 2) throw std::runtime_error("expected several scans");
    // FF DA, length (2), 1 component, its selector and tables (2), Ss, Se, Ah/Al
    j[scans[1] + 7] = 0;
    j[scans[1] + 8] = 5;
    return j;
}

// A progressive CMYK picture of 13000 x 13000 (under the pixel limit) whose
// coefficients alone would need 1.35 GB.
Bytes ProgressiveCmykOfHugeSize() {
    Bytes j = EncodeJpeg(16, 16, 4, true);
    SetFrameSize(j, 13000, 13000);
    return j;
}

}  // namespace

TEST(JpegDecode, FailureLeavesTheTargetBitmapUnchanged) {
    struct Case {
        const char* what;
        Bytes file;
        int code;
    };
    const Case cases[] = {
        {"bad progression in the second scan", BadSecondScan(), JERR_BAD_PROGRESSION},
        {"thousands of scans", WithExtraScans(EncodeJpeg(16, 16, 1, true), 5000), JERR_BAD_SCAN_SCRIPT},
        {"coefficients over the memory limit", ProgressiveCmykOfHugeSize(), JERR_NO_BACKING_STORE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto owned = LoadJpegBytes(c.file);  // the header is fine
        TJPEGImage& jpeg = *owned;

        TBitmap target;
        target.SetSize(3, 2);
        target.SetPixel(1, 1, RGBColor(10, 20, 30));
        int changes = 0;
        target.OnChange = [&](const TRect&) { ++changes; };

        ExpectRefusal<EJPEG>([&] { target.Assign(jpeg); }, JpegError(c.code));
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(target.Width(), 3);
        EXPECT_EQ(target.Height(), 2);
        EXPECT_EQ(target.GetPixel(1, 1), RGBColor(10, 20, 30));
        EXPECT_EQ(target.GetPixel(0, 0), clWhite);

        // Painting it cannot report: it shows nothing, and says nothing.
        std::vector<std::uint32_t> shown(4, 0xFFFFFFFFu);
        EXPECT_NO_THROW(jpeg.Paint(TRect{0, 0, 2, 2}, ArgbTarget{shown.data(), 2}));
        EXPECT_EQ(shown, std::vector<std::uint32_t>(4, 0u));
    }
}

// The scan limit stays clear of honest files: a hundred extra scans decode.
TEST(JpegDecode, ModerateNumberOfScansDecodes) {
    const auto owned = LoadJpegBytes(WithExtraScans(EncodeJpeg(16, 16, 1, true), 100));
    TJPEGImage& jpeg = *owned;
    TBitmap bitmap;
    bitmap.Assign(jpeg);
    EXPECT_EQ(bitmap.Width(), 16);
}
