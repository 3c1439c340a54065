#pragma once

// Metafiles built by hand for the metafile tests, and what the tests need to
// load, paint and compare them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "picture/PictureFiles.h"
#include "picture/Exceptions.h"
#include "formats/metafile/Metafile.h"
#include "support/Files.h"
#include "support/LittleEndian.h"
#include "support/Refusal.h"
#include "support/TestData.h"

namespace metafile_tests {

using Bytes = std::vector<std::uint8_t>;

inline const std::string kData = TestDataPath("metafile/");

// Text needs Qt's font database, hence a QGuiApplication (offscreen). It is
// made once and kept for the life of the test process.
inline void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "pictoval_unit_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// ---- Enhanced metafiles built by hand ------------------------------------

// One EMF record: type, size, then 32-bit parameters and any raw bytes.
inline Bytes EmfRecord(std::uint32_t type, std::initializer_list<std::int32_t> params, const Bytes& tail = {}) {
    Bytes r;
    Append32(r, type);
    Append32(r, std::uint32_t(8 + 4 * params.size() + tail.size()));
    for (std::int32_t p : params) Append32(r, std::uint32_t(p));
    r.insert(r.end(), tail.begin(), tail.end());
    while (r.size() % 4) r.push_back(0);
    Put32(r, 4, std::uint32_t(r.size()));
    return r;
}

inline constexpr std::size_t kEmfHeader = 88;

// An enhanced metafile whose device has 96 pixels per inch and whose frame
// is one inch square, so the picture is 96 x 96 and logical units (MM_TEXT)
// are the picture's pixels.
inline Bytes MakeEmf(const std::vector<Bytes>& records, std::int32_t frameRight = 2540,
                     std::int32_t frameBottom = 2540) {
    Bytes b;
    Append32(b, 1);                              // EMR_HEADER
    Append32(b, kEmfHeader);                     // record size
    for (int i = 0; i < 4; ++i) Append32(b, 0);  // rclBounds
    Append32(b, 0);
    Append32(b, 0);
    Append32(b, std::uint32_t(frameRight));  // rclFrame, 0.01 mm
    Append32(b, std::uint32_t(frameBottom));
    Append32(b, 0x464D4520);  // " EMF"
    Append32(b, 0x10000);     // version
    Append32(b, 0);           // nBytes, set below
    Append32(b, std::uint32_t(records.size() + 2));
    Append16(b, 16);  // nHandles
    Append16(b, 0);
    Append32(b, 0);    // nDescription
    Append32(b, 0);    // offDescription
    Append32(b, 0);    // nPalEntries
    Append32(b, 960);  // szlDevice: 960 pixels ...
    Append32(b, 960);
    Append32(b, 254);  // ... over 254 mm
    Append32(b, 254);
    for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
    const Bytes eof = EmfRecord(14, {0, 16, 20});
    b.insert(b.end(), eof.begin(), eof.end());
    Put32(b, 48, std::uint32_t(b.size()));
    return b;
}

// ---- Placeable Windows metafiles built by hand ---------------------------

inline Bytes WmfRecord(std::uint16_t function, std::initializer_list<std::int32_t> words, const Bytes& tail = {}) {
    Bytes r;
    Append32(r, 0);
    Append16(r, function);
    for (std::int32_t w : words) Append16(r, std::uint32_t(w) & 0xFFFF);
    r.insert(r.end(), tail.begin(), tail.end());
    if (r.size() % 2) r.push_back(0);
    Put32(r, 0, std::uint32_t(r.size() / 2));
    return r;
}

inline void FixChecksum(Bytes& b) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 10; ++i) sum ^= std::uint16_t(b[2 * i] | (b[2 * i + 1] << 8));
    Put16(b, 20, sum);
}

// A placeable metafile with a 96 x 96 bounding box at 96 units per inch:
// again a 96 x 96 picture whose logical units are its pixels.
inline Bytes MakeWmf(const std::vector<Bytes>& records, std::int16_t right = 96, std::int16_t bottom = 96,
                     std::uint16_t inch = 96) {
    Bytes b;
    Append32(b, 0x9AC6CDD7);
    Append16(b, 0);  // hmf
    Append16(b, 0);  // bounding box left, top, right, bottom
    Append16(b, 0);
    Append16(b, std::uint16_t(right));
    Append16(b, std::uint16_t(bottom));
    Append16(b, inch);
    Append32(b, 0);
    Append16(b, 0);  // checksum, set below
    Append16(b, 1);  // META_HEADER: memory metafile
    Append16(b, 9);  // header words
    Append16(b, 0x0300);
    Append32(b, 0);  // size in words, set below
    Append16(b, 8);  // object slots
    Append32(b, 64);
    Append16(b, 0);
    for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
    const Bytes eof = WmfRecord(0, {});
    b.insert(b.end(), eof.begin(), eof.end());
    Put32(b, 22 + 6, std::uint32_t((b.size() - 22) / 2));
    FixChecksum(b);
    return b;
}

// ---- Loading and painting ------------------------------------------------

inline std::unique_ptr<TMetafile> Load(const Bytes& bytes) {
    auto m = std::make_unique<TMetafile>();
    m->LoadFromBytes(CopyFileBytes(bytes));
    return m;
}

// The whole picture as Paint gives it, premultiplied 0xAARRGGBB.
inline QImage PaintAll(const TMetafile& m) {
    QImage image(m.Width(), m.Height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(0x12345678);  // Paint must write every pixel of the area
    m.Paint(TRect{0, 0, m.Width(), m.Height()},
            ArgbTarget{reinterpret_cast<std::uint32_t*>(image.bits()), image.bytesPerLine() / 4});
    return image;
}

inline std::uint32_t Pixel(const QImage& image, int x, int y) { return image.pixel(x, y); }

inline constexpr std::uint32_t kTransparent = 0x00000000, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kRed = 0xFFFF0000,
                               kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// Mean absolute difference per channel (0..255) of two pictures shown on
// white, as a person sees them.
inline double MeanDifference(const QImage& picture, const QImage& reference) {
    EXPECT_EQ(picture.size(), reference.size());
    if (picture.size() != reference.size()) return 255;
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    {
        QPainter p(&shown);
        p.drawImage(0, 0, picture);
    }
    const QImage ref = reference.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = ref.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    return sum / (3.0 * ref.width() * ref.height());
}

inline void ExpectInvalid(const Bytes& bytes) {
    TMetafile m;
    try {
        m.LoadFromBytes(CopyFileBytes(bytes));
        ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Metafile is not valid");
    }
}

// EMF records used below.
enum : std::uint32_t {
    kRectangle = 43,
    kSelectObject = 37,
    kCreateBrush = 39,
    kCreatePen = 38,
    kSetMapMode = 17,
    kSetWindowExt = 9,
    kSetViewportExt = 11,
    kModifyWorldTransform = 36,
    kIntersectClipRect = 30,
    kSaveDC = 33,
    kRestoreDC = 34,
    kStretchDIBits = 81,
    kPolyPolygon16 = 91,
    kExtCreateFontW = 82,
    kExtTextOutW = 84,
};

inline Bytes RedBrush(std::int32_t slot) { return EmfRecord(kCreateBrush, {slot, 0, 0x0000FF, 0}); }
inline Bytes NullPen(std::int32_t slot) { return EmfRecord(kCreatePen, {slot, 5, 0, 0, 0}); }
inline Bytes Select(std::int32_t slot) { return EmfRecord(kSelectObject, {slot}); }
inline Bytes Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    return EmfRecord(kRectangle, {l, t, r, b});
}

}  // namespace metafile_tests
