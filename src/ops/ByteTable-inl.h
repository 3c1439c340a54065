// A table of 256 bytes looked up a whole vector at a time, for the kernels
// compiled once per instruction set (included by RowKernels.cpp and
// HighPassKernel.cpp inside Highway's per-target pass, hence the toggling
// guard instead of #pragma once).

#if defined(PICTOVAL_OPS_BYTE_TABLE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef PICTOVAL_OPS_BYTE_TABLE_INL_H_
#undef PICTOVAL_OPS_BYTE_TABLE_INL_H_
#else
#define PICTOVAL_OPS_BYTE_TABLE_INL_H_
#endif

#include <cstdint>

#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// Byte shuffles index 16 bytes, so the table is held as 16 rows of 16.
//
// With AVX-512's mask registers a select is as cheap as a shuffle: each row
// is looked up by the low nibble, then the high nibble's bits pick among the
// rows, one bit per round of selects.
//
// Elsewhere the rows are made to cancel out instead. SSSE3 has no byte
// blend, and the blend of SSE4 and AVX2 is two or three operations on
// Intel's cores, which are most of the processors that stop at these levels
// (AMD's newer cores run AVX-512): fifteen of them cost more there than the
// one select below. ConvertToGray8_<target> and HighPassFilter8_<target>
// (bench/OpsBench.cpp) time both ways.
//
// A shuffle gives 0 where its index byte has bit 7 set, so within a half of
// the table the row looked up with the index less 16 k answers only for
// indices from row k up; with each row stored as the exclusive or of itself
// and the row before, the rows that answer cancel out down to the one the
// index is in. Bit 7 of the index then picks the half: one select instead
// of fifteen.
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
#define PICTOVAL_BYTE_TABLE_SELECTS 1
#else
#define PICTOVAL_BYTE_TABLE_SELECTS 0
#endif

// With AVX-512 VBMI a byte permute indexes two whole 64-byte vectors, so two
// of them and one select look up 256 bytes. Highway (1.0) offers no such
// lookup; GCC's generic vector shuffle compiles to exactly that permute
// where the target has it, so it stands in here. Other compilers take the
// shuffles above.
#if HWY_TARGET == HWY_AVX3_DL && HWY_COMPILER_GCC_ACTUAL
#define PICTOVAL_BYTE_TABLE_PERMUTE 1
#else
#define PICTOVAL_BYTE_TABLE_PERMUTE 0
#endif

// With AVX-512 but no VBMI, a 16-bit permute indexes two whole vectors of
// 32 entries: held as 16-bit entries, the table takes four of them and
// three selects per vector of indices that sit in 16-bit lanes, fewer
// operations than the byte lookup below needs for two such vectors. (For
// bytes, the widening and narrowing around it would cost more than it
// saves.)
// Highway (1.0) has no 16-bit permute; GCC's generic vector shuffle
// compiles to exactly that one.
#if HWY_TARGET == HWY_AVX3 && HWY_COMPILER_GCC_ACTUAL
#define PICTOVAL_WORD_TABLE 1
#else
#define PICTOVAL_WORD_TABLE 0
#endif

#if PICTOVAL_WORD_TABLE || PICTOVAL_BYTE_TABLE_PERMUTE
// A vector as GCC's generic vector of the same bytes with lanes of T, for
// the shuffles below, and back.
template <typename T, class V>
struct GenericVector {
    typedef T Raw __attribute__((vector_size(sizeof(V))));
    static Raw Of(V v) { return reinterpret_cast<Raw>(v.raw); }
    static V Back(Raw r) { return V{reinterpret_cast<decltype(V().raw)>(r)}; }
};
#endif

#if PICTOVAL_WORD_TABLE

template <class D16>
class WordTable {
public:
    using V = hn::VFromD<D16>;
    static_assert(hn::MaxLanes(D16()) == 32, "the permute indexes whole vectors of 32 entries");

