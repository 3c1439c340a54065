// The first paint of real metafiles: each file of a corpus loaded and its
// whole picture drawn, as the window does when it first shows the file.
// The corpus is one or more folders of .emf and .wmf files, named by the
// environment (separated by ':'):
//
//   PICTOVAL_METAFILE_CORPUS=corpus/emf:corpus/wmf \
//       build/bench/pictoval_bench --benchmark_filter=MetafileFirstPaint
//
// Without it nothing is registered; a file the program refuses is reported
// as an error. The benchmarks make a QGuiApplication
// (text needs the font database), so they run apart from the window's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>

#include "picture/PictureFiles.h"
#include "formats/metafile/Metafile.h"

namespace {

void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "pictoval_bench";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // kept for the life of the process
}

void FirstPaint(benchmark::State& state, const std::string& path) {
    EnsureGuiApplication();
    const FileBytes bytes = ReadWholeFile(path);
    std::vector<std::uint32_t> pixels;
    for (auto _ : state) {
        TMetafile m;
        try {
            m.LoadFromBytes(CopyFileBytes(bytes.span()));
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        pixels.assign(std::size_t(m.Width()) * std::size_t(m.Height()), 0);
        m.Paint(TRect{0, 0, m.Width(), m.Height()}, ArgbTarget{pixels.data(), m.Width()});
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["pixels"] = double(pixels.size());
}

// Registers one benchmark a file, named folder/file, before main runs.
const bool registered = [] {
    const char* corpus = std::getenv("PICTOVAL_METAFILE_CORPUS");
    if (!corpus) return false;
    std::vector<std::filesystem::path> files;
    std::stringstream folders(corpus);
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".emf" || ext == ".wmf")) files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const std::string name =
            "MetafileFirstPaint/" + file.parent_path().filename().string() + "/" + file.filename().string();
        benchmark::RegisterBenchmark(name.c_str(), FirstPaint, file.string())
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
