#include "ops/HighPassLanes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

// How it works. Pixel (x, y) needs its left neighbour and the three pixels
// above already filtered, so row y may run two pixels behind row y - 1. A
// band of rows is worked as such a wavefront: at step t, lane r of a
// register holds row r of the band at column x = t - 2r. Then
//   left neighbour of lane r at step t    = lane r at step t - 1,
//   up-left, up, up-right of lane r       = lane r - 1 at steps t - 3, t - 2, t - 1,
// so every step is a handful of whole-register operations on the three
// steps before it: 32 pixels at once, with no per-pixel dependency chain.
// Lane 0 gets its three pixels above from the row above the band, folded
// into its partial sums beforehand. Two registers (64 rows) run side by
// side, the second 64 steps behind the first, its lane 0 taking lane 31 of
// the first: two independent chains keep the processor busier.
//
// The parts that need no filtered neighbour (9 x centre minus the right one
// and the three below) are computed for 32 rows x 32 steps, turned from rows
// into steps by a transpose, and the results turned back the same way.
// Lanes outside the interior compute values that nothing uses, except at
// the border columns 0 and W - 1, whose levels are put in place of them.

#define LANES_FN __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi2")))

namespace {

constexpr int kLanes = 32;
constexpr int kGroups = 2;              // registers of 32 rows in flight
constexpr int kBand = kGroups * kLanes;  // rows per band
constexpr int kMargin = 2 * kBand + 64;  // columns before and after each row buffer
constexpr int kPrefetch = 256;           // columns ahead

// Index vectors for a 32 x 32 transpose of 16-bit words in five rounds;
// round j swaps bit j of the row number with bit j of the column number.
struct TransposeIndices {
    alignas(64) std::int16_t low[5][kLanes];
    alignas(64) std::int16_t high[5][kLanes];
    alignas(64) std::int16_t shiftUp[kLanes];  // lane r takes lane r - 1
    alignas(64) std::int16_t carry[kLanes];    // and lane 0 lane 31 of a second register

    TransposeIndices() {
        for (int j = 0; j < 5; ++j) {
            const int step = 1 << j;
            for (int c = 0; c < kLanes; ++c) {
                const bool bit = (c & step) != 0;
                low[j][c] = std::int16_t(bit ? kLanes + c - step : c);
                high[j][c] = std::int16_t(bit ? kLanes + c : c + step);
            }
        }
        for (int c = 0; c < kLanes; ++c) shiftUp[c] = std::int16_t(c == 0 ? 0 : c - 1);
        for (int c = 0; c < kLanes; ++c) carry[c] = std::int16_t(c == 0 ? 2 * kLanes - 1 : c - 1);
    }
};

const TransposeIndices kIndices;

// Rounds 0..3 pair registers less than 16 apart, so each half of the matrix
// goes through them in registers; round 4 then pairs the halves.
LANES_FN __attribute__((always_inline)) inline void TransposeHalf(__m512i* m) {
    __m512i v[16];
#pragma GCC unroll 16
    for (int r = 0; r < 16; ++r) v[r] = m[r];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        const int step = 1 << j;
        const __m512i low = _mm512_load_si512(kIndices.low[j]);
        const __m512i high = _mm512_load_si512(kIndices.high[j]);
#pragma GCC unroll 16
        for (int r = 0; r < 16; ++r) {
            if (r & step) continue;
            const __m512i a = v[r], b = v[r + step];
            v[r] = _mm512_permutex2var_epi16(a, low, b);
            v[r + step] = _mm512_permutex2var_epi16(a, high, b);
        }
    }
#pragma GCC unroll 16
    for (int r = 0; r < 16; ++r) m[r] = v[r];
}

LANES_FN void Transpose(__m512i* m) {
    TransposeHalf(m);
    TransposeHalf(m + 16);
    const __m512i low = _mm512_load_si512(kIndices.low[4]);
    const __m512i high = _mm512_load_si512(kIndices.high[4]);
#pragma GCC unroll 16
    for (int r = 0; r < 16; ++r) {
        const __m512i a = m[r], b = m[r + 16];
        m[r] = _mm512_permutex2var_epi16(a, low, b);
        m[r + 16] = _mm512_permutex2var_epi16(a, high, b);
    }
}

LANES_FN inline __m512i Widen(const std::uint8_t* p) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// The level each result v (0..255 in a 16-bit lane) reads back as: a
// 256-byte table in four registers.
struct StoredLevelTable {
    __m512i part[4];

    LANES_FN __m512i Apply(__m512i v) const {
        const __m512i low = _mm512_permutex2var_epi8(part[0], v, part[1]);
        const __m512i high = _mm512_permutex2var_epi8(part[2], v, part[3]);
        const __m512i both = _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
        return _mm512_and_si512(both, _mm512_set1_epi16(0x00FF));
    }
};

// The chain's memory between steps: the levels the band's pixels read back
// as at the last three steps.
struct Recent {
    __m512i s1, s2, s3;
};

