#include "ops/RowKernels.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PICTOVAL_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace {

// Sums of three components are at most 765, where this equals s / 3.
inline std::uint32_t DivideBy3(std::uint32_t s) { return (s * 0xAAABu) >> 17; }

// ---------------------------------------------------------------------------
// Plain versions: the reference for the vector ones, and what runs elsewhere.

void Gray24Plain(std::uint8_t* p, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i, p += 3) {
        const std::uint8_t g = std::uint8_t(DivideBy3(std::uint32_t(p[0]) + p[1] + p[2]));
        p[0] = p[1] = p[2] = g;
    }
}

void Gray32Plain(std::uint8_t* p, std::size_t pixels, std::uint32_t orMask) {
    for (std::size_t i = 0; i < pixels; ++i, p += 4) {
        const std::uint32_t g = DivideBy3(std::uint32_t(p[0]) + p[1] + p[2]);
        const std::uint32_t v = g * 0x010101u | orMask;
        p[0] = std::uint8_t(v);
        p[1] = std::uint8_t(v >> 8);
        p[2] = std::uint8_t(v >> 16);
        p[3] = std::uint8_t(v >> 24);
    }
}

void Lookup8Plain(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = table[src[i]];
}

void PickPlain(const std::uint8_t* src, std::size_t pixels, int step, int offset, std::uint8_t* dst) {
    src += offset;
    for (std::size_t i = 0; i < pixels; ++i, src += step) dst[i] = *src;
}

void Spread24Plain(const std::uint8_t* v, std::size_t pixels, std::uint8_t* dst) {
    for (std::size_t i = 0; i < pixels; ++i, dst += 3) dst[0] = dst[1] = dst[2] = v[i];
}

void PartialSumsPlain(const std::uint8_t* here, const std::uint8_t* below, int x0, int x1, std::int16_t* pairs) {
    for (int x = x0; x < x1; ++x) {
        pairs[2 * x] = std::int16_t(9 * here[x] - here[x + 1] - below[x - 1] - below[x] - below[x + 1]);
        pairs[2 * x + 1] = 0;
    }
}

constexpr RowKernels kPlain{Gray24Plain, Gray32Plain, Lookup8Plain, PickPlain, Spread24Plain, PartialSumsPlain};

#ifdef PICTOVAL_X86_KERNELS

// ---------------------------------------------------------------------------
// AVX2. 24-bit pixels are taken 32 at a time (96 bytes) and rearranged so
// that each 128-bit half holds 16 whole pixels: vpshufb works within halves.

#define AVX2_FN __attribute__((target("avx2")))

// Byte masks per half: for the 16 pixels in (a, b, c) = bytes 0..47, channel
// k of pixel i sits at byte 3i + k. Index 0x80 gives 0.
struct Gray24Masks {
    alignas(32) std::uint8_t fromA[3][32];
    alignas(32) std::uint8_t fromB[3][32];  // low 8 pixels' bytes found in b
    alignas(32) std::uint8_t fromBHi[3][32];
    alignas(32) std::uint8_t fromC[3][32];
    alignas(32) std::uint8_t spread[3][32];
    alignas(32) std::uint8_t red[3][32];  // red bytes of 16 pixels packed into bytes 0..15

    Gray24Masks() {
        for (int k = 0; k < 3; ++k) {
            for (int half = 0; half < 2; ++half) {
                std::uint8_t* a = fromA[k] + 16 * half;
                std::uint8_t* b = fromB[k] + 16 * half;
                std::uint8_t* bh = fromBHi[k] + 16 * half;
                std::uint8_t* c = fromC[k] + 16 * half;
                std::fill(a, a + 16, 0x80);
                std::fill(b, b + 16, 0x80);
                std::fill(bh, bh + 16, 0x80);
                std::fill(c, c + 16, 0x80);
                // Pixels 0..7 as 16-bit lanes: bytes 0..23.
                for (int i = 0; i < 8; ++i) {
                    const int byte = 3 * i + k;
                    if (byte < 16) a[2 * i] = std::uint8_t(byte);
                    else b[2 * i] = std::uint8_t(byte - 16);
                }
                // Pixels 8..15: bytes 24..47.
                for (int i = 0; i < 8; ++i) {
                    const int byte = 3 * (i + 8) + k;
                    if (byte < 32) bh[2 * i] = std::uint8_t(byte - 16);
                    else c[2 * i] = std::uint8_t(byte - 32);
                }
                for (int j = 0; j < 16; ++j) spread[k][16 * half + j] = std::uint8_t((16 * k + j) / 3);
                std::uint8_t* r = red[k] + 16 * half;
                std::fill(r, r + 16, 0x80);
                for (int i = 0; i < 16; ++i) {
                    const int byte = 3 * i + 2;
                    if (byte / 16 == k) r[i] = std::uint8_t(byte % 16);
                }
            }
        }
    }
};

