// Compiled once per instruction set: Highway includes this file again for
// each target it builds (foreach_target.h), then HWY_EXPORT tables and the
// plain functions at the end pick the version at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ops/RowKernels.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include <array>
#include <cstring>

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

// 24-bit pixels sixteen at a time per 128-bit block: Highway's byte
// shuffles stay within blocks, so block b of the vectors x, y, z holds the
// 48 bytes of pixels 16 b .. 16 b + 15, and every shuffle below picks bytes
// of one group of 16 pixels. That costs a few block moves on the way in and
// out instead of the general three-way interleave.
constexpr int kGroupBytes = 48;

// The vector whose block b holds the 16 bytes at p + 48 b.
template <class D>
HWY_INLINE hn::VFromD<D> LoadGroups(D d, const std::uint8_t* p) {
    constexpr int kCount = int(hn::MaxLanes(D())) / 16;
    if constexpr (kCount == 1) {
        return hn::LoadU(d, p);
    } else {
        const hn::Half<D> dh;
        return hn::Combine(d, LoadGroups(dh, p + kGroupBytes * kCount / 2), LoadGroups(dh, p));
    }
}

// Block b of v to p + 48 b.
template <class D>
HWY_INLINE void StoreGroups(D d, hn::VFromD<D> v, std::uint8_t* p) {
    constexpr int kCount = int(hn::MaxLanes(D())) / 16;
    if constexpr (kCount == 1) {
        hn::StoreU(v, d, p);
    } else {
        const hn::Half<D> dh;
        StoreGroups(dh, hn::LowerHalf(dh, v), p);
        StoreGroups(dh, hn::UpperHalf(dh, v), p + kGroupBytes * kCount / 2);
    }
}

struct Groups {
    V8 x, y, z;  // bytes 0-15, 16-31, 32-47 of each group
};

HWY_INLINE Groups LoadPixels24(const std::uint8_t* p) {
    return Groups{LoadGroups(d8, p), LoadGroups(d8, p + 16), LoadGroups(d8, p + 32)};
}

HWY_INLINE void StorePixels24(const Groups& g, std::uint8_t* p) {
    StoreGroups(d8, g.x, p);
    StoreGroups(d8, g.y, p + 16);
    StoreGroups(d8, g.z, p + 32);
}

constexpr std::uint8_t kNone = 0x80;  // a shuffle index that gives 0

struct ShuffleIndices {
    std::uint8_t raw[16];
    constexpr bool Any() const {
        for (const std::uint8_t i : raw)
            if (i != kNone) return true;
        return false;
    }
};

// Indices for one 16-byte part of a group (0: x, 1: y, 2: z): byte j of the
// result takes byte Source{}(j) of the group's 48 where that byte is in the
// part, else 0 (also where Source gives -1).
template <class Source>
constexpr ShuffleIndices PartIndices(int part) {
    ShuffleIndices idx{};
    for (int j = 0; j < 16; ++j) {
        const int s = Source{}(j);
        idx.raw[j] = s >= 0 && s / 16 == part ? std::uint8_t(s % 16) : kNone;
    }
    return idx;
}

// In every block, byte j of the result is byte Source{}(j) of its group.
template <class Source>
HWY_INLINE V8 Gather(const Groups& g) {
    static constexpr ShuffleIndices kX = PartIndices<Source>(0), kY = PartIndices<Source>(1),
                                    kZ = PartIndices<Source>(2);
    V8 r = hn::Zero(d8);
    if constexpr (kX.Any()) r = hn::Or(r, hn::TableLookupBytesOr0(g.x, hn::LoadDup128(d8, kX.raw)));
    if constexpr (kY.Any()) r = hn::Or(r, hn::TableLookupBytesOr0(g.y, hn::LoadDup128(d8, kY.raw)));
    if constexpr (kZ.Any()) r = hn::Or(r, hn::TableLookupBytesOr0(g.z, hn::LoadDup128(d8, kZ.raw)));
    return r;
}

template <class Place>
constexpr ShuffleIndices SpreadIndices(int part) {
    ShuffleIndices idx{};
    for (int j = 0; j < 16; ++j) idx.raw[j] = std::uint8_t(Place{}((16 * part + j) / 3));
    return idx;
}

