/*
 * Turns polygons into bands of pixel spans by walking their edges down the rows. The constructor
 * cuts each edge to the area's rows, sorts the edges by top row and counts what the walk will
 * cost. Run then keeps the edges crossing the current row in active_, orders them by column, pairs
 * them into spans_ and hands those to the sink. active_ points into edges_, and Run steps the
 * edges in place, so edges_ must not change during the walk and a converter serves for one run.
 */
#include "formats/metafile/MetafileScan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace metafile {
namespace {

constexpr double kSubpixels = 16;
// Coordinates are cut to 2^24 pixels, so that every product below stays
// inside 64 bits: a sixteenth-pixel coordinate takes 29 bits with its sign,
// and the products of two such take 58.
constexpr double kCoordinateBound = 16'777'216;

struct Fixed {
    std::int64_t x, y;
};

// NaN and infinities become 0, since clamping would let NaN through to llround; 1.5 pixels gives
// 24.
std::int64_t ToFixed(double v) {
    if (!std::isfinite(v)) return 0;
    return std::llround(std::clamp(v, -kCoordinateBound, kCoordinateBound) * kSubpixels);
}

// C++ division cuts towards zero, which would shift crossings at negative coordinates: -5 / 16 is
// 0, but the floor is -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// The first column whose point lies at or right of q + r/d sixteenths.
int ColumnOf(std::int64_t q, std::int64_t r) {
    // With r = 0 a crossing exactly on a column takes that column: q = 32 gives 2. With r > 0 it
    // lies just past q, so q = 32 gives 3.
    return int(r == 0 ? CeilDiv(q, std::int64_t(kSubpixels)) : FloorDiv(q, std::int64_t(kSubpixels)) + 1);
}

}  // namespace

void Figures::EndFigure(bool closed) {
    // Compares with the last figure's end, so a call without new points adds no empty figure.
    if (points.size() > (figures.empty() ? 0 : figures.back().end)) figures.push_back(Figure{points.size(), closed});
}

void Figures::Add(std::span<const QPointF> figure, bool closed) {
    if (figure.empty()) return;
    points.insert(points.end(), figure.begin(), figure.end());
    figures.push_back(Figure{points.size(), closed});
}

void Figures::Append(const Figures& more) {
    // Taken before the points are inserted: with 4 points here, an appended end of 3 becomes 7.
    const std::size_t base = points.size();
    points.insert(points.end(), more.points.begin(), more.points.end());
    for (const Figure& f : more.figures) figures.push_back(Figure{base + f.end, f.closed});
}

// Also counts points added since the last figure was ended.
QRectF Figures::Bounds() const { return BoundsOf(points); }

QRectF BoundsOf(std::span<const QPointF> points) {
    if (points.empty()) return QRectF();
    double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
    for (const QPointF& p : points) {
        x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

ScanConverter::ScanConverter(const Figures& figures, FillRule rule, const QRect& area) : rule_(rule), area_(area) {
    if (area.isEmpty()) return;
    for (std::size_t f = 0; f < figures.figures.size(); ++f) {
        const std::size_t begin = figures.Begin(f), end = figures.figures[f].end;
        // The last point is joined to the first whatever `closed` says; a lone point yields an
        // edge of no height, which AddEdge drops.
        for (std::size_t i = begin; i < end; ++i)
            AddEdge(figures.points[i], figures.points[i + 1 < end ? i + 1 : begin]);
    }
    std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });
    CountCrossings();
}

void ScanConverter::AddEdge(QPointF from, QPointF to) {
    Fixed a{ToFixed(from.x()), ToFixed(from.y())}, b{ToFixed(to.x()), ToFixed(to.y())};
    if (a.y == b.y) return;  // crosses no row
    // Must be read before the swap below, which loses the direction.
    const int winding = b.y > a.y ? 1 : -1;
    if (b.y < a.y) std::swap(a, b);
    const std::int64_t sub = std::int64_t(kSubpixels);
    // Rows whose points lie in [a.y, b.y): the top end counts, the bottom
    // one not.
    const std::int64_t top = std::max<std::int64_t>(CeilDiv(a.y, sub), area_.y());
    // An edge from y = 0.5 to 2.5 is 8 to 40 in sixteenths and crosses rows 1 and 2: the ceilings
    // are 1 and 3.
    const std::int64_t bottom = std::min<std::int64_t>(CeilDiv(b.y, sub), std::int64_t(area_.y()) + area_.height());
    if (top >= bottom) return;
    Edge e;
    e.top = int(top);
    e.bottom = int(bottom);
    e.d = b.y - a.y;
    const std::int64_t dx = b.x - a.x;
    // The crossing at row `top`, multiplied by d to stay whole; if the area starts below the
    // edge's upper end, this skips the rows between.
    const std::int64_t at = a.x * e.d + (top * sub - a.y) * dx;
    e.q = FloorDiv(at, e.d);
    e.r = at - e.q * e.d;
    // Rounded down for edges leaning left too, so that stepR stays in [0, d) and one carry per row
    // is enough.
    e.stepQ = FloorDiv(sub * dx, e.d);
    e.stepR = sub * dx - e.stepQ * e.d;
    e.winding = winding;
    e.x = ColumnOf(e.q, e.r);
    edges_.push_back(e);
}

