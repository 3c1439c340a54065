// How the band is worked (one vector of 16-bit lanes per group of rows).
// Highway's byte and lane moves work within 128-bit blocks of a vector, so
// the layout is built from blocks: block b of vector g holds 8 rows, lane i
// of it row 8 k + i of the band with k = g * blocks + b. At step t that lane
// works column t - offset, the offset being 2 i within the block (the skew
// of the wavefront) plus kDelay for every block before it. Then, at step t,
//   the left neighbour of a lane                    = the lane at step t - 1,
//   its up-left, up and up-right neighbours         = the lane before it at
//                                                     steps t - 3, t - 2, t - 1,
// except for lane 0 of a block: its row above is the last row of the block
// before, which runs kDelay steps ahead, far enough that those results have
// left the registers; lane 0 takes them from memory, folded into its
// partial sums like the row above the band is for block 0. So every step is
// a few whole-vector operations and shifts within blocks, on every
// instruction set, and the vectors of a band are independent chains.
//
// The parts that need no filtered neighbour (9 x centre minus the right one
// and the three below) are worked out row by row for 64 steps at a time.
// Levels are read 16 bits at a time, a column pair to a lane, and split
// into the even and the odd columns with a mask and a shift (no byte
// shuffles); so the sums of the even steps and of the odd ones are kept
// apart. A round of 16 steps turns each half from rows into steps by an
// 8 x 8 transpose within each block; the results are turned back the same
// way, a row's 16 to one block. Lanes outside the picture work values
// nothing uses, except at the border columns 0 and W - 1, whose levels are
// put in place of them.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ops/HighPassKernel.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include <algorithm>
#include <bit>

#include "hwy/cache_control.h"
#include "hwy/highway.h"
#include "io/Assert.h"
#include "ops/ByteTable-inl.h"
#include "ops/HighPassKernel.h"

HWY_BEFORE_NAMESPACE();
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR

// One lane: the rows one after another, each pixel after its left neighbour.
constexpr int kBandRows = 8;
constexpr int kMargin = 0;

void FilterHighPassBand(const HighPassBand& band) {
    PICTOVAL_ASSERT(band.shape.rows == kBandRows && band.shape.margin == kMargin);
    PICTOVAL_ASSERT(band.rows >= 1 && band.rows <= kBandRows && band.width >= 3);
    const int w = band.width;
    const std::uint8_t* up = band.above;
    for (int r = 0; r < band.rows; ++r) {
        const std::uint8_t* here = band.levels[r];
        const std::uint8_t* below = band.levels[r + 1];
        std::uint8_t* out = band.out[r];
        std::uint8_t* back = band.readBack[r];
        back[0] = here[0];
        back[w - 1] = here[w - 1];
        int left = here[0];
        for (int x = 1; x <= w - 2; ++x) {
            const int v = 9 * here[x] - here[x + 1] - below[x - 1] - below[x] - below[x + 1] - up[x - 1] - up[x] -
                          up[x + 1] - left;
            const int value = std::clamp(v, 0, 255);
            out[x] = std::uint8_t(value);
            left = band.storedLevels ? band.storedLevels[value] : value;
            back[x] = std::uint8_t(left);
        }
        up = back;
    }
}

#else

const hn::ScalableTag<std::int16_t> d;
using V = hn::VFromD<decltype(d)>;
const hn::Full128<std::int16_t> dBlock;
using VBlock = hn::VFromD<decltype(dBlock)>;

constexpr int kBlockRows = 8;
constexpr int kBlocks = HWY_MAX_BYTES / 16;
constexpr int kLanes = kBlocks * kBlockRows;  // of a vector
// Steps worked per round: two per 16-bit lane of a 128-bit block, since a
// 16-bit load of a row of levels holds an even and an odd column.
constexpr int kChunk = 2 * kBlockRows;
// Vectors in flight: enough independent chains to cover the latency of a
// step (four operations) at every vector width.
constexpr int kGroups = kBlocks >= 4 ? 2 : 4;
constexpr int kBandRows = kLanes * kGroups;
// Steps between blocks: lane 0 of a block reads its row above up to one
// column right of the kChunk steps it is about to work, all of which the
// block before must have finished one round earlier: kChunk + 1 + 14 <=
// kDelay.
constexpr int kDelay = 32;
static_assert(kChunk + 1 + 2 * (kBlockRows - 1) <= kDelay);
constexpr int kLastOffset = kDelay * (kBlocks * kGroups - 1) + 2 * (kBlockRows - 1);
// Steps whose partial sums are worked out at once, row by row with whole
// vectors, into a small buffer that stays in the first-level cache.
constexpr int kStripe = 64;
constexpr int kMargin = kLastOffset + kStripe + 32;
constexpr int kPrefetch = 4 * kStripe;  // columns ahead
static_assert(kStripe % (2 * kLanes) == 0 && kStripe % kChunk == 0);
static_assert(kBandRows <= kMaxBandRows && kGroups % 2 == 0);

