#pragma once

// Helpers shared by the BMP tests: reading and writing BMP data in memory,
// and comparing with reference pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/bmp/BmpCodec.h"
#include "picture/Bitmap.h"
#include "picture/PictureFiles.h"
#include "support/BmpBytes.h"
#include "support/Files.h"
#include "support/LittleEndian.h"
#include "support/Png.h"
#include "support/Refusal.h"
#include "support/TestData.h"

namespace bmptest {

// A file of the tests' BMP data, by its path inside tests/data/bmp.
std::string DataPath(const std::string& relative);

std::unique_ptr<TBitmap> Read(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> Write(const TBitmap& b);

// How many pixels of `b` differ from `ref` by more than `tolerance` in a
// channel; pixels the reference leaves transparent are not compared. The
// first difference is described in `first`, when given.
int CountDifferences(const TBitmap& b, const RgbaImage& ref, int tolerance, std::string* first = nullptr);

}  // namespace bmptest
