#include "ops/BulkOps.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "ops/HighPassLanes.h"
#include "ops/LevelRows.h"
#include "ops/RowKernels.h"

namespace {

// Sums of three components are at most 765, where this equals s / 3.
inline std::uint32_t DivideBy3(std::uint32_t s) { return (s * 0xAAABu) >> 17; }

bool HasPlainRgb32(const TBitmap& b) {
    const ChannelMasks& m = b.Format().masks;
    return b.BitCount() == 32 && m.red == 0x00FF0000 && m.green == 0x0000FF00 && m.blue == 0x000000FF;
}

// Pixels of fewer than 8 bits: how many share a byte.
int PixelsPerByte(const TBitmap& b) { return 8 / b.BitCount(); }

// The raw value each raw value becomes when converted to gray, as the
// bitmap stores it (a colour table stores the nearest entry).
std::vector<std::uint32_t> GrayRawTable(const TBitmap& b) {
    const std::size_t n = std::size_t(1) << b.BitCount();
    std::vector<std::uint32_t> table(n);
    for (std::size_t raw = 0; raw < n; ++raw)
        table[raw] = b.Encode(GrayColor(GrayValue(b.Decode(std::uint32_t(raw)))));
    return table;
}

// For pixels of 1, 2 or 4 bits: what a whole byte of pixels becomes when
// each of its pixels goes through `table`.
std::array<std::uint8_t, 256> PackedByteTable(int bits, const std::vector<std::uint32_t>& table) {
    std::array<std::uint8_t, 256> out{};
    const unsigned mask = (1u << bits) - 1;
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned result = 0;
        for (int shift = 0; shift < 8; shift += bits) result |= (table[(byte >> shift) & mask] & mask) << shift;
        out[byte] = std::uint8_t(result);
    }
    return out;
}

void GrayMasked32(TBitmap& b) {
    const ChannelMasks& m = b.Format().masks;
    const ChannelShift r = ChannelShift::Of(m.red), g = ChannelShift::Of(m.green), bl = ChannelShift::Of(m.blue);
    std::array<std::uint32_t, 256> stored;
    for (int v = 0; v < 256; ++v) stored[v] = b.Encode(GrayColor(v));
    for (int y = 0; y < b.Height(); ++y) {
        std::uint8_t* p = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x, p += 4) {
            std::uint32_t raw;
            std::memcpy(&raw, p, 4);
            raw = stored[DivideBy3(std::uint32_t(r.Expand(raw)) + g.Expand(raw) + bl.Expand(raw))];
            std::memcpy(p, &raw, 4);
        }
    }
}

// A 32-bit bitmap with red, green and blue in bytes 2, 1, 0 stores gray g as
// g * 0x010101 with the alpha bits of the format or-ed in.
bool StoresGrayAsBytes(const TBitmap& b, std::uint32_t& orMask) {
    if (!HasPlainRgb32(b)) return false;
    orMask = b.Encode(GrayColor(0));
    for (std::uint32_t v = 0; v < 256; ++v)
        if (b.Encode(GrayColor(int(v))) != (v * 0x010101u | orMask)) return false;
    return true;
}

}  // namespace

void GrayWholeBitmap(TBitmap& b) {
    const RowKernels& k = Kernels();
    const int w = b.Width(), h = b.Height();
    const int bits = b.BitCount();
    std::uint32_t orMask = 0;
    if (bits == 24) {
        for (int y = 0; y < h; ++y) k.gray24(b.ScanLine(y), std::size_t(w));
    } else if (bits == 32) {
        if (StoresGrayAsBytes(b, orMask)) {
            for (int y = 0; y < h; ++y) k.gray32(b.ScanLine(y), std::size_t(w), orMask);
        } else {
            GrayMasked32(b);
        }
    } else if (bits == 16 && std::uint64_t(w) * std::uint64_t(h) < 65536) {
        // Fewer pixels than raw values: decoding each pixel is cheaper than
        // a table of them all.
        std::array<std::uint32_t, 256> stored;
        for (int g = 0; g < 256; ++g) stored[g] = b.Encode(GrayColor(g));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.SetRawPixel(x, y, stored[GrayValue(b.Decode(b.RawPixel(x, y)))]);
    } else if (bits == 16) {
        const std::vector<std::uint32_t> table = GrayRawTable(b);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* p = b.ScanLine(y);
            for (int x = 0; x < w; ++x, p += 2) {
                const std::uint32_t v = table[std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8)];
                p[0] = std::uint8_t(v);
                p[1] = std::uint8_t(v >> 8);
            }
        }
    } else if (bits == 8) {
        const std::vector<std::uint32_t> table = GrayRawTable(b);
        std::array<std::uint8_t, 256> bytes;
        for (int i = 0; i < 256; ++i) bytes[i] = std::uint8_t(table[i]);
        for (int y = 0; y < h; ++y) k.lookup8(b.ScanLine(y), b.ScanLine(y), std::size_t(w), bytes.data());
    } else {
        // 1, 2 or 4 bits: whole bytes through a byte table; the pixels of a
        // last partial byte one by one, so the padding bits stay as they are.
        const std::vector<std::uint32_t> table = GrayRawTable(b);
        const std::array<std::uint8_t, 256> bytes = PackedByteTable(bits, table);
        const int perByte = PixelsPerByte(b);
        const int whole = w / perByte;
        for (int y = 0; y < h; ++y) {
            k.lookup8(b.ScanLine(y), b.ScanLine(y), std::size_t(whole), bytes.data());
            for (int x = whole * perByte; x < w; ++x) b.SetRawPixel(x, y, table[b.RawPixel(x, y)]);
        }
    }
}