    WordTable(D16 d, const std::uint8_t* table) {
        const hn::Rebind<std::uint8_t, D16> d8;
        for (int k = 0; k < 8; ++k) eighths_[k] = Words::Of(hn::PromoteTo(d, hn::LoadU(d8, table + 32 * k)));
    }

    // x: indices 0 to 255.
    HWY_INLINE V Lookup(D16 d, V x) const {
        const Raw index = Words::Of(x);
        // Each shuffle takes its index modulo 64: bits 0-5 pick within a
        // quarter of the table, bits 6 and 7 pick the quarter.
        V q[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) q[k] = Words::Back(__builtin_shuffle(eighths_[2 * k], eighths_[2 * k + 1], index));
        const auto bit6 = hn::TestBit(x, hn::Set(d, 64));
        return hn::IfThenElse(hn::TestBit(x, hn::Set(d, 128)), hn::IfThenElse(bit6, q[3], q[2]),
                              hn::IfThenElse(bit6, q[1], q[0]));
    }

private:
    using Words = GenericVector<std::uint16_t, V>;
    using Raw = typename Words::Raw;

    Raw eighths_[8];
};

#endif

#if PICTOVAL_BYTE_TABLE_PERMUTE

template <class D8>
class ByteTable {
public:
    using V = hn::VFromD<D8>;
    static_assert(hn::MaxLanes(D8()) == 64, "the permute indexes whole 64-byte vectors");

    ByteTable(D8 d, const std::uint8_t* table) {
        for (int k = 0; k < 4; ++k) quarters_[k] = Bytes::Of(hn::LoadU(d, table + 64 * k));
    }

    HWY_INLINE V Lookup(D8 d, V x) const {
        const Raw index = Bytes::Of(x);
        // Each shuffle takes its index modulo 128: bits 0-6 pick within a
        // half of the table, bit 7 picks the half.
        const V low = Bytes::Back(__builtin_shuffle(quarters_[0], quarters_[1], index));
        const V high = Bytes::Back(__builtin_shuffle(quarters_[2], quarters_[3], index));
        const hn::RebindToSigned<D8> di;
        return hn::BitCast(d, hn::IfNegativeThenElse(hn::BitCast(di, x), hn::BitCast(di, high), hn::BitCast(di, low)));
    }

private:
    using Bytes = GenericVector<std::uint8_t, V>;
    using Raw = typename Bytes::Raw;

    Raw quarters_[4];
};

#else

template <class D8>
class ByteTable {
public:
    using V = hn::VFromD<D8>;

    // Built from whole rows, never byte by byte through memory: the row
    // loops build a table for every row of a picture, so building it is part
    // of every row's work (ConvertToGray8_<target>, bench/OpsBench.cpp).
    // Where rows cancel out, each is made from the last one down, so that it
    // still meets the row before it as the table has it.
    ByteTable(D8 d, const std::uint8_t* table) {
        constexpr bool kCancels = !PICTOVAL_BYTE_TABLE_SELECTS;
#pragma GCC unroll 16
        for (int k = 0; k < 16; ++k) rows_[k] = hn::LoadDup128(d, table + 16 * k);
#pragma GCC unroll 16
        for (int k = 15; k > 0; --k)
            if (kCancels && k % 8 != 0) rows_[k] = hn::Xor(rows_[k], rows_[k - 1]);
    }

#if PICTOVAL_BYTE_TABLE_SELECTS
    HWY_INLINE V Lookup(D8 d, V x) const {
        const V low = hn::And(x, hn::Set(d, 0x0F));
        V r[16];
#pragma GCC unroll 16
        for (int k = 0; k < 16; ++k) r[k] = hn::TableLookupBytes(rows_[k], low);
        Select<8>(d, r, IndexBit<4>(d, x));
        Select<4>(d, r, IndexBit<5>(d, x));
        Select<2>(d, r, IndexBit<6>(d, x));
        Select<1>(d, r, IndexBit<7>(d, x));
        return r[0];
    }
#else
    HWY_INLINE V Lookup(D8 d, V x) const {
        const V low = hn::And(x, hn::Set(d, 0x7F));
        V a[8], b[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            V index = k == 0 ? low : hn::Sub(low, hn::Set(d, std::uint8_t(16 * k)));
#if !HWY_ARCH_X86
            // x86's byte shuffle reads only bit 7 and the low four bits of an
            // index. Elsewhere an index from 16 to 127 may give 0 (NEON) or
            // a byte of another block, so that row would not answer.
            index = hn::And(index, hn::Set(d, 0x8F));
#endif
            a[k] = hn::TableLookupBytesOr0(rows_[k], index);
            b[k] = hn::TableLookupBytesOr0(rows_[8 + k], index);
        }
        return hn::IfThenElse(hn::TestBit(x, hn::Set(d, 0x80)), XorAll(b), XorAll(a));
    }
#endif

private:
#if PICTOVAL_BYTE_TABLE_SELECTS
    template <int kBit>
    static HWY_INLINE auto IndexBit(D8 d, V x) {
        return hn::TestBit(x, hn::Set(d, std::uint8_t(1u << kBit)));
    }

