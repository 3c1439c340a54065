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
// rows, one bit per round of selects. AVX2 does the same with its byte
// blend, which reads only bit 7 of each byte: each index bit is shifted
// there first.
//
// Elsewhere the rows are made to cancel out instead (SSSE3 has no byte
// blend; SSE4's measured no faster than this). A shuffle gives 0 where its index
// byte has bit 7 set, so within a half of the table the row looked up with
// the index less 16 k answers only for indices from row k up; with each row
// stored as the exclusive or of itself and the row before, the rows that
// answer cancel out down to the one the index is in. Bit 7 of the index
// then picks the half: one select instead of fifteen.
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL || HWY_TARGET == HWY_AVX2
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

#if PICTOVAL_BYTE_TABLE_PERMUTE

template <class D8>
class ByteTable {
public:
    using V = hn::VFromD<D8>;
    static_assert(hn::MaxLanes(D8()) == 64, "the permute indexes whole 64-byte vectors");

    ByteTable(D8 d, const std::uint8_t* table) {
        for (int k = 0; k < 4; ++k) quarters_[k] = Bytes(hn::LoadU(d, table + 64 * k));
    }

    HWY_INLINE V Lookup(D8 d, V x) const {
        const Raw index = Bytes(x);
        // Each shuffle takes its index modulo 128: bits 0-6 pick within a
        // half of the table, bit 7 picks the half.
        const V low = FromBytes(__builtin_shuffle(quarters_[0], quarters_[1], index));
        const V high = FromBytes(__builtin_shuffle(quarters_[2], quarters_[3], index));
        const hn::RebindToSigned<D8> di;
        return hn::BitCast(d, hn::IfNegativeThenElse(hn::BitCast(di, x), hn::BitCast(di, high), hn::BitCast(di, low)));
    }

private:
    typedef std::uint8_t Raw __attribute__((vector_size(64)));
    static Raw Bytes(V v) { return reinterpret_cast<Raw>(v.raw); }
    static V FromBytes(Raw r) { return V{reinterpret_cast<decltype(V().raw)>(r)}; }

    Raw quarters_[4];
};

#else

template <class D8>
class ByteTable {
public:
    using V = hn::VFromD<D8>;

    ByteTable(D8 d, const std::uint8_t* table) {
        for (int k = 0; k < 16; ++k) {
            HWY_ALIGN std::uint8_t row[16];
            for (int i = 0; i < 16; ++i) {
                const bool cancels = !PICTOVAL_BYTE_TABLE_SELECTS && k % 8 != 0;
                row[i] = std::uint8_t(table[16 * k + i] ^ (cancels ? table[16 * (k - 1) + i] : 0));
            }
            rows_[k] = hn::LoadDup128(d, row);
        }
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
            const V index = k == 0 ? low : hn::Sub(low, hn::Set(d, std::uint8_t(16 * k)));
            a[k] = hn::TableLookupBytesOr0(rows_[k], index);
            b[k] = hn::TableLookupBytesOr0(rows_[8 + k], index);
        }
        return hn::IfThenElse(hn::TestBit(x, hn::Set(d, 0x80)), XorAll(b), XorAll(a));
    }
#endif

private:
#if PICTOVAL_BYTE_TABLE_SELECTS && HWY_TARGET == HWY_AVX2
    // Bit kBit of each index byte moved to bit 7 (shifting 16-bit lanes
    // carries bits from one byte to the next only below bit 7).
    template <int kBit>
    static HWY_INLINE hn::VFromD<hn::RebindToSigned<D8> > IndexBit(D8, V x) {
        const hn::Repartition<std::uint16_t, D8> d16;
        return hn::BitCast(hn::RebindToSigned<D8>(), hn::ShiftLeft<7 - kBit>(hn::BitCast(d16, x)));
    }

    // Of each pair of rows, the second where bit 7 of `high` is set.
    template <int kPairs>
    static HWY_INLINE void Select(D8 d, V* r, hn::VFromD<hn::RebindToSigned<D8> > high) {
        const hn::RebindToSigned<D8> di;
#pragma GCC unroll 8
        for (int k = 0; k < kPairs; ++k)
            r[k] =
                hn::BitCast(d, hn::IfNegativeThenElse(high, hn::BitCast(di, r[2 * k + 1]), hn::BitCast(di, r[2 * k])));
    }
#elif PICTOVAL_BYTE_TABLE_SELECTS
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

#undef PICTOVAL_BYTE_TABLE_PERMUTE
#undef PICTOVAL_BYTE_TABLE_SELECTS

#endif

}  // namespace HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