namespace {

// The high-pass filter over levels, a band of rows at a time.
//
// For pixel (x, y) let A be 9 x its level minus its right neighbour and the
// three below: all of them still hold the picture's colours when (x, y) is
// reached, so A is worked out for whole rows ahead with vector code. What
// remains, v = clamp(A - the three above - the left one), takes neighbours
// already written: within a row each pixel waits for the one before it.
// Rows of a band therefore run as a wavefront, each row two pixels behind
// the one above (whose pixel up-right must be done), so the processor works
// on several independent chains at once.
//
// What a written value reads back as depends on the bitmap (a colour table
// stores the nearest entry), so one table gives, for every possible
// unclamped value, the level the neighbours will read and the value.

constexpr int kMinValue = -8 * 255;  // centre 0, eight neighbours 255
constexpr int kMaxValue = 9 * 255;   // centre 255, neighbours 0
constexpr int kBand = 4;             // rows in flight

// One pixel of a band row: its partial sum A, then the result entry, whose
// low byte is the level it reads back as and whose high byte is the value
// (or the byte an 8-bit bitmap stores for it).
struct Cell {
    std::int16_t partial;
    std::uint16_t result;
};
static_assert(sizeof(Cell) == 4);
constexpr int kLevelByte = 2 + (std::endian::native == std::endian::little ? 0 : 1);
constexpr int kOutByte = 2 + (std::endian::native == std::endian::little ? 1 : 0);

inline unsigned LevelAt(const Cell* row, int x) { return reinterpret_cast<const std::uint8_t*>(row + x)[kLevelByte]; }

// One step of row r of a band at wavefront time t, reading its left
// neighbour from memory: for the ragged start and end of a band.
inline void StepFromMemory(Cell* const* rows, const std::uint16_t* table, int t, int r, int last) {
    const int x = t - 2 * r;
    if (x < 1 || x > last) return;
    const Cell* above = rows[r];
    Cell* own = rows[r + 1];
    const int up = int(LevelAt(above, x - 1) + LevelAt(above, x) + LevelAt(above, x + 1));
    own[x].result = table[own[x].partial - up - int(LevelAt(own, x - 1))];
}

// The middle of a band, where all K rows are inside the interior: the left
// neighbours stay in registers.
template <int K, int... R>
void StepsInside(Cell* const* rowsIn, const std::uint16_t* table, int t0, int t1,
                 std::integer_sequence<int, R...>) {
    Cell* rows[K + 1];
    for (int r = 0; r <= K; ++r) rows[r] = rowsIn[r];
    unsigned left[K];
    for (int r = 0; r < K; ++r) left[r] = LevelAt(rows[r + 1], t0 - 2 * r - 1);
    for (int t = t0; t < t1; ++t) {
        (
            [&] {
                const int x = t - 2 * R;
                const Cell* above = rows[R];
                Cell* own = rows[R + 1];
                const int up = int(LevelAt(above, x - 1) + LevelAt(above, x) + LevelAt(above, x + 1));
                const std::uint16_t e = table[own[x].partial - up - int(left[R])];
                own[x].result = e;
                left[R] = e & 0xFFu;
            }(),
            ...);
    }
}

template <int K>
void FilterBand(Cell* const* rows, const std::uint16_t* table, int w) {
    const int last = w - 2;                   // last interior column
    const int lastStep = last + 2 * (K - 1);  // the step that ends the lowest row
    const int inside = 1 + 2 * (K - 1);       // first step with every row inside
    int t = 1;
    for (; t < std::min(inside, lastStep + 1); ++t)
        for (int r = 0; r < K; ++r) StepFromMemory(rows, table, t, r, last);
    if (t <= last) {
        StepsInside<K>(rows, table, t, last + 1, std::make_integer_sequence<int, K>());
        t = last + 1;
    }
    for (; t <= lastStep; ++t)
        for (int r = 0; r < K; ++r) StepFromMemory(rows, table, t, r, last);
}

void FilterBandOf(int k, Cell* const* rows, const std::uint16_t* table, int w) {
    static_assert(kBand == 4);
    switch (k) {
        case 1: FilterBand<1>(rows, table, w); break;
        case 2: FilterBand<2>(rows, table, w); break;
        case 3: FilterBand<3>(rows, table, w); break;
        default: FilterBand<4>(rows, table, w); break;
    }
}

}  // namespace

