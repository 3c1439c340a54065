#pragma once

// Metafiles built by hand for the metafile tests, and what the tests need to
// load, paint and compare them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "formats/metafile/Metafile.h"
#include "formats/metafile/MetafileRecords.h"
#include "support/CaseName.h"
#include "support/TestData.h"

namespace metafile_tests {

// The record types, by the names the players use.
using namespace metafile::emr;

using Bytes = std::vector<std::uint8_t>;

inline const std::string kData = TestDataPath("metafile/");

// Text needs Qt's font database, hence a QGuiApplication (offscreen). It is
// made once and kept for the life of the test process.
void EnsureGuiApplication();

// Value-parameterised tests that draw, text included.
template <class Param>
class MetafileDrawingTest : public testing::TestWithParam<Param> {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

// ---- Enhanced metafiles built by hand ------------------------------------

// One EMF record: type, size, then 32-bit parameters and any raw bytes.
Bytes EmfRecord(std::uint32_t type, std::initializer_list<std::int32_t> params, const Bytes& tail = {});

inline constexpr std::size_t kEmfHeader = 88;

// An enhanced metafile whose device has 96 pixels per inch and whose frame
// is one inch square, so the picture is 96 x 96 and logical units (MM_TEXT)
// are the picture's pixels.
Bytes MakeEmf(const std::vector<Bytes>& records, std::int32_t frameRight = 2540, std::int32_t frameBottom = 2540);

// ---- Placeable Windows metafiles built by hand ---------------------------

Bytes WmfRecord(std::uint16_t function, std::initializer_list<std::int32_t> words, const Bytes& tail = {});

void FixChecksum(Bytes& b);

// A placeable metafile with a 96 x 96 bounding box at 96 units per inch:
// again a 96 x 96 picture whose logical units are its pixels.
Bytes MakeWmf(const std::vector<Bytes>& records, std::int16_t right = 96, std::int16_t bottom = 96,
              std::uint16_t inch = 96);

// ---- Loading and painting ------------------------------------------------

std::unique_ptr<TMetafile> Load(const Bytes& bytes);

// The whole picture as Paint gives it, premultiplied 0xAARRGGBB.
QImage PaintAll(const TMetafile& m);

inline std::uint32_t Pixel(const QImage& image, int x, int y) { return image.pixel(x, y); }

inline constexpr std::uint32_t kTransparent = 0x00000000, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kRed = 0xFFFF0000,
                               kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// Mean absolute difference per channel (0..255) of two pictures shown on
// white, as a person sees them.
double MeanDifference(const QImage& picture, const QImage& reference);

// Expects the bytes to be refused as "Metafile is not valid".
void ExpectInvalid(const Bytes& bytes);

Bytes RedBrush(std::int32_t slot);
Bytes NullPen(std::int32_t slot);
Bytes Select(std::int32_t slot);
Bytes Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);

}  // namespace metafile_tests