struct Borders {
    __m512i left;   // lane r: level of its row at column 0
    __m512i right;  // lane r: level of its row at column W - 1
};

// Lane r takes lane r - 1 of its own register, lane 0 lane 31 of the
// register before.
LANES_FN inline __m512i ShiftUp(__m512i own, __m512i before, __m512i carryIndex) {
    return _mm512_permutex2var_epi16(own, carryIndex, before);
}

// Steps t0 .. t0 + 31 of G registers of 32 rows each, register g running
// 64 g steps behind register 0 (the skew of two per row goes on across
// them). On entry m[g][j] holds the partial sums of register g at step
// t0 + j; on return its results v.
template <bool kExact, bool kAtBorder, int G>
LANES_FN void Steps(__m512i (*m)[kLanes], int t0, Recent* c, const StoredLevelTable& table, const Borders* borders,
                    int lastColumn) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i top = _mm512_set1_epi16(255);
    const __m512i shiftUp = _mm512_load_si512(kIndices.shiftUp);
    const __m512i carryIndex = _mm512_load_si512(kIndices.carry);
    constexpr __mmask32 kNotLane0 = 0xFFFFFFFEu;
    for (int j = 0; j < kLanes; ++j) {
        __m512i s[G];
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g) {
            // Up-left and up (lane r - 1 two and three steps ago) are ready
            // early; only up-right and the left neighbour wait for the last
            // step.
            const __m512i older = _mm512_add_epi16(c[g].s2, c[g].s3);
            const __m512i olderShifted =
                g == 0 ? _mm512_maskz_permutexvar_epi16(kNotLane0, shiftUp, older)
                       : ShiftUp(older, _mm512_add_epi16(c[g - 1].s2, c[g - 1].s3), carryIndex);
            const __m512i partial = _mm512_sub_epi16(_mm512_sub_epi16(m[g][j], olderShifted), c[g].s1);
            const __m512i upRight = g == 0 ? _mm512_maskz_permutexvar_epi16(kNotLane0, shiftUp, c[0].s1)
                                           : ShiftUp(c[g].s1, c[g - 1].s1, carryIndex);
            const __m512i v = _mm512_min_epi16(_mm512_max_epi16(_mm512_sub_epi16(partial, upRight), zero), top);
            s[g] = v;
            if constexpr (!kExact) s[g] = table.Apply(v);
            if constexpr (kAtBorder) {
                // Lane r of register g is at column t - 64 g - 2 r.
                const int t = t0 + j - 2 * kLanes * g;
                std::uint32_t atLeft = 0, atRight = 0;
                if (t >= 0 && t % 2 == 0 && t / 2 < kLanes) atLeft = 1u << (t / 2);
                const int d = t - lastColumn;
                if (d >= 0 && d % 2 == 0 && d / 2 < kLanes) atRight = 1u << (d / 2);
                s[g] = _mm512_mask_mov_epi16(s[g], __mmask32(atLeft), borders[g].left);
                s[g] = _mm512_mask_mov_epi16(s[g], __mmask32(atRight), borders[g].right);
            }
            m[g][j] = v;
        }
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g) {
            c[g].s3 = c[g].s2;
            c[g].s2 = c[g].s1;
            c[g].s1 = s[g];
        }
    }
}

