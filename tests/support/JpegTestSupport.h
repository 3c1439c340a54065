#pragma once

// Helpers for the JPEG tests: reading the reference decodes (djpeg's PPM and
// its 8-bit BMP, read here directly so that these tests do not depend on the
// program's own BMP reader), and making small JPEG files in memory with
// libjpeg, then bending their headers into hostile ones.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "support/Files.h"
#include "support/LittleEndian.h"
#include "support/TestData.h"

namespace jpegtest {

using Bytes = std::vector<std::uint8_t>;

// A file of the tests' JPEG data, by its name inside tests/data/jpeg.
std::string DataPath(const std::string& name);

// A binary PPM (P6, maxval 255) as djpeg writes it.
struct Ppm {
    int width = 0;
    int height = 0;
    Bytes rgb;  // rows top first, 3 bytes a pixel
};

Ppm ReadPpm(const std::string& path);

// An uncompressed 8-bit BMP with a 40-byte header, as djpeg -bmp writes a
// quantised picture.
struct IndexedBmp {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> paletteGray;  // red of each entry (the entries are gray)
    std::vector<std::uint32_t> paletteRgb;  // 0xRRGGBB of each entry
    Bytes indices;                          // rows top first, one byte a pixel
};

IndexedBmp ReadIndexedBmp(const std::string& path);

// Encodes a small picture with libjpeg: `components` 1 (gray), 3 (RGB in,
// YCbCr in the file) or 4 (CMYK). The samples form a simple gradient.
// Progressive files follow libjpeg's standard scan script unless `script`
// gives another; `sampling` is the first component's factors (0x22 is 4:2:0,
// 0x11 4:4:4), libjpeg's default when 0. `arithmetic` codes the data with
// the arithmetic coder instead of Huffman tables.
Bytes EncodeJpeg(int width, int height, int components, bool progressive,
                 const std::vector<jpeg_scan_info>* script = nullptr, int sampling = 0, bool arithmetic = false);

// Offsets of every marker `code` (the byte after 0xFF) outside entropy-coded
// data, found by walking the segments.
std::vector<std::size_t> FindMarkers(const Bytes& j, std::uint8_t code);

// Puts a width and height into the frame header (SOF0, SOF1 or SOF2, or
// SOF9 or SOF10 of an arithmetic-coded file).
void SetFrameSize(Bytes& j, std::uint16_t width, std::uint16_t height);

// Repeats the last scan (its header and data) `copies` more times before EOI.
Bytes WithExtraScans(const Bytes& j, int copies);

}  // namespace jpegtest