void ScanConverter::CountCrossings() {
    // The walk of Run without its work: between two rows where edges begin
    // or end, every active edge is walked once a row while any of them
    // leans, else once for all those rows.
    std::vector<std::pair<int, bool>> ends;  // bottom, leans
    ends.reserve(edges_.size());
    for (const Edge& e : edges_) ends.emplace_back(e.bottom, e.stepQ != 0 || e.stepR != 0);
    std::sort(ends.begin(), ends.end());
    std::size_t begun = 0, ended = 0;
    std::uint64_t active = 0, leaning = 0;
    int row = edges_.empty() ? 0 : edges_[0].top;
    while (ended < ends.size()) {
        const int next = begun < edges_.size() ? std::min(edges_[begun].top, ends[ended].first) : ends[ended].first;
        // Two edges over ten rows cost 2 when both are upright, but 20 as soon as one leans.
        if (next > row && active > 0) crossings_ += leaning > 0 ? active * std::uint64_t(next - row) : active;
        row = next;
        for (; begun < edges_.size() && edges_[begun].top == row; ++begun, ++active)
            if (edges_[begun].stepQ != 0 || edges_[begun].stepR != 0) ++leaning;
        for (; ended < ends.size() && ends[ended].first == row; ++ended, --active)
            if (ends[ended].second) --leaning;
    }
}

void ScanConverter::SortActive() {
    // From one row to the next the order changes little: insertion sort,
    // unless the row turns out to be shuffled.
    const std::size_t n = active_.size();
    std::size_t moves = 0;
    // For 100 edges this allows 464 moves. The check comes after e is put back, so the full sort
    // starts with every edge in place.
    const std::size_t limit = 4 * n + 64;
    for (std::size_t i = 1; i < n; ++i) {
        Edge* e = active_[i];
        std::size_t j = i;
        for (; j > 0 && active_[j - 1]->x > e->x; --j) active_[j] = active_[j - 1];
        active_[j] = e;
        moves += i - j;
        if (moves > limit) {
            std::sort(active_.begin(), active_.end(), [](const Edge* a, const Edge* b) { return a->x < b->x; });
            return;
        }
    }
}

void ScanConverter::MakeSpans() {
    spans_.clear();
    // Columns are cut only here: edges left of the area must still count towards parity and
    // winding.
    const int left = area_.x(), right = area_.x() + area_.width();
    auto add = [&](int x0, int x1) {
        x0 = std::max(x0, left);
        x1 = std::min(x1, right);
        if (x1 <= x0) return;
        // Spans that meet or overlap are joined, as sinks expect them apart: [0, 5) and [5, 9)
        // become [0, 9).
        if (!spans_.empty() && x0 <= spans_.back().x1)
            spans_.back().x1 = std::max(spans_.back().x1, x1);
        else
            spans_.push_back(Span{x0, x1});
    };
    // Closed figures cross a row an even number of times, so pairs use up all edges: columns 2, 5,
    // 9, 12 give [2, 5) and [9, 12).
    if (rule_ == FillRule::Alternate) {
        for (std::size_t i = 0; i + 1 < active_.size(); i += 2) add(active_[i]->x, active_[i + 1]->x);
        return;
    }
    // A span lasts while the sum is not zero: windings +1, +1, -1, -1 give one span from the first
    // edge to the last.
    int winding = 0, start = 0;
    for (const Edge* e : active_) {
        const int before = winding;
        winding += e->winding;
        if (before == 0 && winding != 0) start = e->x;
        if (before != 0 && winding == 0) add(start, e->x);
    }
}

void ScanConverter::Run(const BandSink& sink) {
    const int end = area_.y() + area_.height();
    std::size_t next = 0;
    int row = edges_.empty() ? end : edges_[0].top;
    while (row < end) {
        // Bottom rows are exclusive, so edges ending here go before the row is sorted and paired.
        std::erase_if(active_, [row](const Edge* e) { return e->bottom <= row; });
        for (; next < edges_.size() && edges_[next].top == row; ++next) active_.push_back(&edges_[next]);
        if (active_.empty()) {
            if (next == edges_.size()) break;
            row = edges_[next].top;
            continue;
        }
        SortActive();
        MakeSpans();
        // The edges starting at this row are already active, so the next top and every active
        // bottom lie below it, and the walk always advances.
        int until = next < edges_.size() ? std::min(end, edges_[next].top) : end;
        bool leaning = false;
        for (const Edge* e : active_) {
            until = std::min(until, e->bottom);
            leaning = leaning || e->stepQ != 0 || e->stepR != 0;
        }
        if (leaning) until = row + 1;
        // spans_ is refilled for the next band, so a sink must copy what it keeps.
        if (!spans_.empty()) sink(row, until, spans_);
        if (leaning) {
            for (Edge* e : active_) {
                e->q += e->stepQ;
                e->r += e->stepR;
                // With d = 48 and a step of 5 + 16/48, three steps from 0 reach 15 + 48/48,
                // carried to 16 + 0/48. No rounding error builds up.
                if (e->r >= e->d) e->r -= e->d, ++e->q;
                e->x = ColumnOf(e->q, e->r);
            }
        }
        row = until;
    }
    active_.clear();
}

// Bands arrive top to bottom, as BandBuilder needs them. This uses up the scan.
PixelRegion RegionOf(ScanConverter& scan) {
    BandBuilder bands;
    scan.Run([&bands](int y0, int y1, std::span<const Span> spans) { bands.Add(y0, y1, spans); });
    return bands.Take();
}

}  // namespace metafile
