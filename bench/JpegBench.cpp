// Decoding an 8000 x 6000 colour JPEG (quality 90) into a bitmap, against a
// bare libjpeg float decode of the same bytes into a buffer allocated the same
// way, measured in the same run (milliseconds drift between runs on a shared
// machine; the ratio does not).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <random>
#include <vector>

#include <jpeglib.h>

#include "picture/Bitmap.h"
#include "picture/PictureFiles.h"
#include "formats/jpeg/Jpeg.h"
#include "io/LargeBuffer.h"

namespace {
constexpr int kWidth = 8000;
constexpr int kHeight = 6000;

// Made once: smooth gradients with some noise, so that the file has the size
// and the entropy-decoding load of a photograph rather than of a flat area.
const std::vector<std::uint8_t>& PhotoJpeg() {
    static const std::vector<std::uint8_t> bytes = [] {
        jpeg_compress_struct c{};
        jpeg_error_mgr err{};
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        unsigned char* out = nullptr;
        unsigned long outSize = 0;
        jpeg_mem_dest(&c, &out, &outSize);
        c.image_width = kWidth;
        c.image_height = kHeight;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        jpeg_start_compress(&c, TRUE);
        std::mt19937 rng(11);
        std::vector<JSAMPLE> row(std::size_t(kWidth) * 3);
        while (c.next_scanline < c.image_height) {
            const int y = int(c.next_scanline);
            for (int x = 0; x < kWidth; ++x) {
                const int noise = int(rng() % 17) - 8;
                auto clamp = [](int v) { return JSAMPLE(v < 0 ? 0 : v > 255 ? 255 : v); };
                row[3 * std::size_t(x)] = clamp(x * 255 / kWidth + noise);
                row[3 * std::size_t(x) + 1] = clamp(y * 255 / kHeight + noise / 2);
                row[3 * std::size_t(x) + 2] = clamp(((x / 37 + y / 23) % 64) * 4 - noise);
            }
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&c, rows, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::vector<std::uint8_t> result(out, out + outSize);
        std::free(out);
        return result;
    }();
    return bytes;
}

void DecodeJpeg(benchmark::State& state) {
    const auto& file = PhotoJpeg();
    for (auto _ : state) {
        state.PauseTiming();
        FileBytes bytes = CopyFileBytes(file);  // stands for reading the file
        state.ResumeTiming();
        TJPEGImage jpeg;
        jpeg.LoadFromBytes(std::move(bytes));
        TBitmap bitmap;
        bitmap.Assign(jpeg);
        benchmark::DoNotOptimize(bitmap.ScanLine(kHeight - 1));
    }
    state.counters["file_MB"] = double(file.size()) / 1e6;
}

void LibjpegBare(benchmark::State& state) {
    const auto& file = PhotoJpeg();
    for (auto _ : state) {
        jpeg_decompress_struct c{};
        jpeg_error_mgr err{};
        c.err = jpeg_std_error(&err);
        jpeg_create_decompress(&c);
        jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&c, TRUE);
        c.dct_method = JDCT_FLOAT;
        c.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&c);
        const std::size_t stride = DibStride(c.output_width, 24);
        auto* pixels = static_cast<std::uint8_t*>(AllocateLarge(stride * c.output_height));
        JSAMPROW rows[16];
        while (c.output_scanline < c.output_height) {
            const JDIMENSION first = c.output_scanline;
            const JDIMENSION n = std::min<JDIMENSION>(16, c.output_height - first);
            for (JDIMENSION i = 0; i < n; ++i) rows[i] = pixels + std::size_t(first + i) * stride;
            jpeg_read_scanlines(&c, rows, n);
        }
        jpeg_finish_decompress(&c);
        jpeg_destroy_decompress(&c);
        benchmark::DoNotOptimize(pixels[stride * (kHeight - 1)]);
        FreeLarge(pixels);
    }
    state.counters["file_MB"] = double(file.size()) / 1e6;
}
}  // namespace

BENCHMARK(LibjpegBare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecodeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
