#include "formats/metafile/MetafileRegion.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace metafile {
namespace {

struct Band {
    int top, bottom;
    std::uint64_t rects;
};

std::vector<Band> BandsOf(const PixelRegion& r) {
    std::vector<Band> bands;
    for (const QRect& rect : r) {
        if (bands.empty() || bands.back().top != rect.y()) bands.push_back(Band{rect.y(), rect.y() + rect.height(), 0});
        ++bands.back().rects;
    }
    return bands;
}

// The rows where the rectangles begin and end, in order, each once.
std::vector<int> RowEdges(std::span<const QRect> rects) {
    std::vector<int> ys;
    ys.reserve(2 * rects.size());
    for (const QRect& r : rects) {
        if (r.isEmpty()) continue;
        ys.push_back(r.y());
        ys.push_back(r.y() + r.height());
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    return ys;
}

std::size_t IndexOf(const std::vector<int>& ys, int y) {
    return std::size_t(std::lower_bound(ys.begin(), ys.end(), y) - ys.begin());
}

// The spans of the rows of one band of the sweep: the active rectangles'
// columns in order, overlapping and touching ones merged.
void MergeColumns(std::vector<Span>& columns, std::vector<Span>& spans) {
    std::sort(columns.begin(), columns.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
    spans.clear();
    for (const Span& c : columns) {
        if (!spans.empty() && c.x0 <= spans.back().x1)
            spans.back().x1 = std::max(spans.back().x1, c.x1);
        else
            spans.push_back(c);
    }
}

}  // namespace

std::uint64_t PixelRegion::RectsCost(std::span<const QRect> rects) {
    const std::vector<int> ys = RowEdges(rects);
    std::uint64_t cost = rects.size();
    for (const QRect& r : rects)
        if (!r.isEmpty()) cost += IndexOf(ys, r.y() + r.height()) - IndexOf(ys, r.y());
    return cost;
}

PixelRegion PixelRegion::FromRects(std::span<const QRect> rects) {
    const std::vector<int> ys = RowEdges(rects);
    if (ys.size() < 2) return PixelRegion();
    // The rectangles by the band they begin in.
    std::vector<std::size_t> firstOfBand(ys.size() + 1, 0);
    for (const QRect& r : rects)
        if (!r.isEmpty()) ++firstOfBand[IndexOf(ys, r.y()) + 1];
    for (std::size_t i = 1; i < firstOfBand.size(); ++i) firstOfBand[i] += firstOfBand[i - 1];
    std::vector<const QRect*> byBand(firstOfBand.back());
    std::vector<std::size_t> next(firstOfBand.begin(), firstOfBand.end() - 1);
    for (const QRect& r : rects)
        if (!r.isEmpty()) byBand[next[IndexOf(ys, r.y())]++] = &r;

    struct Active {
        Span columns;
        int bottom;
    };
    std::vector<Active> active;
    std::vector<Span> columns, spans;
    BandBuilder out;
    for (std::size_t band = 0; band + 1 < ys.size(); ++band) {
        const int top = ys[band];
        std::erase_if(active, [top](const Active& a) { return a.bottom <= top; });
        for (std::size_t i = firstOfBand[band]; i < firstOfBand[band + 1]; ++i)
            active.push_back(Active{Span{byBand[i]->x(), byBand[i]->x() + byBand[i]->width()},
                                    byBand[i]->y() + byBand[i]->height()});
        if (active.empty()) continue;
        columns.clear();
        for (const Active& a : active) columns.push_back(a.columns);
        MergeColumns(columns, spans);
        out.Add(top, ys[band + 1], spans);
    }
    return out.Take();
}

std::size_t PixelRegion::BandCount() const {
    std::size_t bands = 0;
    int top = 0;
    for (const QRect& r : *this) {
        if (bands == 0 || r.y() != top) ++bands;
        top = r.y();
    }
    return bands;
}

std::uint64_t PixelRegion::CombineCost(const PixelRegion& a, const PixelRegion& b) {
    // Between any two rows where a band of either region begins or ends,
    // the rectangles of the two bands there are walked, and as many made
    // at most.
    const std::vector<Band> bandsA = BandsOf(a), bandsB = BandsOf(b);
    constexpr int kNone = std::numeric_limits<int>::max();
    auto top = [](const std::vector<Band>& bands, std::size_t i) { return i < bands.size() ? bands[i].top : kNone; };
    std::uint64_t cost = 1;
    std::size_t i = 0, j = 0;
    int y = std::min(top(bandsA, 0), top(bandsB, 0));
    while (i < bandsA.size() || j < bandsB.size()) {
        const bool inA = top(bandsA, i) <= y, inB = top(bandsB, j) <= y;
        cost += (inA ? bandsA[i].rects : 0) + (inB ? bandsB[j].rects : 0);
        y = std::min(inA ? bandsA[i].bottom : top(bandsA, i), inB ? bandsB[j].bottom : top(bandsB, j));
        if (inA && bandsA[i].bottom <= y) ++i;
        if (inB && bandsB[j].bottom <= y) ++j;
    }
    return cost;
}

PixelRegion PixelRegion::Cut(const QRect& bounds) const {
    // QRegion cuts by a rectangle without joining the bands the cut makes
    // alike; the bands are rebuilt instead.
    BandBuilder out;
    std::vector<Span> spans;
    const QRect* r = begin();
    while (r != end()) {
        const int top = std::max(r->y(), bounds.y());
        const int bottom = std::min(r->y() + r->height(), bounds.y() + bounds.height());
        spans.clear();
        for (const int band = r->y(); r != end() && r->y() == band; ++r) {
            const int x0 = std::max(r->x(), bounds.x()),
                      x1 = std::min(r->x() + r->width(), bounds.x() + bounds.width());
            if (x0 < x1) spans.push_back(Span{x0, x1});
        }
        if (top < bottom) out.Add(top, bottom, spans);
    }
    return out.Take();
}

PixelRegion PixelRegion::Combine(const PixelRegion& a, const PixelRegion& b, RegionOp op) {
    switch (op) {
        case RegionOp::And:
            if (b.RectCount() == 1) return a.Cut(b.Bounds());
            if (a.RectCount() == 1) return b.Cut(a.Bounds());
            return PixelRegion(a.region_.intersected(b.region_));
        case RegionOp::Or: return PixelRegion(a.region_.united(b.region_));
        case RegionOp::Xor: return PixelRegion(a.region_.xored(b.region_));
        case RegionOp::Diff: return PixelRegion(a.region_.subtracted(b.region_));
        case RegionOp::Copy: return b;
    }
    return b;
}

PixelRegion PixelRegion::Offset(int dx, int dy, const QRect& bounds) const {
    const QRect from = Bounds();
    // Moved wholly past the bounds (this also keeps the sums below in range).
    if (Empty() || std::int64_t(dx) >= std::int64_t(bounds.x()) + bounds.width() - from.x() ||
        std::int64_t(dx) <= std::int64_t(bounds.x()) - from.x() - from.width() ||
        std::int64_t(dy) >= std::int64_t(bounds.y()) + bounds.height() - from.y() ||
        std::int64_t(dy) <= std::int64_t(bounds.y()) - from.y() - from.height())
        return PixelRegion();
    return PixelRegion(region_.translated(dx, dy)).Cut(bounds);
}

PixelRegion PixelRegion::ShrunkInRows(int w) const {
    BandBuilder out;
    std::vector<Span> spans;
    const QRect* r = begin();
    while (r != end()) {
        const int top = r->y(), bottom = r->y() + r->height();
        spans.clear();
        for (; r != end() && r->y() == top; ++r) {
            if (!spans.empty() && r->x() <= spans.back().x1)
                spans.back().x1 = std::max(spans.back().x1, r->x() + r->width());
            else
                spans.push_back(Span{r->x(), r->x() + r->width()});
        }
        std::erase_if(spans, [w](Span& s) {
            s.x0 += w;
            s.x1 -= w;
            return s.x1 <= s.x0;
        });
        out.Add(top, bottom, spans);
    }
    return out.Take();
}

std::optional<PixelRegion> PixelRegion::RunsDown(int length, const Afford& afford) const {
    // The runs of 2k rows are those of k rows whose k-th row below also
    // starts a run of k: the length doubles each step, and a last step
    // overlapping the one before reaches any length in between.
    PixelRegion runs = *this;
    int have = 1;
    while (have < length && !runs.Empty()) {
        const int step = std::min(have, length - have);
        const PixelRegion below(runs.region_.translated(0, -step));
        if (!afford(CombineCost(runs, below))) return std::nullopt;
        runs = Combine(runs, below, RegionOp::And);
        have += step;
    }
    return runs;
}

PixelRegion PixelRegion::Frame(int w, int h, const Afford& afford) const {
    if (Empty() || w <= 0 || h <= 0) return PixelRegion();
    // A brush wider or taller than the region paints all of it.
    const QRect bounds = Bounds();
    w = std::min(w, bounds.width());
    h = std::min(h, bounds.height());
    // Inside the frame's hole are the pixels with w pixels of the region on
    // either side in their row and h on either side in their column.
    if (!afford(RectCount())) return PixelRegion();
    const PixelRegion acrossRows = ShrunkInRows(w);
    const std::optional<PixelRegion> tall = RunsDown(2 * h + 1, afford);
    if (!tall) return PixelRegion();
    const PixelRegion acrossColumns(tall->region_.translated(0, h));
    if (!afford(CombineCost(acrossRows, acrossColumns))) return PixelRegion();
    const PixelRegion hole = Combine(acrossRows, acrossColumns, RegionOp::And);
    if (!afford(CombineCost(*this, hole))) return PixelRegion();
    return Combine(*this, hole, RegionOp::Diff);
}

void BandBuilder::Add(int y0, int y1, std::span<const Span> spans) {
    if (spans.empty() || y1 <= y0) return;
    const std::size_t last = rects_.size() - lastBand_;
    bool same = !rects_.empty() && y0 == lastBottom_ && last == spans.size();
    for (std::size_t i = 0; same && i < spans.size(); ++i) {
        const QRect& r = rects_[lastBand_ + i];
        same = r.x() == spans[i].x0 && r.x() + r.width() == spans[i].x1;
    }
    if (same) {
        for (std::size_t i = lastBand_; i < rects_.size(); ++i) rects_[i].setBottom(y1 - 1);
    } else {
        lastBand_ = rects_.size();
        for (const Span& s : spans) rects_.emplace_back(s.x0, y0, s.x1 - s.x0, y1 - y0);
    }
    lastBottom_ = y1;
}

PixelRegion BandBuilder::Take() {
    QRegion region;
    if (!rects_.empty()) region.setRects(rects_.data(), int(rects_.size()));
    rects_.clear();
    lastBand_ = 0;
    return PixelRegion(std::move(region));
}

}  // namespace metafile