// One band of up to 32 G rows: levels[0 .. 32 G] are the levels of its rows
// and of the row below it, `above` those of the row above it as they read
// now; out[0 .. n - 1] get the results.
template <bool kExact, int G>
LANES_FN void FilterBand(const std::uint8_t* const* levels, const std::uint8_t* above, std::uint8_t* const* out, int n,
                         int w, const StoredLevelTable& table) {
    Borders borders[G];
    Recent c[G];
    for (int g = 0; g < G; ++g) {
        alignas(64) std::int16_t edge[2][kLanes];
        for (int r = 0; r < kLanes; ++r) {
            edge[0][r] = levels[kLanes * g + r][0];
            edge[1][r] = levels[kLanes * g + r][w - 1];
        }
        borders[g] = Borders{_mm512_load_si512(edge[0]), _mm512_load_si512(edge[1])};
        c[g] = Recent{_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512()};
    }
    // Before step 1 only lane 0's left neighbour matters: column 0 of row 0.
    c[0].s1 = _mm512_maskz_mov_epi16(1, borders[0].left);

    const int lastStep = (w - 2) + 2 * (n - 1);
    const int groups = (n + kLanes - 1) / kLanes;
    __m512i m[G][kLanes];
    for (int t0 = 1; t0 <= lastStep; t0 += kLanes) {
        for (int g = 0; g < G; ++g) {
            for (int r = 0; r < kLanes; ++r) {
                const int row = kLanes * g + r;
                const int x0 = t0 - 2 * row;
                const std::uint8_t* here = levels[row] + x0;
                const std::uint8_t* below = levels[row + 1] + x0;
                // More rows are read side by side than the processor's
                // prefetcher follows.
                _mm_prefetch(reinterpret_cast<const char*>(here + kPrefetch), _MM_HINT_T0);
                const __m512i centre = Widen(here);
                const __m512i others = _mm512_add_epi16(_mm512_add_epi16(Widen(here + 1), Widen(below - 1)),
                                                        _mm512_add_epi16(Widen(below), Widen(below + 1)));
                __m512i p = _mm512_sub_epi16(_mm512_add_epi16(_mm512_slli_epi16(centre, 3), centre), others);
                if (row == 0) {
                    const std::uint8_t* a = above + x0;
                    p = _mm512_sub_epi16(p,
                                         _mm512_add_epi16(_mm512_add_epi16(Widen(a - 1), Widen(a)), Widen(a + 1)));
                }
                m[g][r] = p;
            }
            Transpose(m[g]);
        }
        const bool atBorder = t0 <= 2 * (n - 1) || t0 + kLanes - 1 >= w - 1;
        if (atBorder) Steps<kExact, true, G>(m, t0, c, table, borders, w - 1);
        else Steps<kExact, false, G>(m, t0, c, table, borders, w - 1);
        for (int g = 0; g < groups; ++g) {
            Transpose(m[g]);
            for (int r = 0; r < kLanes && kLanes * g + r < n; ++r) {
                const int row = kLanes * g + r;
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[row] + t0 - 2 * row),
                                    _mm512_maskz_cvtepi16_epi8(__mmask32(0xFFFFFFFFu), m[g][r]));
            }
        }
    }
}

}  // namespace

LANES_FN bool HighPassInLanes(LevelRows& rows, const RowKernels& k) {
    const int w = rows.Width(), h = rows.Height();
    const std::size_t stride = (std::size_t(w) + 2 * kMargin + 63) / 64 * 64;
    // Levels of the band's rows and the row below it; the levels of the row
    // above the band as they read now; the band's results. A picture only a
    // few rows high needs fewer rows: the lanes past its last row all read
    // one spare row, and what they compute is not used.
    const int band = std::min(kBand, h - 2);
    const std::size_t rowCount = std::size_t(band) * 2 + 3;
    LargeBuffer store;
    if (!TryAllocateRows(store, rowCount * stride)) return false;
    // Only the columns 0 .. W - 1 of a row are ever written; what lanes
    // outside them read is not used, but is kept defined.
    for (std::size_t r = 0; r < rowCount; ++r) {
        std::uint8_t* row = store.data() + r * stride;
        std::memset(row, 0, kMargin);
        std::memset(row + kMargin + w, 0, stride - kMargin - std::size_t(w));
    }
    const auto rowAt = [&](int r) { return store.data() + std::size_t(r) * stride + kMargin; };
    const std::uint8_t* levelsIn[kBand + 1];
    std::uint8_t* levels[kBand + 1];
    std::uint8_t* out[kBand] = {};
    std::uint8_t* above = rowAt(band + 1);
    std::uint8_t* spare = rowAt(band + 2);
    std::memset(spare, 0, std::size_t(w));
    for (int r = 0; r <= kBand; ++r) levels[r] = r <= band ? rowAt(r) : spare;
    for (int r = 0; r < band; ++r) out[r] = rowAt(band + 3 + r);

    StoredLevelTable table;
    for (int i = 0; i < 4; ++i) table.part[i] = _mm512_loadu_si512(rows.StoredLevels() + 64 * i);
    const bool exact = rows.StoresLevelsExactly();

    // Row 0 is border: it reads as the picture has it.
    rows.Read(0, above);
    rows.Read(1, levels[0]);
    for (int y0 = 1; y0 <= h - 2; y0 += kBand) {
        const int n = std::min(band, h - 1 - y0);
        for (int r = 1; r <= n; ++r) rows.Read(y0 + r, levels[r]);
        for (int r = 0; r <= kBand; ++r) levelsIn[r] = levels[r];
        if (exact) FilterBand<true, kGroups>(levelsIn, above, out, n, w, table);
        else FilterBand<false, kGroups>(levelsIn, above, out, n, w, table);
        for (int r = 0; r < n; ++r) rows.WriteInterior(y0 + r, out[r]);
        if (y0 + n <= h - 2) {
            // The band's last row, as it now reads, is above the next band;
            // the row below the band is the next band's first.
            const std::uint8_t* last = out[n - 1];
            if (exact) std::memcpy(above + 1, last + 1, std::size_t(w - 2));
            else k.lookup8(last + 1, above + 1, std::size_t(w - 2), rows.StoredLevels());
            above[0] = levels[n - 1][0];
            above[w - 1] = levels[n - 1][w - 1];
            std::swap(levels[0], levels[n]);
        }
    }
    return true;
}

#else

bool HighPassInLanes(LevelRows&, const RowKernels&) { return false; }

#endif
