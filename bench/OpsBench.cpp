// The pixel operations on an 8000 x 6000 picture, against a plain memcpy of
// the same bytes measured in the same run (milliseconds drift between runs
// on a shared machine; the ratio does not). Every benchmark reports
// ns_per_px, so 8- and 24-bit pictures compare per pixel.
//
// Variants: "Avx2" and "Plain" run the operations with the row loops kept
// at that vector level (what a processor without AVX-512 or AVX2 gets);
// "SmallPages" runs on memory without transparent huge pages.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "ops/Operations.h"
#include "ops/RowKernels.h"
#include "picture/Bitmap.h"
#include "io/LargeBuffer.h"

namespace {
constexpr int kWidth = 8000;
constexpr int kHeight = 6000;

// A picture already in memory and touched, so the timings leave out the
// first-touch cost of fresh pages.
TBitmap& Picture(int bits) {
    static TBitmap* pictures[33] = {};
    if (!pictures[bits]) {
        auto* b = new TBitmap;
        DibFormat format;
        format.bitCount = bits;
        if (bits == 8) {
            for (int i = 0; i < 256; ++i)
                format.colorTable.push_back(RGBColor(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)));
        }
        b->Allocate(kWidth, kHeight, format);
        std::mt19937 rng(7);
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = b->ScanLine(y);
            for (std::size_t i = 0; i < b->Stride(); ++i) row[i] = std::uint8_t(rng());
        }
        pictures[bits] = b;
    }
    return *pictures[bits];
}

void CountPixels(benchmark::State& state) {
    state.counters["ns_per_px"] = benchmark::Counter(double(kWidth) * kHeight, benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
}

void CopyPicture(benchmark::State& state, int bits) {
    TBitmap& b = Picture(bits);
    const std::size_t size = b.Stride() * std::size_t(kHeight);
    LargeBuffer target = LargeBuffer::TryAllocate(size);
    if (target.size() != size) return state.SkipWithError("not enough memory");
    std::memset(target.data(), 0, size);
    for (auto _ : state) {
        std::memcpy(target.data(), b.ScanLine(0), size);
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

void Memcpy24(benchmark::State& state) { CopyPicture(state, 24); }
void Memcpy8(benchmark::State& state) { CopyPicture(state, 8); }

// Runs `op` on the picture of `bits` with the row loops kept at `level`.
template <class Op>
void Run(benchmark::State& state, int bits, SimdLevel level, Op op) {
    TBitmap& b = Picture(bits);
    BitmapSurface s(b);
    LimitSimdLevel(level);
    for (auto _ : state) op(s);
    LimitSimdLevel(SimdLevel::Avx512);
    CountPixels(state);
}

void ConvertToGray24(benchmark::State& state) { Run(state, 24, SimdLevel::Avx512, ConvertToGray); }
void ConvertToGray8(benchmark::State& state) { Run(state, 8, SimdLevel::Avx512, ConvertToGray); }
void HighPassFilter24(benchmark::State& state) { Run(state, 24, SimdLevel::Avx512, HighPassFilter); }
void HighPassFilter8(benchmark::State& state) { Run(state, 8, SimdLevel::Avx512, HighPassFilter); }

void ConvertToGray24Avx2(benchmark::State& state) { Run(state, 24, SimdLevel::Avx2, ConvertToGray); }
void ConvertToGray8Avx2(benchmark::State& state) { Run(state, 8, SimdLevel::Avx2, ConvertToGray); }
void HighPassFilter24Avx2(benchmark::State& state) { Run(state, 24, SimdLevel::Avx2, HighPassFilter); }
void HighPassFilter8Avx2(benchmark::State& state) { Run(state, 8, SimdLevel::Avx2, HighPassFilter); }
void ConvertToGray24Plain(benchmark::State& state) { Run(state, 24, SimdLevel::Plain, ConvertToGray); }
void ConvertToGray8Plain(benchmark::State& state) { Run(state, 8, SimdLevel::Plain, ConvertToGray); }
void HighPassFilter24Plain(benchmark::State& state) { Run(state, 24, SimdLevel::Plain, HighPassFilter); }
void HighPassFilter8Plain(benchmark::State& state) { Run(state, 8, SimdLevel::Plain, HighPassFilter); }

// The same bytes in memory that is not advised for huge pages (already
// touched), for what the huge pages of a bitmap's buffer are worth once the
// picture is in memory.
struct SmallPages {
    std::size_t size = 0;
    std::uint8_t* bytes = nullptr;
    explicit SmallPages(const TBitmap& b) : size(b.Stride() * std::size_t(kHeight)) {
        bytes = static_cast<std::uint8_t*>(std::aligned_alloc(4096, (size + 4095) / 4096 * 4096));
        madvise(bytes, size, MADV_NOHUGEPAGE);
        std::memcpy(bytes, b.ScanLine(0), size);
    }
    ~SmallPages() { std::free(bytes); }
};

void Memcpy24SmallPages(benchmark::State& state) {
    TBitmap& b = Picture(24);
    SmallPages source(b), target(b);
    for (auto _ : state) {
        std::memcpy(target.bytes, source.bytes, source.size);
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

void ConvertToGray24SmallPages(benchmark::State& state) {
    TBitmap& b = Picture(24);
    SmallPages pixels(b);
    const RowKernels& k = Kernels();
    for (auto _ : state)
        for (int y = 0; y < kHeight; ++y) k.gray24(pixels.bytes + std::size_t(y) * b.Stride(), kWidth);
    CountPixels(state);
}
}  // namespace

BENCHMARK(Memcpy24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Memcpy8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertToGray24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertToGray8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HighPassFilter24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HighPassFilter8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertToGray24Avx2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertToGray8Avx2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HighPassFilter24Avx2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HighPassFilter8Avx2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertToGray24Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertToGray8Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HighPassFilter24Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HighPassFilter8Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Memcpy24SmallPages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertToGray24SmallPages)->Unit(benchmark::kMillisecond)->UseRealTime();
