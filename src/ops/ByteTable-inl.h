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

// Byte shuffles index 16 bytes, so the table is held as 16 rows of 16: each
// row is looked up by the low nibble, then the high nibble's bits pick
// among the rows, one bit per round of selects.
template <class D8>
class ByteTable {
public:
    using V = hn::VFromD<D8>;

    ByteTable(D8 d, const std::uint8_t* table) {
        for (int k = 0; k < 16; ++k) rows_[k] = hn::LoadDup128(d, table + 16 * k);
    }

    HWY_INLINE V Lookup(D8 d, V x) const {
        const V low = hn::And(x, hn::Set(d, 0x0F));
        V r[16];
#pragma GCC unroll 16
        for (int k = 0; k < 16; ++k) r[k] = hn::TableLookupBytes(rows_[k], low);
        Select<8>(r, hn::TestBit(x, hn::Set(d, 0x10)));
        Select<4>(r, hn::TestBit(x, hn::Set(d, 0x20)));
        Select<2>(r, hn::TestBit(x, hn::Set(d, 0x40)));
        Select<1>(r, hn::TestBit(x, hn::Set(d, 0x80)));
        return r[0];
    }

private:
    // Of each pair of rows, the second where `high` is set.
    template <int kPairs, class M>
    static HWY_INLINE void Select(V* r, M high) {
#pragma GCC unroll 8
        for (int k = 0; k < kPairs; ++k) r[k] = hn::IfThenElse(high, r[2 * k + 1], r[2 * k]);
    }

    V rows_[16];
};

#endif

}  // namespace HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
