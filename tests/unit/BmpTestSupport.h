#pragma once

// Helpers shared by the BMP tests: file access, hand-built BMP bytes, and
// reference pictures read with libpng.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "picture/Bitmap.h"
#include "formats/bmp/BmpCodec.h"
#include "picture/PictureFiles.h"

namespace bmptest {

inline std::string DataPath(const std::string& relative) { return std::string(PICTOVAL_TEST_DATA) + "/bmp/" + relative; }

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline std::unique_ptr<TBitmap> Read(const std::vector<std::uint8_t>& bytes) {
    auto b = std::make_unique<TBitmap>();
    ReadBmp(bytes, *b);
    return b;
}

inline std::vector<std::uint8_t> Write(const TBitmap& b) {
    MemorySink sink;
    WriteBmp(b, sink);
    return sink.bytes;
}

// The message of the exception `f` throws, if it is of type E; "" when
// nothing is thrown. Any other exception fails the test.
template <class E, class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected exception: " << e.what();
        return "<other exception>";
    }
    return "";
}

// Little-endian bytes, built field by field.
class Bytes {
public:
    Bytes& U8(unsigned v) {
        bytes_.push_back(std::uint8_t(v));
        return *this;
    }
    Bytes& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    Bytes& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& I32(std::int32_t v) { return U32(std::uint32_t(v)); }
    Bytes& Raw(const std::vector<std::uint8_t>& v) {
        bytes_.insert(bytes_.end(), v.begin(), v.end());
        return *this;
    }
    Bytes& Fill(std::size_t n, std::uint8_t v = 0) {
        bytes_.insert(bytes_.end(), n, v);
        return *this;
    }
    std::size_t Size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& Get() const { return bytes_; }
    operator const std::vector<std::uint8_t>&() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// The parts of a file with a 40-byte information header, for fixtures that
// vary one field at a time. Offsets and sizes are filled in unless given.
struct InfoFile {
    std::int32_t width = 2;
    std::int32_t height = 2;
    unsigned planes = 1;
    unsigned bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::int32_t xPels = 0;
    std::int32_t yPels = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks;        // written after the header
    std::vector<std::uint32_t> table;        // 0x00RRGGBB as in the file
    std::vector<std::uint8_t> pixels;        // as in the file
    long long offset = -1;                   // -1: right after the table
    long long fileSize = -1;                 // -1: the real size
    std::vector<std::uint8_t> gap;           // between table and pixels

    std::vector<std::uint8_t> Build() const {
        const std::size_t off = offset >= 0 ? std::size_t(offset)
                                            : 14 + 40 + 4 * (masks.size() + table.size()) + gap.size();
        const std::size_t total = 14 + 40 + 4 * (masks.size() + table.size()) + gap.size() + pixels.size();
        Bytes b;
        b.U8('B').U8('M');                                           // signature
        b.U32(std::uint32_t(fileSize >= 0 ? std::size_t(fileSize) : total));  // file size
        b.U16(0).U16(0);                                             // reserved
        b.U32(std::uint32_t(off));                                   // pixel data offset
        b.U32(40);                                                   // header size
        b.I32(width).I32(height);
        b.U16(planes).U16(bitCount);
        b.U32(compression).U32(imageSize);
        b.I32(xPels).I32(yPels);
        b.U32(colorsUsed).U32(0);                                    // colours used, important
        for (std::uint32_t m : masks) b.U32(m);
        for (std::uint32_t c : table) b.U32(c);
        b.Raw(gap).Raw(pixels);
        return b.Get();
    }
};

// A picture read with libpng as 8-bit RGBA, rows top first.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    const std::uint8_t* At(int x, int y) const { return pixels.data() + (std::size_t(y) * width + x) * 4; }
};

inline Rgba ReadPng(const std::string& path) {
    Rgba out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "cannot read " << path << ": " << image.message;
        return out;
    }
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        ADD_FAILURE() << "cannot decode " << path << ": " << image.message;
        out = Rgba{};
    }
    png_image_free(&image);
    return out;
}

// How many pixels of `b` differ from `ref` by more than `tolerance` in a
// channel; pixels the reference leaves transparent are not compared.
inline int CountDifferences(const TBitmap& b, const Rgba& ref, int tolerance, std::string* first = nullptr) {
    int wrong = 0;
    for (int y = 0; y < ref.height; ++y) {
        for (int x = 0; x < ref.width; ++x) {
            const std::uint8_t* r = ref.At(x, y);
            if (r[3] == 0) continue;
            const TColor c = b.GetPixel(x, y);
            const int d[3] = {RedOf(c) - r[0], GreenOf(c) - r[1], BlueOf(c) - r[2]};
            bool bad = false;
            for (int v : d) bad |= v > tolerance || v < -tolerance;
            if (bad && wrong++ == 0 && first) {
                char text[160];
                std::snprintf(text, sizeof text, "first difference at (%d,%d): got %d,%d,%d want %d,%d,%d", x, y,
                              RedOf(c), GreenOf(c), BlueOf(c), r[0], r[1], r[2]);
                *first = text;
            }
        }
    }
    return wrong;
}

}  // namespace bmptest