    // Of each pair of rows, the second where `high` is set.
    template <int kPairs, class M>
    static HWY_INLINE void Select(D8, V* r, M high) {
#pragma GCC unroll 8
        for (int k = 0; k < kPairs; ++k) r[k] = hn::IfThenElse(high, r[2 * k + 1], r[2 * k]);
    }
#else
    // As a tree, so that the rows' results are combined in three steps.
    static HWY_INLINE V XorAll(V* r) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) r[k] = hn::Xor(r[k], r[k + 4]);
        r[0] = hn::Xor(r[0], r[2]);
        r[1] = hn::Xor(r[1], r[3]);
        return hn::Xor(r[0], r[1]);
    }
#endif

    V rows_[16];
};

#endif

// The same table for indices that sit in 16-bit lanes (0 to 255), two
// vectors of them at a time: both share one vector of bytes, one index in
// the low byte of each 16-bit lane and one in the high byte, so that one
// byte lookup serves both and no lane changes place. Where 16-bit entries
// are looked up directly (AVX-512 without VBMI) each vector goes on its own.
template <class D16>
class PairTable {
public:
    using V = hn::VFromD<D16>;
    using D8 = hn::Repartition<std::uint8_t, D16>;

#if PICTOVAL_WORD_TABLE
    PairTable(D16 d, const std::uint8_t* table) : words_(d, table) {}

    HWY_INLINE void Lookup(D16 d, V x0, V x1, V& y0, V& y1) const {
        y0 = words_.Lookup(d, x0);
        y1 = words_.Lookup(d, x1);
    }

private:
    const WordTable<D16> words_;
#else
    PairTable(D16, const std::uint8_t* table) : bytes_(D8(), table) {}

    HWY_INLINE void Lookup(D16 d, V x0, V x1, V& y0, V& y1) const {
        const D8 d8;
        const hn::RebindToUnsigned<D16> du;
        const auto pair = hn::BitCast(d8, hn::Or(hn::BitCast(du, x0), hn::ShiftLeft<8>(hn::BitCast(du, x1))));
        const auto both = hn::BitCast(du, bytes_.Lookup(d8, pair));
        y0 = hn::BitCast(d, hn::And(both, hn::Set(du, 0x00FF)));
        y1 = hn::BitCast(d, hn::ShiftRight<8>(both));
    }

private:
    const ByteTable<D8> bytes_;
#endif
};

#undef PICTOVAL_WORD_TABLE
#undef PICTOVAL_BYTE_TABLE_PERMUTE
#undef PICTOVAL_BYTE_TABLE_SELECTS

#endif

}  // namespace HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