const Gray24Masks& Masks24() {
    static const Gray24Masks masks;
    return masks;
}

AVX2_FN inline __m256i Load256(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
AVX2_FN inline void Store256(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// 96 bytes at p as (a, b, c): half 0 holds bytes 0..47, half 1 bytes 48..95.
AVX2_FN inline void Load96(const std::uint8_t* p, __m256i& a, __m256i& b, __m256i& c) {
    const __m256i l0 = Load256(p), l1 = Load256(p + 32), l2 = Load256(p + 64);
    a = _mm256_permute2x128_si256(l0, l1, 0x30);
    b = _mm256_permute2x128_si256(l0, l2, 0x21);
    c = _mm256_permute2x128_si256(l1, l2, 0x30);
}

AVX2_FN inline void Store96(std::uint8_t* p, __m256i a, __m256i b, __m256i c) {
    Store256(p, _mm256_permute2x128_si256(a, b, 0x20));
    Store256(p + 32, _mm256_permute2x128_si256(c, a, 0x30));
    Store256(p + 64, _mm256_permute2x128_si256(b, c, 0x31));
}

AVX2_FN void Gray24Avx2(std::uint8_t* p, std::size_t pixels) {
    const Gray24Masks& m = Masks24();
    __m256i fa[3], fb[3], fbh[3], fc[3], sp[3];
    for (int k = 0; k < 3; ++k) {
        fa[k] = Load256(m.fromA[k]);
        fb[k] = Load256(m.fromB[k]);
        fbh[k] = Load256(m.fromBHi[k]);
        fc[k] = Load256(m.fromC[k]);
        sp[k] = Load256(m.spread[k]);
    }
    const __m256i third = _mm256_set1_epi16(std::int16_t(0xAAAB));
    std::size_t i = 0;
    for (; i + 32 <= pixels; i += 32, p += 96) {
        __m256i a, b, c;
        Load96(p, a, b, c);
        __m256i lo = _mm256_add_epi16(_mm256_shuffle_epi8(a, fa[0]), _mm256_shuffle_epi8(b, fb[0]));
        __m256i hi = _mm256_add_epi16(_mm256_shuffle_epi8(b, fbh[0]), _mm256_shuffle_epi8(c, fc[0]));
        for (int k = 1; k < 3; ++k) {
            lo = _mm256_add_epi16(lo, _mm256_add_epi16(_mm256_shuffle_epi8(a, fa[k]), _mm256_shuffle_epi8(b, fb[k])));
            hi = _mm256_add_epi16(hi, _mm256_add_epi16(_mm256_shuffle_epi8(b, fbh[k]), _mm256_shuffle_epi8(c, fc[k])));
        }
        lo = _mm256_srli_epi16(_mm256_mulhi_epu16(lo, third), 1);
        hi = _mm256_srli_epi16(_mm256_mulhi_epu16(hi, third), 1);
        const __m256i g = _mm256_packus_epi16(lo, hi);
        Store96(p, _mm256_shuffle_epi8(g, sp[0]), _mm256_shuffle_epi8(g, sp[1]), _mm256_shuffle_epi8(g, sp[2]));
    }
    Gray24Plain(p, pixels - i);
}

AVX2_FN void Gray32Avx2(std::uint8_t* p, std::size_t pixels, std::uint32_t orMask) {
    // Multiply-add of bytes by (1, 1, 1, 0) gives B + G and R in 16-bit halves.
    const __m256i weights = _mm256_set1_epi32(0x00010101);
    const __m256i third = _mm256_set1_epi16(std::int16_t(0xAAAB));
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m256i replicate = _mm256_setr_epi8(0, 0, 0, -128, 4, 4, 4, -128, 8, 8, 8, -128, 12, 12, 12, -128, 0, 0,
                                               0, -128, 4, 4, 4, -128, 8, 8, 8, -128, 12, 12, 12, -128);
    const __m256i bits = _mm256_set1_epi32(std::int32_t(orMask));
    std::size_t i = 0;
    for (; i + 8 <= pixels; i += 8, p += 32) {
        const __m256i px = Load256(p);
        const __m256i pairs = _mm256_maddubs_epi16(px, weights);
        const __m256i sum = _mm256_add_epi16(pairs, _mm256_srli_epi32(pairs, 16));
        const __m256i g = _mm256_and_si256(_mm256_srli_epi16(_mm256_mulhi_epu16(sum, third), 1), low16);
        Store256(p, _mm256_or_si256(_mm256_shuffle_epi8(g, replicate), bits));
    }
    Gray32Plain(p, pixels - i, orMask);
}

// A 256-entry table as 16 rows of 16: vpshufb looks up the low nibble in
// each row, then a tree of blends keeps the row the high nibble names (bit
// 4 picks within pairs of rows, bit 5 within pairs of pairs, and so on;
// vpblendvb tests the top bit of each byte, so each bit is shifted there).
struct NibbleLookup {
    const std::uint8_t* table;
    __m256i low, select[4];

    AVX2_FN explicit NibbleLookup(const std::uint8_t* t, __m256i x) : table(t) {
        low = _mm256_and_si256(x, _mm256_set1_epi8(0x0F));
        select[0] = _mm256_slli_epi16(x, 3);
        select[1] = _mm256_slli_epi16(x, 2);
        select[2] = _mm256_slli_epi16(x, 1);
        select[3] = x;
    }
    // The lookup within rows first .. first + 2^level - 1.
    template <int kLevel>
    AVX2_FN __m256i Rows(int first) const {
        if constexpr (kLevel == 0) {
            const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * first));
            return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(row), low);
        } else {
            constexpr int half = 1 << (kLevel - 1);
            return _mm256_blendv_epi8(Rows<kLevel - 1>(first), Rows<kLevel - 1>(first + half), select[kLevel - 1]);
        }
    }
};

