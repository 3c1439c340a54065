// The pixel operations on an 8000 x 6000 picture, against a plain memcpy of
// the same bytes measured in the same run (milliseconds drift between runs
// on a shared machine; the ratio does not).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "ops/Operations.h"
#include "picture/Bitmap.h"
#include "picture/PixelBuffer.h"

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
            for (int i = 0; i < 256; ++i) format.colorTable.push_back(RGBColor(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)));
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

void Memcpy24(benchmark::State& state) {
    TBitmap& b = Picture(24);
    const std::size_t size = b.Stride() * std::size_t(kHeight);
    PixelBuffer target(size);
    std::memset(target.data(), 0, size);
    for (auto _ : state) {
        std::memcpy(target.data(), b.ScanLine(0), size);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_px"] = benchmark::Counter(double(kWidth) * kHeight, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ConvertToGray24(benchmark::State& state) {
    TBitmap& b = Picture(24);
    BitmapSurface s(b);
    for (auto _ : state) ConvertToGray(s);
}

void ConvertToGray8(benchmark::State& state) {
    TBitmap& b = Picture(8);
    BitmapSurface s(b);
    for (auto _ : state) ConvertToGray(s);
}

void HighPassFilter24(benchmark::State& state) {
    TBitmap& b = Picture(24);
    BitmapSurface s(b);
    for (auto _ : state) HighPassFilter(s);
}

void HighPassFilter8(benchmark::State& state) {
    TBitmap& b = Picture(8);
    BitmapSurface s(b);
    for (auto _ : state) HighPassFilter(s);
}
}  // namespace

BENCHMARK(Memcpy24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertToGray24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertToGray8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HighPassFilter24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HighPassFilter8)->Unit(benchmark::kMillisecond)->UseRealTime();
