// Decoding the 8-bit text of metafile records: Big5 and Western text against
// a copy of the same bytes into a QString as Latin-1, which is what the
// players did before (compare the ratio, not the time, on a shared machine).
// The code page's table is made before the timing starts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <QString>

#include "formats/metafile/MetafileCharsets.h"

namespace {

constexpr std::size_t kBytes = 16384;  // the most characters a text record is read with

std::vector<std::uint8_t> Big5Text() {
    const std::uint8_t chars[] = {0xA4, 0xA4, 0xA4, 0xE5, 0xB6, 0x7D, 0xB1, 0xD2, 'X', '=', '1', ' '};
    std::vector<std::uint8_t> bytes;
    while (bytes.size() + sizeof chars <= kBytes) bytes.insert(bytes.end(), std::begin(chars), std::end(chars));
    return bytes;
}

std::vector<std::uint8_t> WesternText() {
    std::vector<std::uint8_t> bytes(kBytes);
    for (std::size_t i = 0; i < kBytes; ++i) bytes[i] = std::uint8_t(0x20 + i % 0xE0);
    return bytes;
}

void Latin1Copy(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = Big5Text();
    for (auto _ : state) {
        QString text = QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(Latin1Copy);

void DecodeText(benchmark::State& state, std::uint8_t charset, const std::vector<std::uint8_t>& bytes) {
    const int codePage = metafile::CodePageOfCharset(charset);
    benchmark::DoNotOptimize(metafile::DecodeNarrow(bytes, codePage));
    std::vector<double> byteAdvances(bytes.size(), 7);
    for (auto _ : state) {
        const metafile::NarrowText text = metafile::DecodeNarrow(bytes, codePage);
        benchmark::DoNotOptimize(metafile::CharacterAdvances(text, byteAdvances));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK_CAPTURE(DecodeText, Big5, metafile::charset::kChineseBig5, Big5Text());
BENCHMARK_CAPTURE(DecodeText, Western, metafile::charset::kAnsi, WesternText());

// The first use of a double-byte code page asks the converter for every
// pair (code page 936, which nothing else here uses; once per process, so one
// iteration and no repetitions).
void MakeCodePageTable(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(metafile::DecodeNarrow(std::vector<std::uint8_t>{0xA4, 0xA4}, 936));
}
BENCHMARK(MakeCodePageTable)->Iterations(1);

}  // namespace
