// Loading and saving an 8000 x 6000 24-bit BMP file against a plain memcpy
// of its pixel bytes in the same run (milliseconds drift between runs on a
// shared machine; the ratio does not). The file sits in the page cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/Bitmap.h"
#include "picture/Picture.h"
#include "io/LargeBuffer.h"

namespace {
constexpr int kWidth = 8000;
constexpr int kHeight = 6000;

class BenchFiles {
public:
    BenchFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pictoval-bmpbench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder_ = pattern;
        // A picture with pixels that do not compress or repeat.
        TPicture picture;
        TBitmap* b = picture.Bitmap();
        b->Allocate(kWidth, kHeight, DibFormat::Display());
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = b->ScanLine(y);
            for (std::size_t i = 0; i < b->Stride(); i += 8) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                std::memcpy(row + i, &state, std::min<std::size_t>(8, b->Stride() - i));
            }
        }
        picture.SaveToFile(Source());
    }
    ~BenchFiles() { std::filesystem::remove_all(folder_); }
    std::string Source() const { return folder_ + "/source.bmp"; }
    std::string Target() const { return folder_ + "/saved.bmp"; }

private:
    std::string folder_;
};

BenchFiles& Files() {
    static BenchFiles files;
    return files;
}

std::size_t PixelBytes() { return DibStride(kWidth, 24) * std::size_t(kHeight); }

void MemcpyBmpPixels(benchmark::State& state) {
    const std::size_t size = PixelBytes();
    LargeBuffer source = LargeBuffer::TryAllocate(size);
    LargeBuffer target = LargeBuffer::TryAllocate(size);
    if (source.size() != size || target.size() != size) return state.SkipWithError("not enough memory");
    std::memset(source.data(), 0x5A, size);
    std::memset(target.data(), 0, size);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

// The whole open: read the file, check it, make the bitmap, replace the
// picture's graphic (the old one is freed inside the timing too).
void LoadBmp(benchmark::State& state) {
    const std::string source = Files().Source();
    TPicture picture;
    picture.LoadFromFile(source);  // the file into the page cache
    for (auto _ : state) {
        picture.LoadFromFile(source);
        benchmark::DoNotOptimize(picture.Graphic());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(PixelBytes()));
}

// Saving to a new name: a temporary file is written beside the target and
// renamed to it. The previous iteration's file is deleted outside the timing.
void SaveBmp(benchmark::State& state) {
    TPicture picture;
    picture.LoadFromFile(Files().Source());
    const std::string target = Files().Target();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(target);
        state.ResumeTiming();
        picture.SaveToFile(target);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(PixelBytes()));
}

// Saving over an existing file of the same size: the file system also frees
// the old file's pages when the new one takes its name.
void SaveBmpReplacing(benchmark::State& state) {
    TPicture picture;
    picture.LoadFromFile(Files().Source());
    const std::string target = Files().Target();
    picture.SaveToFile(target);
    for (auto _ : state) picture.SaveToFile(target);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(PixelBytes()));
}

long ResidentKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
    return -1;
}

// Opens `source` once per iteration and reports the peak memory of the last
// open above what the process held before it: the kernel's high-water mark
// is reset just before the load.
void CountPeakOverBase(benchmark::State& state, const std::string& source) {
    long peakKb = -1, baseKb = -1;
    for (auto _ : state) {
        TPicture picture;
        baseKb = ResidentKb("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";
        picture.LoadFromFile(source);
        peakKb = ResidentKb("VmHWM:");
    }
    state.counters["peak_over_base_MB"] = double(peakKb - baseKb) / 1024.0;
}

void LoadBmpPeakMemory(benchmark::State& state) {
    const std::string source = Files().Source();
    CountPeakOverBase(state, source);
    const double mb = 1024.0 * 1024.0;
    state.counters["bitmap_MB"] = double(PixelBytes()) / mb;
    state.counters["file_MB"] = double(std::filesystem::file_size(source)) / mb;
}
// Peak memory of opening a run-length-compressed file of 64 MB (a small
// picture and a long tail after its end code): only the compressed data a
// picture of its size can use is read and kept for saving, not the tail.
void LoadRleBmpPeakMemory(benchmark::State& state) {
    const std::string source = Files().Source() + ".rle.bmp";
    {
        constexpr std::uint32_t kSize = 64u << 20, kSide = 100;
        std::vector<std::uint8_t> b(kSize, 0);
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int k = 0; k < 4; ++k) b[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
        };
        b[0] = 'B';
        b[1] = 'M';
        put32(2, kSize);
        put32(10, 14 + 40 + 8);
        put32(14, 40);
        put32(18, kSide);
        put32(22, kSide);
        put32(26, 1 | (8 << 16));        // planes, bits per pixel
        put32(30, 1);                    // RLE8
        put32(14 + 40 + 4, 0x00FFFFFF);  // entry 1: white
        std::size_t at = 14 + 40 + 8;
        for (std::uint32_t y = 0; y < kSide; ++y, at += 4) put32(at, kSide | (1u << 8));  // a run of white, end of line
        std::ofstream(source, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    CountPeakOverBase(state, source);
    state.counters["file_MB"] = double(std::filesystem::file_size(source)) / (1024.0 * 1024.0);
    std::filesystem::remove(source);
}
}  // namespace

BENCHMARK(MemcpyBmpPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadBmp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveBmp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveBmpReplacing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadBmpPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(LoadRleBmpPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
