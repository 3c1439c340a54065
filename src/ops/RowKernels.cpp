// Compiled once per instruction set: Highway includes this file again for
// each target it builds (foreach_target.h), then HWY_EXPORT tables and the
// plain functions at the end pick the version at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ops/RowKernels.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include "hwy/highway.h"
#include "io/Assert.h"
#include "ops/ByteTable-inl.h"
#include "ops/RowKernels.h"

HWY_BEFORE_NAMESPACE();
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The last few pixels of a row, and every pixel where vectors hold one lane.

void Gray24Tail(std::uint8_t* p, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i, p += 3) {
        const std::uint8_t g = std::uint8_t(DivideBy3(std::uint32_t(p[0]) + p[1] + p[2]));
        p[0] = p[1] = p[2] = g;
    }
}

void Gray32Tail(std::uint8_t* p, std::size_t pixels, std::uint32_t orMask) {
    for (std::size_t i = 0; i < pixels; ++i, p += 4) {
        const std::uint32_t v = DivideBy3(std::uint32_t(p[0]) + p[1] + p[2]) * 0x010101u | orMask;
        p[0] = std::uint8_t(v);
        p[1] = std::uint8_t(v >> 8);
        p[2] = std::uint8_t(v >> 16);
        p[3] = std::uint8_t(v >> 24);
    }
}

void LookupTail(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = table[src[i]];
}

void PickTail(const std::uint8_t* src, std::size_t pixels, int step, std::uint8_t* dst) {
    src += 2;
    for (std::size_t i = 0; i < pixels; ++i, src += step) dst[i] = *src;
}

void SpreadTail(const std::uint8_t* v, std::size_t pixels, std::uint8_t* dst) {
    for (std::size_t i = 0; i < pixels; ++i, dst += 3) dst[0] = dst[1] = dst[2] = v[i];
}

#if HWY_TARGET == HWY_SCALAR

void Gray24Row(std::uint8_t* p, std::size_t pixels) { Gray24Tail(p, pixels); }
void Gray32Row(std::uint8_t* p, std::size_t pixels, std::uint32_t orMask) { Gray32Tail(p, pixels, orMask); }
void LookupBytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    LookupTail(src, dst, n, table);
}
void PickRed(const std::uint8_t* src, std::size_t pixels, int step, std::uint8_t* dst) {
    PickTail(src, pixels, step, dst);
}
void SpreadGray24(const std::uint8_t* v, std::size_t pixels, std::uint8_t* dst) { SpreadTail(v, pixels, dst); }

#else

const hn::ScalableTag<std::uint8_t> d8;
const hn::RepartitionToWide<decltype(d8)> d16;
const hn::RepartitionToWide<decltype(d16)> d32;
using V8 = hn::VFromD<decltype(d8)>;

// The gray bytes of three vectors of components. Each 16-bit lane holds two
// pixels' bytes, worked side by side without moving them between lanes.
HWY_INLINE V8 GrayOf(V8 b, V8 g, V8 r) {
    const auto low = hn::Set(d16, 0x00FF);
    const auto third = hn::Set(d16, 0xAAAB);
    const auto wb = hn::BitCast(d16, b), wg = hn::BitCast(d16, g), wr = hn::BitCast(d16, r);
    const auto even = hn::Add(hn::Add(hn::And(wb, low), hn::And(wg, low)), hn::And(wr, low));
    const auto odd = hn::Add(hn::Add(hn::ShiftRight<8>(wb), hn::ShiftRight<8>(wg)), hn::ShiftRight<8>(wr));
    const auto grayEven = hn::ShiftRight<1>(hn::MulHigh(even, third));
    const auto grayOdd = hn::ShiftRight<1>(hn::MulHigh(odd, third));
    return hn::BitCast(d8, hn::Or(grayEven, hn::ShiftLeft<8>(grayOdd)));
}

void Gray24Row(std::uint8_t* p, std::size_t pixels) {
    const std::size_t n = hn::Lanes(d8);
    std::size_t i = 0;
    for (; i + n <= pixels; i += n, p += 3 * n) {
        V8 b, g, r;
        hn::LoadInterleaved3(d8, p, b, g, r);
        const V8 gray = GrayOf(b, g, r);
        hn::StoreInterleaved3(gray, gray, gray, d8, p);
    }
    Gray24Tail(p, pixels - i);
}