bool HighPassWholeBitmap(TBitmap& b) {
    const RowKernels& k = Kernels();
    LevelRows rows(b, k);
    if (ActiveSimdLevel() == SimdLevel::Avx512) return HighPassInLanes(rows, k);
    const int w = b.Width(), h = b.Height();

    // Entry for every unclamped value: (level read back) | (value) << 8, or
    // the stored byte in place of the value where the bitmap has one.
    const bool bytes = rows.StoresBytes();
    std::vector<std::uint16_t> entries(std::size_t(kMaxValue - kMinValue + 1));
    for (int z = kMinValue; z <= kMaxValue; ++z) {
        const int v = std::clamp(z, 0, 255);
        const int out = bytes ? rows.StoredBytes()[v] : v;
        entries[std::size_t(z - kMinValue)] = std::uint16_t(rows.StoredLevels()[v] | (out << 8));
    }
    const std::uint16_t* table = entries.data() - kMinValue;

    // Row buffers: the picture's levels of the band's rows and the row below
    // it, and the cells of the row above the band and of the band's rows.
    // A picture only a few rows high needs fewer.
    const int band = std::min(kBand, h - 2);
    const std::size_t stride = (std::size_t(w) + 32) / 16 * 16;
    LargeBuffer store;
    if (!TryAllocateRows(store, std::size_t(band + 1) * stride * (1 + sizeof(Cell)) + stride)) return false;
    std::uint8_t* levels[kBand + 1] = {};
    Cell* cells[kBand + 1] = {};
    Cell* cellStore = reinterpret_cast<Cell*>(store.data());
    std::uint8_t* levelStore = store.data() + std::size_t(band + 1) * stride * sizeof(Cell);
    std::uint8_t* values = levelStore + std::size_t(band + 1) * stride;
    for (int r = 0; r <= band; ++r) {
        levels[r] = levelStore + std::size_t(r) * stride;
        cells[r] = cellStore + std::size_t(r) * stride;
    }

    // Row 0 is border: it reads as the picture has it.
    rows.Read(0, levels[0]);
    for (int x = 0; x < w; ++x) cells[0][x].result = levels[0][x];
    rows.Read(1, levels[0]);

    for (int y0 = 1; y0 <= h - 2; y0 += kBand) {
        const int n = std::min(band, h - 1 - y0);
        for (int r = 1; r <= n; ++r) rows.Read(y0 + r, levels[r]);
        for (int r = 0; r < n; ++r) {
            Cell* own = cells[r + 1];
            k.partialSums(levels[r], levels[r + 1], 1, w - 1, reinterpret_cast<std::int16_t*>(own));
            // The border columns keep their colours and read as they are.
            own[0].result = levels[r][0];
            own[w - 1].result = levels[r][w - 1];
        }
        FilterBandOf(n, cells, table, w);
        for (int r = 0; r < n; ++r) {
            const std::uint8_t* out = reinterpret_cast<const std::uint8_t*>(cells[r + 1] + 1) + kOutByte;
            if (bytes) {
                rows.WriteStoredBytes(y0 + r, out, sizeof(Cell));
            } else {
                k.pick(out, std::size_t(w - 2), sizeof(Cell), 0, values + 1);
                rows.WriteInterior(y0 + r, values);
            }
        }
        // The band's last row is above the next band; the row below it is
        // the next band's first.
        std::swap(cells[0], cells[n]);
        std::swap(levels[0], levels[n]);
    }
    return true;
}