constexpr int OffsetOf(int row) { return kDelay * (row / kBlockRows) + 2 * (row % kBlockRows); }

// The vector whose block b is blocks[first + b].
template <class D>
HWY_INLINE hn::VFromD<D> FromBlocks(D dv, const VBlock* blocks, int first) {
    constexpr int kCount = int(hn::MaxLanes(D())) / kBlockRows;
    if constexpr (kCount == 1) {
        (void)dv;
        return blocks[first];
    } else {
        const hn::Half<D> dh;
        return hn::Combine(dv, FromBlocks(dh, blocks, first + kCount / 2), FromBlocks(dh, blocks, first));
    }
}

// Stores block b of `bytes` at where(b).
template <class D8, class F>
HWY_INLINE void StoreBlocks(D8 dv, hn::VFromD<D8> bytes, int first, const F& where) {
    constexpr int kCount = int(hn::MaxLanes(D8())) / 16;
    if constexpr (kCount == 1) {
        hn::StoreU(bytes, dv, where(first));
    } else {
        const hn::Half<D8> dh;
        StoreBlocks(dh, hn::LowerHalf(dh, bytes), first, where);
        StoreBlocks(dh, hn::UpperHalf(dh, bytes), first + kCount / 2, where);
    }
}

// Row i of each block's 8 x 8 matrix becomes column i, in three rounds
// that interleave 16-, 32- and 64-bit units.
HWY_INLINE void Transpose(V* m) {
    const hn::RebindToUnsigned<decltype(d)> du16;
    const hn::RepartitionToWide<decltype(du16)> du32;
    const hn::RepartitionToWide<decltype(du32)> du64;
    hn::VFromD<decltype(du32)> a[8];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const auto x = hn::BitCast(du16, m[2 * i]), y = hn::BitCast(du16, m[2 * i + 1]);
        a[2 * i] = hn::BitCast(du32, hn::InterleaveLower(du16, x, y));
        a[2 * i + 1] = hn::BitCast(du32, hn::InterleaveUpper(du16, x, y));
    }
    // a[0]: columns 0-3 of rows 0, 1; a[1]: columns 4-7 of rows 0, 1; a[2],
    // a[3] the same of rows 2, 3, and so on.
    hn::VFromD<decltype(du64)> b[8];
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            const auto& x = a[4 * half + h];
            const auto& y = a[4 * half + h + 2];
            b[4 * half + 2 * h] = hn::BitCast(du64, hn::InterleaveLower(du32, x, y));
            b[4 * half + 2 * h + 1] = hn::BitCast(du64, hn::InterleaveUpper(du32, x, y));
        }
    }
    // b[0 .. 3]: columns (0, 1), (2, 3), (4, 5), (6, 7) of rows 0-3; b[4 .. 7]
    // the same of rows 4-7.
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
        m[2 * c] = hn::BitCast(d, hn::InterleaveLower(du64, b[c], b[c + 4]));
        m[2 * c + 1] = hn::BitCast(d, hn::InterleaveUpper(du64, b[c], b[c + 4]));
    }
}

