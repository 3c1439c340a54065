/*
 * Builds small EMF and WMF files record by record, then loads, paints and compares them. The
 * record makers give finished, padded records; MakeEmf and MakeWmf put a header before them and an
 * end record after them, then fill in the sizes that depend on the whole. Load and PaintAll take
 * those bytes through TMetafile to an image, which tests read pixel by pixel or pass to
 * MeanDifference.
 */
#include "support/MetafileFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>

#include "picture/Exceptions.h"
#include "picture/PictureFiles.h"
#include "support/LittleEndian.h"

namespace metafile_tests {

void EnsureGuiApplication() {
    // An application object that already exists is used as it is; the platform setting only
    // matters before one is made.
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does,
    // hence static.
    static int argc = 1;
    static char name[] = "pictoval_unit_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

Bytes EmfRecord(std::uint32_t type, std::initializer_list<std::int32_t> params, const Bytes& tail) {
    Bytes r;
    Append32(r, type);
    Append32(r, std::uint32_t(8 + 4 * params.size() + tail.size()));
    for (std::int32_t p : params) Append32(r, std::uint32_t(p));
    r.insert(r.end(), tail.begin(), tail.end());
    while (r.size() % 4) r.push_back(0);
    // Replaces the size written above, which leaves out the padding. One parameter and a 5-byte
    // tail make 17 bytes, padded and recorded as 20.
    Put32(r, 4, std::uint32_t(r.size()));
    return r;
}

Bytes MakeEmf(const std::vector<Bytes>& records, std::int32_t frameRight, std::int32_t frameBottom) {
    Bytes b;
    Append32(b, 1);                              // EMR_HEADER
    Append32(b, kEmfHeader);                     // record size
    for (int i = 0; i < 4; ++i) Append32(b, 0);  // rclBounds
    Append32(b, 0);
    Append32(b, 0);
    // The default 2540 is 25.4 mm; at 960 pixels over 254 mm that comes to 96 pixels.
    Append32(b, std::uint32_t(frameRight));  // rclFrame, 0.01 mm
    Append32(b, std::uint32_t(frameBottom));
    Append32(b, 0x464D4520);  // " EMF"
    Append32(b, 0x10000);     // version
    Append32(b, 0);           // nBytes, set below
    // The count includes this header and the end record added below.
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
    // The end record is 8 + 3 * 4 = 20 bytes long, and its last parameter repeats that size.
    const Bytes eof = EmfRecord(14, {0, 16, 20});
    b.insert(b.end(), eof.begin(), eof.end());
    // nBytes lies at offset 48 and can only be filled in once all records are appended.
    Put32(b, 48, std::uint32_t(b.size()));
    return b;
}

Bytes WmfRecord(std::uint16_t function, std::initializer_list<std::int32_t> words, const Bytes& tail) {
    Bytes r;
    Append32(r, 0);
    Append16(r, function);
    for (std::int32_t w : words) Append16(r, std::uint32_t(w) & 0xFFFF);
    r.insert(r.end(), tail.begin(), tail.end());
    if (r.size() % 2) r.push_back(0);
    // WMF sizes count 16-bit words, this field included: a record without parameters has 6 bytes
    // and stores 3.
    Put32(r, 0, std::uint32_t(r.size() / 2));
    return r;
}

// The checksum is the XOR of the ten 16-bit words before it, bytes 0 to 19. Call this again after
// changing any of them, or the stored sum no longer matches.
void FixChecksum(Bytes& b) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 10; ++i) sum ^= std::uint16_t(b[2 * i] | (b[2 * i + 1] << 8));
    Put16(b, 20, sum);
}

Bytes MakeWmf(const std::vector<Bytes>& records, std::int16_t right, std::int16_t bottom, std::uint16_t inch) {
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
    // The placeable header takes 22 bytes and the size field lies 6 bytes into the META_HEADER
    // after it. The size leaves out the placeable header.
    Put32(b, 22 + 6, std::uint32_t((b.size() - 22) / 2));
    FixChecksum(b);
    return b;
}

std::unique_ptr<TMetafile> Load(const Bytes& bytes) {
    auto m = std::make_unique<TMetafile>();
    m->LoadFromBytes(CopyFileBytes(bytes));
    return m;
}

QImage PaintAll(const TMetafile& m) {
    QImage image(m.Width(), m.Height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(0x12345678);  // Paint must write every pixel of the area
    // The target's stride is in pixels, so Qt's bytes per line are divided by 4.
    m.Paint(TRect{0, 0, m.Width(), m.Height()},
            ArgbTarget{reinterpret_cast<std::uint32_t*>(image.bits()), image.bytesPerLine() / 4});
    return image;
}

double MeanDifference(const QImage& picture, const QImage& reference) {
    EXPECT_EQ(picture.size(), reference.size());
    // Pictures of different size get the greatest possible difference, so a caller's upper limit
    // on it fails too.
    if (picture.size() != reference.size()) return 255;
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    {
        // The painter's scope ends its work on the image before the pixels are read.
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
    // Averages over three channels a pixel: if only red differs, by 30 everywhere, the result is
    // 10.
    return sum / (3.0 * ref.width() * ref.height());
}

void ExpectInvalid(const Bytes& bytes) {
    TMetafile m;
    // Any other type of exception passes through to the test framework, which fails the test.
    try {
        m.LoadFromBytes(CopyFileBytes(bytes));
        ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Metafile is not valid");
    }
}

// Colours are stored as 0x00BBGGRR, so 0x0000FF is pure red.
Bytes RedBrush(std::int32_t slot) { return EmfRecord(kCreateBrushIndirect, {slot, 0, 0x0000FF, 0}); }
// Pen style 5 is PS_NULL, which draws no outline, so a shape painted with it shows its fill alone.
Bytes NullPen(std::int32_t slot) { return EmfRecord(kCreatePen, {slot, 5, 0, 0, 0}); }
Bytes Select(std::int32_t slot) { return EmfRecord(kSelectObject, {slot}); }
Bytes Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    return EmfRecord(kRectangle, {l, t, r, b});
}

}  // namespace metafile_tests
