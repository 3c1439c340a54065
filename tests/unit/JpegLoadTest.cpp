// Loading JPEG files: what the header read accepts and refuses, the file kept
// byte for byte, and JPEG images in a picture.
#include <gtest/gtest.h>

#include <jerror.h>

#include "support/JpegTestSupport.h"
#include "picture/Bitmap.h"
#include "picture/Exceptions.h"
#include "formats/jpeg/Jpeg.h"
#include "picture/Picture.h"
#include "support/BmpBytes.h"
#include "support/Refusal.h"
#include "support/TempFolder.h"

using namespace jpegtest;

namespace {

// A folder of its own for each test, removed afterwards.
class JpegFiles : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_.Path(name); }

    TempFolder folder_;
};

// A 1 x 1 BMP file, 24 bits per pixel, one red pixel.
Bytes TinyBmp() {
    BmpBytes f;
    f.width = 1;
    f.height = 1;
    f.imageSize = 4;
    f.pixels = {0, 0, 255, 0};  // blue, green, red, padding
    return f.Build();
}

std::string LoadFailure(const Bytes& bytes) {
    TJPEGImage jpeg;
    return RefusalMessage<EJPEG>([&] { jpeg.LoadFromBytes(CopyFileBytes(bytes)); });
}

}  // namespace

TEST_F(JpegFiles, BmpFileIsNotAJpegFile) {
    WriteFileBytes(Path("picture.bmp"), TinyBmp());
    TJPEGImage jpeg;
    ExpectRefusal<EJPEG>([&] { jpeg.LoadFromFile(Path("picture.bmp")); }, "JPEG error #" + std::to_string(JERR_NO_SOI));
}

// What the header read refuses, and with which of libjpeg's codes.
TEST(JpegLoad, BadHeadersAreRefused) {
    const Bytes testorig = ReadFileBytes(DataPath("testorig.jpg"));
    Bytes huge = EncodeJpeg(16, 16, 3, false);
    SetFrameSize(huge, 65000, 65000);
    Bytes overLimit = huge;
    SetFrameSize(overLimit, 13417, 13417);  // 180,015,889 pixels
    struct Case {
        const char* what;
        Bytes file;
        int code;
    };
    const Case cases[] = {
        {"one byte", {0xFF}, JERR_NO_SOI},
        {"text", {'h', 'e', 'l', 'l', 'o'}, JERR_NO_SOI},
        {"start-of-image marker only", {0xFF, 0xD8}, JERR_NO_IMAGE},
        {"cut inside the frame header", Bytes(testorig.begin(), testorig.begin() + 160), JERR_BAD_LENGTH},
        {"65000 x 65000", huge, JERR_IMAGE_TOO_BIG},
        {"just over 180 million pixels", overLimit, JERR_IMAGE_TOO_BIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadFailure(c.file), "JPEG error #" + std::to_string(c.code));
    }
}

// The header of a picture at the pixel limit is accepted without decoding.
TEST(JpegLoad, PictureAtThePixelLimitLoads) {
    Bytes j = EncodeJpeg(16, 16, 3, false);
    SetFrameSize(j, 12000, 15000);
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(CopyFileBytes(j));
    EXPECT_EQ(jpeg.Width(), 12000);
    EXPECT_EQ(jpeg.Height(), 15000);
}

TEST_F(JpegFiles, EmptyFileIsAnEmptyImage) {
    WriteFileBytes(Path("empty.jpg"), {});
    TJPEGImage jpeg;
    jpeg.LoadFromFile(Path("empty.jpg"));
    EXPECT_TRUE(jpeg.Empty());
    MemorySink sink;
    jpeg.SaveToSink(sink);
    EXPECT_TRUE(sink.bytes.empty());
}

TEST_F(JpegFiles, MissingFileCannotBeOpened) {
    TJPEGImage jpeg;
    ExpectRefusal<EFOpenError>([&] { jpeg.LoadFromFile(Path("missing.jpg")); },
                               "Cannot open file " + Path("missing.jpg"));
}

TEST(JpegLoad, FailedLoadKeepsTheImage) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(DataPath("testorig.jpg"));
    EXPECT_THROW(jpeg.LoadFromBytes(CopyFileBytes(TinyBmp())), EJPEG);
    EXPECT_EQ(jpeg.Width(), 227);
    EXPECT_EQ(jpeg.Height(), 149);
    MemorySink sink;
    jpeg.SaveToSink(sink);
    EXPECT_EQ(sink.bytes, ReadFileBytes(DataPath("testorig.jpg")));
}

TEST_F(JpegFiles, PictureOpensJpegFilesByExtension) {
    const Bytes file = ReadFileBytes(DataPath("testimggray.jpg"));
    for (const char* name : {"a.jpg", "b.JPG", "c.jpeg", "d.JpEg"}) {
        SCOPED_TRACE(name);
        WriteFileBytes(Path(name), file);
        TPicture picture;
        picture.LoadFromFile(Path(name));
        const auto* jpeg = dynamic_cast<const TJPEGImage*>(picture.Graphic());
        ASSERT_NE(jpeg, nullptr);
        EXPECT_EQ(picture.Width(), 227);
        EXPECT_EQ(picture.Height(), 149);
        EXPECT_TRUE(jpeg->Grayscale());
    }
}

// A picture holding a JPEG image writes the file it came from, whatever the
// name says; a damaged or truncated file too.
TEST_F(JpegFiles, PictureSavesTheOriginalBytes) {
    for (const char* source : {"testorig.jpg", "truncated_jpeg.jpg", "jpeg_ff00_header.jpg"}) {
        SCOPED_TRACE(source);
        const Bytes original = ReadFileBytes(DataPath(source));
        WriteFileBytes(Path("in.jpg"), original);
        TPicture picture;
        picture.LoadFromFile(Path("in.jpg"));
        picture.SaveToFile(Path("out.bmp"));
        EXPECT_EQ(ReadFileBytes(Path("out.bmp")), original);
    }
}

TEST_F(JpegFiles, PictureKeepsItsGraphicWhenAJpegFileFails) {
    WriteFileBytes(Path("good.jpg"), ReadFileBytes(DataPath("hopper.jpg")));
    WriteFileBytes(Path("bad.jpg"), TinyBmp());
    TPicture picture;
    picture.LoadFromFile(Path("good.jpg"));
    const TGraphic* before = picture.Graphic();
    EXPECT_THROW(picture.LoadFromFile(Path("bad.jpg")), EJPEG);
    EXPECT_EQ(picture.Graphic(), before);
    EXPECT_EQ(picture.Width(), 128);
}