// The results of 8 steps (m[j] lane i: row i at step j, 0..255) as bytes
// by row: the two halves of each block of rows[k] are rows 2 k and 2 k + 1,
// steps 0-7. Two steps share a 16-bit lane, so the transpose back needs one
// round fewer than Transpose and no narrowing.
template <class D8>
HWY_INLINE void PackRows(D8 d8, const V* m, hn::VFromD<D8>* rows) {
    const hn::RebindToUnsigned<decltype(d)> du16;
    const hn::RepartitionToWide<decltype(du16)> du32;
    hn::VFromD<decltype(du16)> pairs[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
        pairs[k] = hn::Or(hn::BitCast(du16, m[2 * k]), hn::ShiftLeft<8>(hn::BitCast(du16, m[2 * k + 1])));
    // Steps 0-3 of rows 0-3 and of rows 4-7, then steps 4-7 of the same.
    const auto a0 = hn::BitCast(du32, hn::InterleaveLower(du16, pairs[0], pairs[1]));
    const auto a1 = hn::BitCast(du32, hn::InterleaveUpper(du16, pairs[0], pairs[1]));
    const auto b0 = hn::BitCast(du32, hn::InterleaveLower(du16, pairs[2], pairs[3]));
    const auto b1 = hn::BitCast(du32, hn::InterleaveUpper(du16, pairs[2], pairs[3]));
    rows[0] = hn::BitCast(d8, hn::InterleaveLower(du32, a0, b0));
    rows[1] = hn::BitCast(d8, hn::InterleaveUpper(du32, a0, b0));
    rows[2] = hn::BitCast(d8, hn::InterleaveLower(du32, a1, b1));
    rows[3] = hn::BitCast(d8, hn::InterleaveUpper(du32, a1, b1));
}

// The levels from p as 16-bit lanes, those of the even columns and those of
// the odd ones: lane k of `even` is p[2 k], of `odd` p[2 k + 1]. One 16-bit
// load holds both, so no lane changes place.
template <class D16>
struct EvenOdd {
    hn::VFromD<D16> even, odd;
};

template <class D16>
HWY_INLINE EvenOdd<D16> SplitLevels(D16 dv, const std::uint8_t* p) {
    static_assert(std::endian::native == std::endian::little, "the lower column is the low byte of a 16-bit lane");
    const hn::Repartition<std::uint8_t, D16> d8;
    const hn::RebindToUnsigned<D16> du;
    const auto pairs = hn::BitCast(du, hn::LoadU(d8, p));
    return EvenOdd<D16>{hn::BitCast(dv, hn::And(pairs, hn::Set(du, 0x00FF))),
                        hn::BitCast(dv, hn::ShiftRight<8>(pairs))};
}

struct Chain {
    // Written out: GCC compiles an implicit constructor without the
    // instruction set of the kernels around it, and the vectors' own
    // constructors then cannot be inlined into it (the NEON build fails).
    Chain() : s1(hn::Zero(d)), s2(hn::Zero(d)), s3(hn::Zero(d)) {}

    V s1, s2, s3;  // levels the lanes read back as at the last three steps
};

class BandKernel {
public:
    explicit BandKernel(const HighPassBand& band) : band_(band), w_(band.width), table_(d, Table(band)) {
        HWY_ALIGN std::int16_t lanes[3][kLanes];
        for (int g = 0; g < kGroups; ++g) {
            for (int lane = 0; lane < kLanes; ++lane) {
                const int row = g * kLanes + lane;
                lanes[0][lane] = std::int16_t(OffsetOf(row));
                lanes[1][lane] = band.levels[row][0];
                lanes[2][lane] = band.levels[row][w_ - 1];
            }
            offsets_[g] = hn::Load(d, lanes[0]);
            left_[g] = hn::Load(d, lanes[1]);
            right_[g] = hn::Load(d, lanes[2]);
        }
        // Lanes past the band's last row read sums that are never worked.
        for (auto& row : stripe_)
            for (std::int16_t& a : row) a = 0;
    }

    void Run() {
        // Up to the step where the band's last row reaches column W - 1, whose
        // level lane 0 of the block below may still read.
        const int lastStep = w_ - 1 + OffsetOf(band_.rows - 1);
        for (int t0 = 0; t0 <= lastStep; t0 += kChunk) {
            if (t0 % kStripe == 0) FillStripe(t0);
#pragma GCC unroll 4
            for (int g = 0; g < kGroups; ++g) {
                PartialSums<0>(g, t0);
                PartialSums<1>(g, t0);
            }
            const bool atBorder = t0 <= kLastOffset || t0 + kChunk - 1 >= w_ - 1;
#pragma GCC unroll 2
            for (int first = 0; first < kChunk; first += kBlockRows) {
                if (band_.storedLevels) {
                    if (atBorder)
                        StepsReadingBack<true>(t0, first);
                    else
                        StepsReadingBack<false>(t0, first);
                } else {
                    if (atBorder)
                        Steps<true, true>(t0, first);
                    else
                        Steps<true, false>(t0, first);
                }
            }
#pragma GCC unroll 4
            for (int g = 0; g < kGroups; ++g) StoreResults(g, t0);
        }
    }

private:
    static const std::uint8_t* Table(const HighPassBand& band) {
        static const std::uint8_t kNone[256] = {};
        return band.storedLevels ? band.storedLevels : kNone;
    }

    // stripe_[r]: the partial sums of row r at steps t0 .. t0 + kStripe - 1,
    // but for the row above; of every 2 kLanes steps, those of the even
    // steps come first, then those of the odd ones.
    void FillStripe(int t0) {
        for (int r = 0; r < band_.rows; ++r) {
            const int x0 = t0 - OffsetOf(r);
            const std::uint8_t* here = band_.levels[r] + x0;
            const std::uint8_t* below = band_.levels[r + 1] + x0;
            // More rows are read side by side than the processor's
            // prefetcher follows.
            hwy::Prefetch(here + kPrefetch);
            for (int j = 0; j < kStripe; j += 2 * kLanes) {
                const auto centre = SplitLevels(d, here + j);
                const auto next = SplitLevels(d, here + j + 2);
                const auto under = SplitLevels(d, below + j);
                const auto underLeft = SplitLevels(d, below + j - 2);
                const auto underRight = SplitLevels(d, below + j + 2);
                const V under3 = hn::Add(under.even, under.odd);
                // 9 x centre minus the right neighbour and the three below.
                const V even = hn::Sub(hn::Add(hn::ShiftLeft<3>(centre.even), centre.even),
                                       hn::Add(hn::Add(centre.odd, underLeft.odd), under3));
                const V odd = hn::Sub(hn::Add(hn::ShiftLeft<3>(centre.odd), centre.odd),
                                      hn::Add(hn::Add(next.even, underRight.even), under3));
                hn::Store(even, d, stripe_[r] + j);
                hn::Store(odd, d, stripe_[r] + j + kLanes);
            }
        }
    }

    // m_[g][j]: the partial sums of vector g at step t0 + j, the even steps
    // (kOdd 0) or the odd ones. Lane 0 of each block takes its row above
    // here, from memory.
    template <int kOdd>
    HWY_INLINE void PartialSums(int g, int t0) {
        const int j0 = t0 % kStripe;
        const int first = j0 / (2 * kLanes) * (2 * kLanes) + j0 % (2 * kLanes) / 2 + kOdd * kLanes;
        V m[kBlockRows];
#pragma GCC unroll 8
        for (int i = 0; i < kBlockRows; ++i) {
            VBlock parts[kBlocks];
#pragma GCC unroll 4
            for (int b = 0; b < kBlocks; ++b) {
                const int row = (g * kBlocks + b) * kBlockRows + i;
                VBlock a = hn::Load(dBlock, stripe_[row] + first);
                if (i == 0) {
                    // Lane k works column x = c + 2 k + kOdd, c being the
                    // row's column at step t0. Its neighbours above, x - 1,
                    // x and x + 1, are the odd lane of the pairs read from
                    // x - 2 and both lanes of those read from x.
                    const std::uint8_t* up =
                        (row == 0 ? band_.above : band_.readBack[row - 1]) + t0 - OffsetOf(row) + kOdd;
                    const auto before = SplitLevels(dBlock, up - 2);
                    const auto at = SplitLevels(dBlock, up);
                    a = hn::Sub(a, hn::Add(hn::Add(before.odd, at.even), at.odd));
                }
                parts[b] = a;
            }
            m[i] = FromBlocks(d, parts, 0);
        }
        Transpose(m);
#pragma GCC unroll 8
        for (int k = 0; k < kBlockRows; ++k) m_[g][2 * k + kOdd] = m[k];
    }

    // Steps t0 + first .. t0 + first + 7.
    template <bool kExact, bool kAtBorder>
    HWY_INLINE void Steps(int t0, int first) {
        const V zero = hn::Zero(d), top = hn::Set(d, 255);
#pragma GCC unroll 8
        for (int j = first; j < first + kBlockRows; ++j) {
            const int t = t0 + j;
            V v[kGroups], s[kGroups];
#pragma GCC unroll 4
            for (int g = 0; g < kGroups; ++g) {
                const Chain& c = chain_[g];
                // Up-left and up are ready early; only up-right and the left
                // neighbour wait for the last step.
                const V early = hn::Sub(m_[g][j], hn::ShiftLeftLanes<1>(d, hn::Add(c.s2, c.s3)));
                const V partial = hn::Sub(early, c.s1);
                v[g] = hn::Min(hn::Max(hn::Sub(partial, hn::ShiftLeftLanes<1>(d, c.s1)), zero), top);
            }
            if constexpr (kExact) {
#pragma GCC unroll 4
                for (int g = 0; g < kGroups; ++g) s[g] = v[g];
            } else {
#pragma GCC unroll 2
                for (int g = 0; g < kGroups; g += 2) ReadBack(v[g], v[g + 1], s[g], s[g + 1]);
            }
            if constexpr (kAtBorder) {
                // Which lanes are at column 0 or W - 1 at this step: those
                // whose offset is t or t - (W - 1); -1 matches none.
                const V atLeftKey = hn::Set(d, std::int16_t(t <= kLastOffset ? t : -1));
                const int fromRight = t - (w_ - 1);
                const V atRightKey =
                    hn::Set(d, std::int16_t(fromRight >= 0 && fromRight <= kLastOffset ? fromRight : -1));
#pragma GCC unroll 4
                for (int g = 0; g < kGroups; ++g) {
                    const auto atLeft = hn::Eq(offsets_[g], atLeftKey);
                    const auto atRight = hn::Eq(offsets_[g], atRightKey);
                    v[g] = hn::IfThenElse(atLeft, left_[g], hn::IfThenElse(atRight, right_[g], v[g]));
                    s[g] = hn::IfThenElse(atLeft, left_[g], hn::IfThenElse(atRight, right_[g], s[g]));
                }
            }
#pragma GCC unroll 4
            for (int g = 0; g < kGroups; ++g) {
                Chain& c = chain_[g];
                c.s3 = c.s2;
                c.s2 = c.s1;
                c.s1 = s[g];
                m_[g][j] = v[g];
                if constexpr (!kExact) back_[g][j] = s[g];
            }
        }
    }

    // The steps of a round where results read back through the byte table,
    // kept out of line: sixteen of them in one piece, times the two ways the
    // band loop calls them, make code that no longer fits the instruction
    // cache.
    template <bool kAtBorder>
    HWY_NOINLINE void StepsReadingBack(int t0, int first) {
        Steps<false, kAtBorder>(t0, first);
    }

    // The levels results v0 and v1 (0..255) read back as.
    HWY_INLINE void ReadBack(V v0, V v1, V& s0, V& s1) const { table_.Lookup(d, v0, v1, s0, s1); }

    // Two rounds of PackRows give, for each pair of rows, steps 0-7 and
    // 8-15 in 8-byte halves; one more interleave makes each block one row.
    HWY_INLINE void StoreResults(int g, int t0) {
        const hn::Repartition<std::uint8_t, decltype(d)> d8;
        const hn::Repartition<std::uint64_t, decltype(d)> d64;
        hn::VFromD<decltype(d8)> first[4], second[4];
        const auto store = [&](std::uint8_t* const* rows, int i, hn::VFromD<decltype(d64)> bytes) {
            StoreBlocks(d8, hn::BitCast(d8, bytes), 0, [&](int b) {
                const int row = (g * kBlocks + b) * kBlockRows + i;
                return rows[row] + t0 - OffsetOf(row);
            });
        };
        PackRows(d8, m_[g], first);
        PackRows(d8, m_[g] + kBlockRows, second);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            const auto a = hn::BitCast(d64, first[k]), b = hn::BitCast(d64, second[k]);
            store(band_.out, 2 * k, hn::InterleaveLower(d64, a, b));
            store(band_.out, 2 * k + 1, hn::InterleaveUpper(d64, a, b));
        }
        if (band_.storedLevels) {
            // Only the last row of each block is read back, by the block below.
            PackRows(d8, back_[g], first);
            PackRows(d8, back_[g] + kBlockRows, second);
            store(band_.readBack, kBlockRows - 1,
                  hn::InterleaveUpper(d64, hn::BitCast(d64, first[3]), hn::BitCast(d64, second[3])));
        }
    }

    const HighPassBand& band_;
    const int w_;
    const PairTable<decltype(d)> table_;
    V offsets_[kGroups], left_[kGroups], right_[kGroups];
    Chain chain_[kGroups];
    V m_[kGroups][kChunk];
    V back_[kGroups][kChunk];
    HWY_ALIGN std::int16_t stripe_[kBandRows][kStripe];
};

void FilterHighPassBand(const HighPassBand& band) {
    // Rows laid out for another instruction set's kernel, or this one run
    // where the processor lacks the instructions, would go wrong silently.
    PICTOVAL_ASSERT(band.shape.rows == kBandRows && band.shape.margin == kMargin);
    PICTOVAL_ASSERT((hwy::SupportedTargets() & HWY_TARGET) != 0);
    PICTOVAL_ASSERT(band.rows >= 1 && band.rows <= kBandRows && band.width >= 3);
    BandKernel(band).Run();
}

#endif

BandShape HighPassBandShape() { return BandShape{kBandRows, kMargin}; }

}  // namespace HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

HWY_EXPORT(HighPassBandShape);
HWY_EXPORT(FilterHighPassBand);

BandShape HighPassBandShape() { return HWY_DYNAMIC_DISPATCH(HighPassBandShape)(); }

void FilterHighPassBand(const HighPassBand& band) { HWY_DYNAMIC_DISPATCH(FilterHighPassBand)(band); }

#endif
