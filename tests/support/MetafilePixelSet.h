#pragma once

// Sets of pixels of a small picture, for checking the metafile player's
// geometry against the plain definition of what each operation covers.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <QRect>

#include "formats/metafile/MetafileRegion.h"
#include "formats/metafile/MetafileScan.h"

namespace metafile_tests {

class PixelSet {
public:
    PixelSet(int width, int height) : width_(width), height_(height), on_(std::size_t(width * height), 0) {}
    // The pixels (x, y) of a width x height picture for which `inside` holds.
    static PixelSet Where(int width, int height, const std::function<bool(int x, int y)>& inside);
    // The pixels of a region (which must lie inside the picture).
    static PixelSet Of(const metafile::PixelRegion& region, int width, int height);
    // The pixels a scan of `figures` over the whole picture sends.
    static PixelSet Scanned(const metafile::Figures& figures, metafile::FillRule rule, int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Has(int x, int y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_ && on_[std::size_t(y * width_ + x)];
    }
    void Set(int x, int y) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) on_[std::size_t(y * width_ + x)] = 1;
    }
    std::size_t Count() const;
    bool operator==(const PixelSet& other) const = default;

private:
    int width_, height_;
    std::vector<std::uint8_t> on_;
};

// Rows of '#' and '.', for failure messages.
void PrintTo(const PixelSet& set, std::ostream* out);

// Checks that a region is kept as GDI keeps regions: bands top to bottom,
// each of rectangles left to right, apart, none touching the next, and no
// band continuing the one above with the same columns.
::testing::AssertionResult IsBanded(const metafile::PixelRegion& region);

// Names the cases of a value-parameterised test by their `name` field.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& c) const {
        return c.param.name;
    }
};

// Random rectangles inside a width x height picture, some of them empty.
std::vector<QRect> RandomRects(std::mt19937& random, int count, int width, int height);

}  // namespace metafile_tests