AVX2_FN void Lookup8Avx2(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const NibbleLookup a(table, Load256(src + i)), b(table, Load256(src + i + 32));
        Store256(dst + i, a.Rows<4>(0));
        Store256(dst + i + 32, b.Rows<4>(0));
    }
    Lookup8Plain(src + i, dst + i, n - i, table);
}

AVX2_FN void PickAvx2(const std::uint8_t* src, std::size_t pixels, int step, int offset, std::uint8_t* dst) {
    std::size_t i = 0;
    if (step == 3 && offset == 2) {
        const Gray24Masks& m = Masks24();
        const __m256i ra = Load256(m.red[0]), rb = Load256(m.red[1]), rc = Load256(m.red[2]);
        for (; i + 32 <= pixels; i += 32, src += 96) {
            __m256i a, b, c;
            Load96(src, a, b, c);
            const __m256i r = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(a, ra), _mm256_shuffle_epi8(b, rb)),
                                              _mm256_shuffle_epi8(c, rc));
            // Bytes 0..15 of each half hold 16 reds.
            Store256(dst + i, r);
        }
    } else if (step == 4) {
        const __m256i pick = _mm256_setr_epi8(
            std::int8_t(offset), std::int8_t(offset + 4), std::int8_t(offset + 8), std::int8_t(offset + 12), -1, -1, -1,
            -1, -1, -1, -1, -1, -1, -1, -1, -1, std::int8_t(offset), std::int8_t(offset + 4), std::int8_t(offset + 8),
            std::int8_t(offset + 12), -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
        const __m256i order = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
        for (; i + 32 <= pixels; i += 32, src += 128) {
            __m256i part[4];
            for (int k = 0; k < 4; ++k)
                part[k] = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(Load256(src + 32 * k), pick), order);
            // Each part now has its 8 bytes in the low 64 bits.
            const __m256i ab = _mm256_unpacklo_epi64(part[0], part[1]);
            const __m256i cd = _mm256_unpacklo_epi64(part[2], part[3]);
            Store256(dst + i, _mm256_permute2x128_si256(ab, cd, 0x20));
        }
    }
    PickPlain(src, pixels - i, step, offset, dst + i);
}

