// The metafile player's own geometry on the shapes that hostile files use
// against it, at the largest picture (8192 x 8192): fills of a star whose
// every edge crosses the picture and of a polygon of random vertices, a
// clip region made from a star of 2001 points, a path of 20,000 Bézier
// curves swinging millions of pixels out, a clip of 150,000 rectangles in
// reverse order, and the frame of a lattice of 2000 bars. The counters say
// what each charges: crossings (scan conversion), rects (regions), points
// (flattening).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <QImage>

#include "formats/metafile/MetafilePath.h"
#include "formats/metafile/MetafileRaster.h"
#include "formats/metafile/MetafileRegion.h"
#include "formats/metafile/MetafileScan.h"

namespace {

using namespace metafile;

constexpr int kSide = 8192;
const QRect kPicture(0, 0, kSide, kSide);

// A star polygon {n/k}, k = (n - 1) / 2: every edge nearly a diameter, so
// each row of the picture crosses about n edges.
Figures Star(int n) {
    const int k = (n - 1) / 2;
    std::vector<QPointF> points;
    for (int j = 0; j < n; ++j) {
        const double a = 2 * std::numbers::pi * double(std::int64_t(j) * k % n) / n;
        points.emplace_back(std::round(4096 + 4000 * std::cos(a)), std::round(4096 + 4000 * std::sin(a)));
    }
    Figures f;
    f.Add(points, true);
    return f;
}

Figures RandomPolygon(int n) {
    std::uint32_t x = 1;
    auto next = [&x] { return x = (1103515245u * x + 12345u) & 0x7FFFFFFFu; };
    std::vector<QPointF> points;
    for (int i = 0; i < n; ++i) {
        const double px = 96 + next() % 8000, py = 96 + next() % 8000;
        points.emplace_back(px, py);
    }
    Figures f;
    f.Add(points, true);
    return f;
}

QImage& Picture() {
    static QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    return image;
}

void Fill(benchmark::State& state, const Figures& figures) {
    const FillRule rule = state.range(0) ? FillRule::Winding : FillRule::Alternate;
    Raster raster(Picture());
    const Ink ink = Ink::Solid(0xFF00FF00);
    std::uint64_t crossings = 0;
    for (auto _ : state) {
        ScanConverter scan(figures, rule, kPicture);
        crossings = scan.Crossings();
        scan.Run([&](int y0, int y1, std::span<const Span> spans) { raster.Fill(y0, y1, spans, ink); });
    }
    state.counters["crossings"] = double(crossings);
}

void FillStar121(benchmark::State& state) { Fill(state, Star(121)); }
void FillRandom300(benchmark::State& state) { Fill(state, RandomPolygon(300)); }

void ClipStar2001(benchmark::State& state) {
    const Figures star = Star(2001);
    std::size_t rects = 0;
    std::uint64_t crossings = 0;
    for (auto _ : state) {
        ScanConverter scan(star, FillRule::Alternate, kPicture);
        crossings = scan.Crossings();
        rects = RegionOf(scan).RectCount();
    }
    state.counters["crossings"] = double(crossings);
    state.counters["rects"] = double(rects);
}

void ClipHugeBeziers20k(benchmark::State& state) {
    FigurePath path;
    path.MoveTo({4096, 4096});
    constexpr double kExtent = 4'000'000;
    for (int i = 0; i < 20'000; ++i) {
        const double s = i % 2 ? 1 : -1;
        path.BezierTo({4096 + s * kExtent, 4096 - kExtent}, {4096 - s * kExtent, 4096 + kExtent},
                      {4096.0 + i % 7, 4096.0 + i % 5});
    }
    path.CloseFigure();
    std::uint64_t points = 0, crossings = 0;
    std::size_t rects = 0;
    for (auto _ : state) {
        const Figures flat = path.Flatten(QRectF(kPicture));
        points = flat.points.size();
        ScanConverter scan(flat, FillRule::Alternate, kPicture);
        crossings = scan.Crossings();
        rects = RegionOf(scan).RectCount();
    }
    state.counters["points"] = double(points);
    state.counters["charged_points"] = double(path.FlatPoints());
    state.counters["crossings"] = double(crossings);
    state.counters["rects"] = double(rects);
}

void ClipRects150kReversed(benchmark::State& state) {
    std::vector<QRect> cells;
    for (int y = 299; y >= 0; --y)
        for (int x = 499; x >= 0; --x) cells.emplace_back(16 * x, 16 * y, 8, 8);
    for (auto _ : state) benchmark::DoNotOptimize(PixelRegion::FromRects(cells).RectCount());
    state.counters["rects"] = double(PixelRegion::RectsCost(cells));
}

void FrameLattice1000(benchmark::State& state) {
    std::vector<QRect> bars;
    for (int i = 0; i < 1000; ++i) {
        bars.emplace_back(0, 8 * i, kSide, 2);
        bars.emplace_back(8 * i, 0, 2, kSide);
    }
    const PixelRegion lattice = PixelRegion::FromRects(bars);
    std::uint64_t walked = 0;
    for (auto _ : state) {
        walked = 0;
        benchmark::DoNotOptimize(lattice.Frame(1, 1, [&](std::uint64_t w) {
            walked += w;
            return true;
        }));
    }
    state.counters["rects"] = double(walked);
}

}  // namespace

BENCHMARK(FillStar121)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FillRandom300)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClipStar2001)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClipHugeBeziers20k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClipRects150kReversed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FrameLattice1000)->Unit(benchmark::kMillisecond)->UseRealTime();