// The group whose pixel i is (b, b, b) for b = byte Place{}(i) of the
// block.
template <class Place>
HWY_INLINE Groups Spread(V8 v) {
    static constexpr ShuffleIndices kX = SpreadIndices<Place>(0), kY = SpreadIndices<Place>(1),
                                    kZ = SpreadIndices<Place>(2);
    return Groups{hn::TableLookupBytes(v, hn::LoadDup128(d8, kX.raw)),
                  hn::TableLookupBytes(v, hn::LoadDup128(d8, kY.raw)),
                  hn::TableLookupBytes(v, hn::LoadDup128(d8, kZ.raw))};
}

// Byte c of pixel i of a group (c: 0 blue, 1 green, 2 red).
constexpr int ByteOf(int pixel, int c) { return 3 * pixel + c; }

// 16-bit lanes: lane i holds blue and green of pixel first + i in its two
// bytes, or red in its low byte.
template <int kFirst>
struct BlueGreen {
    constexpr int operator()(int j) const { return ByteOf(kFirst + j / 2, j % 2); }
};
template <int kFirst>
struct RedOnly {
    constexpr int operator()(int j) const { return j % 2 == 0 ? ByteOf(kFirst + j / 2, 2) : -1; }
};
struct Reds {
    constexpr int operator()(int j) const { return ByteOf(j, 2); }
};

// The gray levels of pixels first .. first + 7 of each group in 16-bit
// lanes.
template <int kFirst>
HWY_INLINE hn::VFromD<decltype(d16)> GrayLanes(const Groups& g) {
    const auto bg = hn::BitCast(d16, Gather<BlueGreen<kFirst> >(g));
    const auto r = hn::BitCast(d16, Gather<RedOnly<kFirst> >(g));
    const auto sum = hn::Add(hn::Add(hn::And(bg, hn::Set(d16, 0x00FF)), hn::ShiftRight<8>(bg)), r);
    return hn::ShiftRight<1>(hn::MulHigh(sum, hn::Set(d16, 0xAAAB)));
}

// Where Gray24Row packs the level of pixel i: byte 2 i for pixels 0-7,
// 2 (i - 8) + 1 for 8-15.
struct GrayPlace {
    constexpr int operator()(int i) const { return i < 8 ? 2 * i : 2 * (i - 8) + 1; }
};
struct InOrder {
    constexpr int operator()(int i) const { return i; }
};

void Gray24Row(std::uint8_t* p, std::size_t pixels) {
    const std::size_t n = hn::Lanes(d8);
    std::size_t i = 0;
    for (; i + n <= pixels; i += n, p += 3 * n) {
        const Groups g = LoadPixels24(p);
        const auto gray = hn::Or(GrayLanes<0>(g), hn::ShiftLeft<8>(GrayLanes<8>(g)));
        StorePixels24(Spread<GrayPlace>(hn::BitCast(d8, gray)), p);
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
        for (; i + n <= pixels; i += n) hn::StoreU(Gather<Reds>(LoadPixels24(src + 3 * i)), d8, dst + i);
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
        StorePixels24(Spread<InOrder>(hn::LoadU(d8, v + i)), dst + 3 * i);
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
    // Gray pictures usually have the ramp of all 256 grays in order as their
    // colour table, so each of their tables is this one; the lookup costs far
    // more than a copy below AVX-512 VBMI.
    static constexpr std::array<std::uint8_t, 256> kSame = [] {
        std::array<std::uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i) t[std::size_t(i)] = std::uint8_t(i);
        return t;
    }();
    if (std::memcmp(table, kSame.data(), kSame.size()) == 0) {
        if (src != dst) std::memcpy(dst, src, n);
        return;
    }
    HWY_DYNAMIC_DISPATCH(LookupBytes)(src, dst, n, table);
}

void PickRed(const std::uint8_t* src, std::size_t pixels, int step, std::uint8_t* dst) {
    HWY_DYNAMIC_DISPATCH(PickRed)(src, pixels, step, dst);
}

void SpreadGray24(const std::uint8_t* v, std::size_t pixels, std::uint8_t* dst) {
    HWY_DYNAMIC_DISPATCH(SpreadGray24)(v, pixels, dst);
}

#endif