void Gray32Row(std::uint8_t* p, std::size_t pixels, std::uint32_t orMask) {
    const std::size_t n = hn::Lanes(d32);
    const auto byte = hn::Set(d32, 0xFF);
    const auto third = hn::Set(d32, 0xAAAB);
    const auto bits = hn::Set(d32, orMask);
    std::size_t i = 0;
    for (; i + n <= pixels; i += n, p += 4 * n) {
        const auto v = hn::BitCast(d32, hn::LoadU(d8, p));
        const auto sum = hn::Add(hn::Add(hn::And(v, byte), hn::And(hn::ShiftRight<8>(v), byte)),
                                 hn::And(hn::ShiftRight<16>(v), byte));
        const auto gray = hn::ShiftRight<17>(hn::Mul(sum, third));
        const auto out = hn::Or(hn::Or(gray, hn::ShiftLeft<8>(gray)), hn::Or(hn::ShiftLeft<16>(gray), bits));
        hn::StoreU(hn::BitCast(d8, out), d8, p);
    }
    Gray32Tail(p, pixels - i, orMask);
}

void LookupBytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    const ByteTable<decltype(d8)> lookup(d8, table);
    const std::size_t lanes = hn::Lanes(d8);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) hn::StoreU(lookup.Lookup(d8, hn::LoadU(d8, src + i)), d8, dst + i);
    LookupTail(src + i, dst + i, n - i, table);
}

void PickRed(const std::uint8_t* src, std::size_t pixels, int step, std::uint8_t* dst) {
    PICTOVAL_ASSERT(step == 3 || step == 4);
    const std::size_t n = hn::Lanes(d8);
    std::size_t i = 0;
    // The other components are loaded but not worked on: the compiler drops
    // their shuffles.
    if (step == 3) {
        for (; i + n <= pixels; i += n) {
            V8 b, g, r;
            hn::LoadInterleaved3(d8, src + 3 * i, b, g, r);
            hn::StoreU(r, d8, dst + i);
        }
    } else {
        for (; i + n <= pixels; i += n) {
            V8 b, g, r, a;
            hn::LoadInterleaved4(d8, src + 4 * i, b, g, r, a);
            hn::StoreU(r, d8, dst + i);
        }
    }
    PickTail(src + std::size_t(step) * i, pixels - i, step, dst + i);
}

void SpreadGray24(const std::uint8_t* v, std::size_t pixels, std::uint8_t* dst) {
    const std::size_t n = hn::Lanes(d8);
    std::size_t i = 0;
    for (; i + n <= pixels; i += n) {
        const V8 g = hn::LoadU(d8, v + i);
        hn::StoreInterleaved3(g, g, g, d8, dst + 3 * i);
    }
    SpreadTail(v + i, pixels - i, dst + 3 * i);
}

#endif

}  // namespace HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

HWY_EXPORT(Gray24Row);
HWY_EXPORT(Gray32Row);
HWY_EXPORT(LookupBytes);
HWY_EXPORT(PickRed);
HWY_EXPORT(SpreadGray24);

void Gray24Row(std::uint8_t* p, std::size_t pixels) { HWY_DYNAMIC_DISPATCH(Gray24Row)(p, pixels); }

void Gray32Row(std::uint8_t* p, std::size_t pixels, std::uint32_t orMask) {
    HWY_DYNAMIC_DISPATCH(Gray32Row)(p, pixels, orMask);
}

void LookupBytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    HWY_DYNAMIC_DISPATCH(LookupBytes)(src, dst, n, table);
}

void PickRed(const std::uint8_t* src, std::size_t pixels, int step, std::uint8_t* dst) {
    HWY_DYNAMIC_DISPATCH(PickRed)(src, pixels, step, dst);
}

void SpreadGray24(const std::uint8_t* v, std::size_t pixels, std::uint8_t* dst) {
    HWY_DYNAMIC_DISPATCH(SpreadGray24)(v, pixels, dst);
}

#endif
