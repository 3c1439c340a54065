/*
 * Gives a filter the red levels of a bitmap's rows, whatever their layout, and stores gray results
 * back. The constructor asks the bitmap's own Encode and Decode once for each of the 256 grays, so
 * the row loops need no colour search per pixel. Read and WriteInterior then pick a loop by bit
 * depth. The tables are not refreshed, so format and colour table must stay as they are while the
 * object is in use.
 */
#include "ops/LevelRows.h"

#include <cstring>

#include "io/Assert.h"
#include "ops/BitmapLayout.h"
#include "ops/RowKernels.h"

LevelRows::LevelRows(TBitmap& b) : b_(b), bits_(b.BitCount()) {
    for (int v = 0; v < 256; ++v) {
        stored_[v] = b.Encode(GrayColor(v));
        storedByte_[v] = std::uint8_t(stored_[v]);
        // With a colour table of only black and white, gray 200 is stored as the white entry, so
        // its stored level is 255 and exact_ turns false.
        storedLevel_[v] = RedOf(b.Decode(stored_[v]));
        exact_ = exact_ && storedLevel_[v] == v;
    }
    const ChannelMasks& m = b.Format().masks;
    plainRgb_ = bits_ == 24 || (bits_ == 32 && HasPlainRgb32(b));
    red_ = ChannelShift::Of(m.red);
    if (bits_ <= 8) {
        for (std::uint32_t raw = 0; raw < (1u << bits_); ++raw) levelOfRaw_[raw] = RedOf(b.Decode(raw));
    } else if (bits_ == 16 && std::uint64_t(b.Width()) * std::uint64_t(b.Height()) >= 65536) {
        // Worth a table only when the picture has more pixels than it has
        // entries.
        levelOfRaw16_.resize(65536);
        for (std::uint32_t raw = 0; raw < 65536; ++raw) levelOfRaw16_[raw] = red_.Expand(raw);
    }
}

void LevelRows::Read(int y, std::uint8_t* out) const {
    PICTOVAL_ASSERT(y >= 0 && y < b_.Height());
    const std::uint8_t* row = b_.ScanLine(y);
    const int w = b_.Width();
    if (bits_ == 24) {
        PickRed(row, std::size_t(w), 3, out);
    } else if (bits_ == 32 && plainRgb_) {
        PickRed(row, std::size_t(w), 4, out);
    } else if (bits_ == 32) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t raw;
            std::memcpy(&raw, row + 4 * x, 4);
            out[x] = red_.Expand(raw);
        }
    } else if (bits_ == 16) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t raw = std::uint32_t(row[2 * x]) | (std::uint32_t(row[2 * x + 1]) << 8);
            out[x] = levelOfRaw16_.empty() ? red_.Expand(raw) : levelOfRaw16_[raw];
        }
    } else if (bits_ == 8) {
        LookupBytes(row, out, std::size_t(w), levelOfRaw_.data());
    } else {
        for (int x = 0; x < w; ++x) out[x] = levelOfRaw_[b_.RawPixel(x, y)];
    }
}

void LevelRows::WriteInterior(int y, const std::uint8_t* v) {
    const int w = b_.Width();
    PICTOVAL_ASSERT(y >= 0 && y < b_.Height() && w >= 3);
    const std::size_t n = std::size_t(w - 2);
    std::uint8_t* row = b_.ScanLine(y);
    if (bits_ == 24) {
        // Both v + 1 and row + 3 skip column 0, and n = w - 2 stops before the last column.
        SpreadGray24(v + 1, n, row + 3);
    } else if (bits_ == 8) {
        LookupBytes(v + 1, row + 1, n, storedByte_.data());
    } else if (bits_ == 32) {
        for (int x = 1; x <= w - 2; ++x) std::memcpy(row + 4 * x, &stored_[v[x]], 4);
    } else if (bits_ == 16) {
        for (int x = 1; x <= w - 2; ++x) {
            const std::uint32_t raw = stored_[v[x]];
            row[2 * x] = std::uint8_t(raw);
            row[2 * x + 1] = std::uint8_t(raw >> 8);
        }
    } else {
        // Pixels narrower than a byte share it with their neighbours, so SetRawPixel is used to
        // keep the border pixels' bits.
        for (int x = 1; x <= w - 2; ++x) b_.SetRawPixel(x, y, stored_[v[x]]);
    }
}
