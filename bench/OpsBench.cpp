// The pixel operations on an 8000 x 6000 picture, against a plain memcpy of
// the same bytes measured in the same run (milliseconds drift between runs
// on a shared machine; the ratio does not). Every benchmark reports
// ns_per_px, so 8- and 24-bit pictures compare per pixel.
//
// Variants: "_<T>" runs the operations with the kernels kept at Highway's
// target T ("_AVX2" is what a processor without AVX-512 gets, "_SSE4" one
// with 128-bit vectors); "SmallPages" runs on memory without transparent
// huge pages. "HighPassKernel" runs the high-pass kernel alone on one band
// of rows that stays in the caches, as many times as the picture has bands:
// the filter's own work without the picture's memory traffic.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ops/HighPassKernel.h"
#include "ops/KernelTargets.h"
#include "ops/Operations.h"
#include "ops/RowKernels.h"
#include "picture/Bitmap.h"
#include "io/LargeBuffer.h"

namespace {
constexpr int kWidth = 8000;
constexpr int kHeight = 6000;

// As the bits of Picture: 8 bits with the table a gray picture has, every
// gray in order (8 alone: a table of colours).
constexpr int kGrays = 0;

// A picture already in memory and touched, so the timings leave out the
// first-touch cost of fresh pages.
TBitmap& Picture(int bits) {
    static TBitmap* pictures[33] = {};
    if (!pictures[bits]) {
        auto* b = new TBitmap;
        DibFormat format;
        format.bitCount = bits == kGrays ? 8 : bits;
        // A table of colours has its reds out of order, so that no table the
        // operations build from it is one that changes nothing.
        for (int i = 0; i < 256 && format.bitCount == 8; ++i) {
            const auto v = std::uint8_t(i);
            format.colorTable.push_back(
                bits == kGrays ? RGBColor(v, v, v)
                               : RGBColor(std::uint8_t(i * 167), std::uint8_t(255 - i), std::uint8_t(i / 2)));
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
    state.counters["ns_per_px"] = benchmark::Counter(
        double(kWidth) * kHeight, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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

void CopyPicture24(benchmark::State& state) { CopyPicture(state, 24); }
void CopyPicture8(benchmark::State& state) { CopyPicture(state, 8); }

// Runs `op` on the picture of `bits` with the kernels kept at `target` (0:
// the best this processor has).
template <class Op>
void Run(benchmark::State& state, int bits, std::int64_t target, Op op) {
    TBitmap& b = Picture(bits);
    BitmapSurface s(b);
    UseKernelTarget(target);
    for (auto _ : state) op(s);
    UseKernelTarget(0);
    CountPixels(state);
}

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
    for (auto _ : state)
        for (int y = 0; y < kHeight; ++y) Gray24Row(pixels.bytes + std::size_t(y) * b.Stride(), kWidth);
    CountPixels(state);
}

// `table`: results read back through a table, as in a bitmap with a table
// of colours; else as themselves, as in a 24-bit one.
void HighPassKernelAlone(benchmark::State& state, std::int64_t target, bool table) {
    UseKernelTarget(target);
    const BandShape shape = HighPassBandShape();
    const int n = shape.rows;
    const std::size_t stride = (std::size_t(kWidth) + 2 * std::size_t(shape.margin) + 63) / 64 * 64;
    // The band's rows and the row below, read-back rows, a spare row, the
    // row above.
    std::vector<std::uint8_t> bytes(stride * std::size_t(2 * n + 3));
    std::mt19937 rng(7);
    for (std::uint8_t& b : bytes) b = std::uint8_t(rng());
    const auto row = [&](int i) { return bytes.data() + std::size_t(i) * stride + std::size_t(shape.margin); };
    const std::uint8_t* levels[kMaxBandRows + 1] = {};
    std::uint8_t* out[kMaxBandRows] = {};
    std::uint8_t* readBack[kMaxBandRows] = {};
    for (int r = 0; r <= kMaxBandRows; ++r) levels[r] = row(std::min(r, n));
    for (int r = 0; r < kMaxBandRows; ++r) {
        out[r] = r < n ? row(r) : row(2 * n + 1);
        readBack[r] = table ? (r < n ? row(n + 1 + r) : row(2 * n + 1)) : out[r];
    }
    std::uint8_t stored[256];
    for (int i = 0; i < 256; ++i) stored[i] = std::uint8_t(i * 167);
    const HighPassBand band{levels, row(2 * n + 2), out, readBack, table ? stored : nullptr, shape, n, kWidth};
    const int bands = (kHeight - 2 + n - 1) / n;
    for (auto _ : state) {
        for (int i = 0; i < bands; ++i) FilterHighPassBand(band);
        benchmark::ClobberMemory();
    }
    UseKernelTarget(0);
    CountPixels(state);
}

void Register(const std::string& name, void (*f)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name.c_str(), f)->Unit(benchmark::kMillisecond)->UseRealTime();
}

template <class Op>
void Register(const std::string& name, int bits, std::int64_t target, Op op) {
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) { Run(state, bits, target, op); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// Registered in this order, so that the per-target lines follow the best.
const bool registered = [] {
    Register("Memcpy24", CopyPicture24);
    Register("Memcpy8", CopyPicture8);
    for (const int bits : {24, 8}) Register("ConvertToGray" + std::to_string(bits), bits, 0, ConvertToGray);
    for (const int bits : {24, 8}) Register("HighPassFilter" + std::to_string(bits), bits, 0, HighPassFilter);
    Register("HighPassFilter8Grays", kGrays, 0, HighPassFilter);
    for (const KernelTarget& t : KernelTargets()) {
        for (const int bits : {24, 8}) {
            const std::string suffix = std::to_string(bits) + "_" + t.name;
            Register("ConvertToGray" + suffix, bits, t.id, ConvertToGray);
            Register("HighPassFilter" + suffix, bits, t.id, HighPassFilter);
        }
        Register("HighPassFilter8Grays_" + std::string(t.name), kGrays, t.id, HighPassFilter);
    }
    for (const KernelTarget& t : KernelTargets()) {
        for (const bool table : {false, true}) {
            const std::string name = std::string("HighPassKernel") + (table ? "Table_" : "_") + t.name;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [=](benchmark::State& state) { HighPassKernelAlone(state, t.id, table); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    Register("Memcpy24SmallPages", Memcpy24SmallPages);
    Register("ConvertToGray24SmallPages", ConvertToGray24SmallPages);
    return true;
}();
}  // namespace