AVX2_FN void Spread24Avx2(const std::uint8_t* v, std::size_t pixels, std::uint8_t* dst) {
    const Gray24Masks& m = Masks24();
    const __m256i s0 = Load256(m.spread[0]), s1 = Load256(m.spread[1]), s2 = Load256(m.spread[2]);
    std::size_t i = 0;
    for (; i + 32 <= pixels; i += 32, dst += 96) {
        const __m256i g = Load256(v + i);
        Store96(dst, _mm256_shuffle_epi8(g, s0), _mm256_shuffle_epi8(g, s1), _mm256_shuffle_epi8(g, s2));
    }
    Spread24Plain(v + i, pixels - i, dst);
}

AVX2_FN inline __m256i Widen(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

AVX2_FN void PartialSumsAvx2(const std::uint8_t* here, const std::uint8_t* below, int x0, int x1,
                             std::int16_t* pairs) {
    const __m256i zero = _mm256_setzero_si256();
    int x = x0;
    for (; x + 16 <= x1; x += 16) {
        const __m256i c = Widen(here + x);
        const __m256i nine = _mm256_add_epi16(_mm256_slli_epi16(c, 3), c);
        const __m256i others = _mm256_add_epi16(_mm256_add_epi16(Widen(here + x + 1), Widen(below + x - 1)),
                                                _mm256_add_epi16(Widen(below + x), Widen(below + x + 1)));
        const __m256i sums = _mm256_sub_epi16(nine, others);
        // Interleaving works within 128-bit halves; the permutes put the
        // four quarters back in order.
        const __m256i low = _mm256_unpacklo_epi16(sums, zero), high = _mm256_unpackhi_epi16(sums, zero);
        Store256(pairs + 2 * x, _mm256_permute2x128_si256(low, high, 0x20));
        Store256(pairs + 2 * x + 16, _mm256_permute2x128_si256(low, high, 0x31));
    }
    PartialSumsPlain(here, below, x, x1, pairs);
}

constexpr RowKernels kAvx2{Gray24Avx2, Gray32Avx2, Lookup8Avx2, PickAvx2, Spread24Avx2, PartialSumsAvx2};

// ---------------------------------------------------------------------------
// AVX-512 with byte permutes (VBMI): a 256-entry table is four registers, and
// two two-register permutes plus a blend on the top bit look up 64 bytes.

#define AVX512_FN __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi2")))

AVX512_FN void Lookup8Avx512(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i x = _mm512_loadu_si512(src + i);
        const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
        _mm512_storeu_si512(dst + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
    }
    if (i < n) {
        const __mmask64 tail = _bzhi_u64(~0ull, unsigned(n - i));
        const __m512i x = _mm512_maskz_loadu_epi8(tail, src + i);
        const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
        _mm512_mask_storeu_epi8(dst + i, tail, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
    }
}

constexpr RowKernels kAvx512{Gray24Avx2, Gray32Avx2, Lookup8Avx512, PickAvx2, Spread24Avx2, PartialSumsAvx2};

SimdLevel DetectSimdLevel() {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) return SimdLevel::Plain;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2"))
        return SimdLevel::Avx512;
    return SimdLevel::Avx2;
}

#else

SimdLevel DetectSimdLevel() { return SimdLevel::Plain; }

#endif

std::atomic<int> limit{int(SimdLevel::Avx512)};

}  // namespace

SimdLevel ActiveSimdLevel() {
    static const SimdLevel detected = DetectSimdLevel();
    return SimdLevel(std::min(int(detected), limit.load(std::memory_order_relaxed)));
}

void LimitSimdLevel(SimdLevel level) { limit.store(int(level), std::memory_order_relaxed); }

const RowKernels& KernelsFor(SimdLevel level) {
#ifdef PICTOVAL_X86_KERNELS
    if (level == SimdLevel::Avx512) return kAvx512;
    if (level == SimdLevel::Avx2) return kAvx2;
#else
    (void)level;
#endif
    return kPlain;
}

const RowKernels& Kernels() { return KernelsFor(ActiveSimdLevel()); }

bool TryAllocateRows(LargeBuffer& buffer, std::size_t bytes) {
    constexpr std::size_t kSmall = std::size_t(64) << 10;
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    if (bytes > kSmall) {
        if (bytes > std::numeric_limits<std::size_t>::max() - kHugePage) return false;
        bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    }
    buffer = LargeBuffer::TryAllocate(bytes);
    return buffer.size() == bytes;
}
