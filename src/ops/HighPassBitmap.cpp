#include "ops/HighPassBitmap.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "io/Assert.h"
#include "io/LargeBuffer.h"
#include "ops/HighPassKernel.h"
#include "ops/LevelRows.h"
#include "ops/RowKernels.h"

namespace {

struct FreeLargeBytes {
    void operator()(std::uint8_t* p) const { FreeLarge(p); }
};

// The band loop's rows, each with the margins the kernel asks for. Each
// row's results overwrite its levels: the kernel reads a level before it
// writes the result in its place, and the band's working set then fits the
// second-level cache better. Lanes past the picture's last row all share one
// spare row of levels and one of results.
class BandRows {
public:
    BandRows(int width, int bandRows, const BandShape& shape, bool readBackApart)
        : stride_((std::size_t(width) + 2 * std::size_t(shape.margin) + 63) / 64 * 64), margin_(shape.margin) {
        // Levels of the band's rows and the row below it, plus a spare; a
        // spare row of results; as many read-back rows as the band has,
        // plus a spare, where results do not read back as themselves; the
        // row above.
        const std::size_t count = std::size_t(bandRows) + 4 + (readBackApart ? std::size_t(bandRows) + 1 : 0);
        bytes_.reset(static_cast<std::uint8_t*>(AllocateLarge(count * stride_)));
        if (!bytes_) return;
        // What lanes outside the picture read is not used, but is defined.
        std::memset(bytes_.get(), 0, count * stride_);
        std::size_t next = 0;
        for (int r = 0; r <= bandRows; ++r) levels[r] = Row(next++);
        std::fill(levels + bandRows + 1, levels + kMaxBandRows + 1, Row(next++));
        spareOut_ = Row(next++);
        if (readBackApart) {
            for (int r = 0; r < bandRows; ++r) readBack[r] = Row(next++);
            std::fill(readBack + bandRows, readBack + kMaxBandRows, Row(next++));
        }
        readBackApart_ = readBackApart;
        above = Row(next++);
    }

    bool Allocated() const { return bytes_ != nullptr; }

    // Where the results of a band of `rows` rows go: over the levels of its
    // rows, never over the row below it.
    void PointResults(int rows) {
        for (int r = 0; r < kMaxBandRows; ++r) out[r] = r < rows ? levels[r] : spareOut_;
        if (!readBackApart_) std::copy(out, out + kMaxBandRows, readBack);
    }

    std::uint8_t* levels[kMaxBandRows + 1] = {};
    std::uint8_t* out[kMaxBandRows] = {};
    std::uint8_t* readBack[kMaxBandRows] = {};
    std::uint8_t* above = nullptr;

private:
    std::uint8_t* Row(std::size_t index) { return bytes_.get() + index * stride_ + margin_; }

    std::unique_ptr<std::uint8_t, FreeLargeBytes> bytes_;
    std::size_t stride_;
    int margin_;
    std::uint8_t* spareOut_ = nullptr;
    bool readBackApart_ = false;
};

}  // namespace

bool HighPassWholeBitmap(TBitmap& b) {
    const int w = b.Width(), h = b.Height();
    PICTOVAL_ASSERT(w >= 3 && h >= 3);
    LevelRows rows(b);
    const bool exact = rows.StoresLevelsExactly();
    const BandShape shape = HighPassBandShape();
    PICTOVAL_ASSERT(shape.rows >= 1 && shape.rows <= kMaxBandRows);
    // A picture only a few rows high needs fewer rows.
    const int band = std::min(shape.rows, h - 2);
    BandRows buffers(w, band, shape, !exact);
    if (!buffers.Allocated()) return false;

    // Row 0 is border: it reads as the picture has it.
    rows.Read(0, buffers.above);
    rows.Read(1, buffers.levels[0]);
    for (int y0 = 1; y0 <= h - 2; y0 += band) {
        const int n = std::min(band, h - 1 - y0);
        for (int r = 1; r <= n; ++r) rows.Read(y0 + r, buffers.levels[r]);
        buffers.PointResults(n);
        const std::uint8_t* levels[kMaxBandRows + 1];
        std::copy(buffers.levels, buffers.levels + kMaxBandRows + 1, levels);
        FilterHighPassBand(HighPassBand{levels, buffers.above, buffers.out, buffers.readBack,
                                        exact ? nullptr : rows.StoredLevels(), shape, n, w});
        for (int r = 0; r < n; ++r) rows.WriteInterior(y0 + r, buffers.out[r]);
        if (y0 + n <= h - 2) {
            // The band's last row, as it now reads, is above the next band;
            // the row below the band is the next band's first.
            const std::uint8_t* last = buffers.out[n - 1];
            if (exact)
                std::memcpy(buffers.above + 1, last + 1, std::size_t(w - 2));
            else
                LookupBytes(last + 1, buffers.above + 1, std::size_t(w - 2), rows.StoredLevels());
            buffers.above[0] = buffers.levels[n - 1][0];
            buffers.above[w - 1] = buffers.levels[n - 1][w - 1];
            std::swap(buffers.levels[0], buffers.levels[n]);
        }
    }
    return true;
}
