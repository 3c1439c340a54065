/*
 * Turns lines into what a pen paints: runs of pixels for one-pixel pens, polygons for wide ones.
 * CosmeticLines::Line rounds the ends to pixels, clips with LineSpan and steps along what is left;
 * PatternWalk tells dash from gap and RunJoiner gathers pixels for the sink. The pattern's phase
 * stays in the object between calls, so the order of the lines matters. For wide pens CutDashes
 * makes open dashes of the figures, and StrokeOutline has an Outliner build the bodies, joins and
 * caps. DashCount and OutlinePoints estimate that work from the lines alone.
 */
#include "formats/metafile/MetafilePen.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "picture/Canvas.h"
#include "formats/metafile/MetafileCurves.h"

namespace metafile {
namespace {

// Needed for 2 * first * minor in CosmeticLines::Line: with ends up to 2^30 either side of zero
// both factors can reach 2^31, and 2^63 no longer fits std::int64_t.
__extension__ typedef __int128 i128;

constexpr std::size_t kMaxPatternEntries = 16;
constexpr double kPixelBound = 1 << 30;

// Halves round up: 2.5 gives 3 and -2.5 gives -2. The clamp keeps the cast to int in range; NaN
// and infinities become 0.
TPoint Nearest(QPointF p) {
    auto nearest = [](double v) {
        return std::isfinite(v) ? int(std::floor(std::clamp(v, -kPixelBound, kPixelBound) + 0.5)) : 0;
    };
    return TPoint{nearest(p.x()), nearest(p.y())};
}

// Where a styled line is in its pattern, stepping a pixel at a time.
struct PatternWalk {
    // Held by reference, so the vector must outlive the walk.
    const std::vector<int>& pattern;
    std::size_t entry = 0;
    std::int64_t left = 0;  // pixels left in the entry

    // `at` must be less than the sum of the entries, or the loop runs past the last one. With {18,
    // 6} and at = 20 the walk starts in entry 1, a gap, with 4 pixels left.
    PatternWalk(const std::vector<int>& p, std::int64_t at) : pattern(p) {
        if (pattern.empty()) return;
        while (at >= pattern[entry]) at -= pattern[entry++];
        left = pattern[entry] - at;
    }
    bool Dash() const { return pattern.empty() || entry % 2 == 0; }
    void Step() {
        if (pattern.empty()) return;
        // An entry of length 0 sends the loop round again. It ends because CosmeticLines clears a
        // pattern whose lengths are all 0.
        while (--left <= 0) {
            entry = (entry + 1) % pattern.size();
            left = pattern[entry];
            if (left > 0) break;
        }
    }
};

// Runs of neighbouring pixels of one row and one kind, gathered before they
// are sent.
struct RunJoiner {
    const RunSink& sink;
    PixelRun run{0, 0, 0, true};
    bool open = false;

    void Add(int x, int y, bool dash) {
        // A line may run leftwards, so a pixel can extend the run at either end.
        if (open && y == run.y && dash == run.dash && (x == run.x1 || x + 1 == run.x0)) {
            run.x0 = std::min(run.x0, x);
            run.x1 = std::max(run.x1, x + 1);
            return;
        }
        Flush();
        run = PixelRun{y, x, x + 1, dash};
        open = true;
    }
    // Also needed after the last Add, or the final run is never sent.
    void Flush() {
        if (open) sink(run);
        open = false;
    }
};

double SignedArea(std::span<const QPointF> p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const QPointF u = p[i], v = p[(i + 1) % p.size()];
        a += u.x() * v.y() - v.x() * u.y();
    }
    return a / 2;
}

// All pieces of an outline turn the same way, so that where they overlap
// their windings add up instead of cancelling.
void AddTurning(Figures& out, std::vector<QPointF> piece) {
    if (SignedArea(piece) < 0) std::reverse(piece.begin(), piece.end());
    out.Add(piece, true);
}

QPointF Normal(QPointF d) { return QPointF(-d.y(), d.x()); }

// A zero vector gives (1, 0) instead of a division by zero.
QPointF Unit(QPointF d) {
    const double length = std::hypot(d.x(), d.y());
    return length > 0 ? d / length : QPointF(1, 0);
}

void AddCircle(Figures& out, QPointF centre, double radius, std::uint32_t points) {
    std::vector<QPointF> circle(points);
    for (std::uint32_t k = 0; k < points; ++k) {
        const double a = 2 * std::numbers::pi * k / points;
        circle[k] = centre + radius * QPointF(std::cos(a), std::sin(a));
    }
    AddTurning(out, std::move(circle));
}

// Appends the pieces for one pen to `out`. Cap and Join expect unit vectors, so that multiplying
// by `half` gives distances in pixels.
struct Outliner {
    const WidePen& pen;
    Figures& out;
    double half = pen.width / 2;
    std::uint32_t round = RoundPoints(pen.width);

    void Body(QPointF a, QPointF b) {
        const QPointF n = Normal(Unit(b - a)) * half;
        AddTurning(out, {a + n, b + n, b - n, a - n});
    }
    // The cap at `end` of a line arriving along `d`.
    void Cap(QPointF end, QPointF d) {
        // A whole circle does for a cap: its inner half only overlaps the body.
        if (pen.cap == LineCap::Round) return AddCircle(out, end, half, round);
        if (pen.cap == LineCap::Flat) return;
        const QPointF n = Normal(d) * half, along = d * half;
        AddTurning(out, {end + n, end + n + along, end - n + along, end - n});
    }
    // The join at `v` of a line arriving along d1 and leaving along d2.
    void Join(QPointF v, QPointF d1, QPointF d2) {
        // For unit vectors these are the sine and the cosine of the turn.
        const double turn = d1.x() * d2.y() - d1.y() * d2.x(), along = QPointF::dotProduct(d1, d2);
        if (std::abs(turn) < 1e-12 && along > 0) return;  // straight on
        if (pen.join == LineJoin::Round) return AddCircle(out, v, half, round);
        // The outer corner lies on the side away from the turn.
        const double side = turn > 0 ? -1 : 1;
        const QPointF n1 = Normal(d1) * side, n2 = Normal(d2) * side;
        const double limit = std::max(pen.miterLimit, 1.0);
        // For a turn by angle t, miter length over pen width is 1 / cos(t/2), and 1 + cos t = 2
        // cos²(t/2), so this compares the ratio with the limit without a root. At limit 10 the
        // bound is 0.02; a right angle gives 1 and keeps its miter. A line doubling back gives 0
        // and falls through to the bevel, which keeps the division below away from zero.
        if (pen.join == LineJoin::Miter && 1 + along >= 2 / (limit * limit)) {
            const QPointF miter = v + (n1 + n2) * (half / (1 + along));
            return AddTurning(out, {v, v + n1 * half, miter, v + n2 * half});
        }
        AddTurning(out, {v, v + n1 * half, v + n2 * half});
    }
    void Figure(std::vector<QPointF> p, bool closed);
};

void Outliner::Figure(std::vector<QPointF> p, bool closed) {
    // Repeated points would make segments without a direction. Dropping them, and a last point
    // equal to the first of a closed figure, leaves each segment a real one.
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (closed && p.size() > 1 && p.front() == p.back()) p.pop_back();
    if (p.size() == 1) {  // a dot: the caps of a line of no length
        if (pen.cap == LineCap::Round) AddCircle(out, p[0], half, round);
        if (pen.cap == LineCap::Square)
            AddTurning(out, {p[0] + QPointF(-half, -half), p[0] + QPointF(half, -half), p[0] + QPointF(half, half),
                             p[0] + QPointF(-half, half)});
        return;
    }
    const std::size_t n = p.size(), segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) Body(p[i], p[(i + 1) % n]);
    auto direction = [&](std::size_t i) { return Unit(p[(i + 1) % n] - p[i]); };  // of segment i
    // A closed figure has a join at every point, the one at point 0 taking the closing segment as
    // its arriving line. An open one has joins only between its ends.
    for (std::size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i)
        Join(p[i], direction((i + n - 1) % n), direction(i));
    if (!closed) {
        // Negated, because a cap extends away from the line and the first segment leads into it.
        Cap(p[0], -direction(0));
        Cap(p[n - 1], direction(n - 2));
    }
}

double FigureLength(const Figures& lines, std::size_t f) {
    const std::size_t begin = lines.Begin(f), end = lines.figures[f].end;
    double length = 0;
    for (std::size_t i = begin; i + 1 < end; ++i)
        length +=
            std::hypot(lines.points[i + 1].x() - lines.points[i].x(), lines.points[i + 1].y() - lines.points[i].y());
    if (lines.figures[f].closed && end - begin > 1) {
        const QPointF d = lines.points[begin] - lines.points[end - 1];
        length += std::hypot(d.x(), d.y());
    }
    return length;
}

}  // namespace

std::vector<int> CosmeticPattern(CosmeticStyle style) {
    switch (style) {
        case CosmeticStyle::Dash: return {18, 6};
        case CosmeticStyle::Dot: return {kDotOn, kDotPeriod - kDotOn};
        case CosmeticStyle::DashDot: return {9, 6, 3, 6};
        case CosmeticStyle::DashDotDot: return {9, 3, 3, 3, 3, 3};
        case CosmeticStyle::Alternate: return {1, 1};
        case CosmeticStyle::Solid: break;
    }
    return {};
}

CosmeticLines::CosmeticLines(QSize picture, std::vector<int> pattern)
    : picture_(picture), pattern_(std::move(pattern)) {
    // Cut to an even count first, so that the entry added below for an odd pattern cannot exceed
    // the limit.
    if (pattern_.size() > kMaxPatternEntries) pattern_.resize(kMaxPatternEntries);
    for (int& length : pattern_) length = std::max(length, 0);
    // PatternWalk tells dash from gap by the entry's parity, which survives wrapping round only if
    // the count is even: {4, 2, 3} becomes {4, 2, 3, 3}.
    if (pattern_.size() % 2 == 1) pattern_.push_back(pattern_.back());  // a dash needs its gap
    period_ = std::accumulate(pattern_.begin(), pattern_.end(), std::int64_t(0));
    // A pattern without length is drawn solid; it would also leave PatternWalk looping for ever.
    if (period_ == 0) pattern_.clear();
}

// Clips exactly as Line does but leaves the phase alone, so asking for the cost does not shift the
// pattern.
std::uint64_t CosmeticLines::Pixels(QPointF from, QPointF to) const {
    const LineSpan s = LineSpan::Clip(Nearest(from), Nearest(to), picture_.width(), picture_.height());
    return std::uint64_t(std::max<std::int64_t>(s.last - s.first, 0));
}

void CosmeticLines::Line(QPointF from, QPointF to, const RunSink& sink) {
    const LineSpan s = LineSpan::Clip(Nearest(from), Nearest(to), picture_.width(), picture_.height());
    const std::int64_t phase = phase_;
    // Done before the early return, so that a line with nothing visible still moves the pattern
    // on. With a period of 24, a phase of 20 and 10 steps, the next line starts at 6.
    if (period_ > 0) phase_ = (phase_ + s.steps) % period_;
    if (s.first >= s.last) return;
    // LineSpan's points, stepped: the minor offset after i steps is
    // (2 i minor + major) / (2 major), kept as quotient and remainder.
    const std::int64_t adx = std::llabs(s.dx), ady = std::llabs(s.dy);
    const bool xMajor = adx >= ady;
    const std::int64_t major = std::max(adx, ady), minor = std::min(adx, ady);
    // Starts the stepping at the first visible pixel without walking those before it. For dx = 5,
    // dy = 2 the offset after i steps is (4 i + 5) / 10, which gives 0, 0, 1, 1, 2.
    const i128 start = i128(2) * s.first * minor + major;
    std::int64_t offset = std::int64_t(start / (2 * major)), rest = std::int64_t(start % (2 * major));
    const TPoint first = s.Point(s.first);
    const int majorStep = (xMajor ? s.dx : s.dy) < 0 ? -1 : 1, minorStep = (xMajor ? s.dy : s.dx) < 0 ? -1 : 1;
    const std::int64_t firstOffset = offset;
    PatternWalk style(pattern_, period_ > 0 ? (phase + s.first) % period_ : 0);
    RunJoiner runs{sink};
    for (std::int64_t i = s.first; i < s.last; ++i) {
        const int along = int((i - s.first) * majorStep), across = int((offset - firstOffset) * minorStep);
        runs.Add(first.X + (xMajor ? along : across), first.Y + (xMajor ? across : along), style.Dash());
        style.Step();
        rest += 2 * minor;
        // One subtraction is enough: minor is at most major, so rest grows by no more than 2 major
        // a step.
        if (rest >= 2 * major) rest -= 2 * major, ++offset;
    }
    runs.Flush();
}

std::uint32_t RoundPoints(double width) {
    const double r = width / 2;
    if (!(r > kFlatness)) return 8;
    // With n points the chords stray from the circle by r (1 - cos(pi / n)); this is the smallest
    // n that keeps that within kFlatness. A radius 100 times kFlatness needs 23 points. Narrower
    // pens, where acos would leave its useful range, returned 8 above.
    const double n = std::ceil(std::numbers::pi / std::acos(1 - kFlatness / r));
    return std::uint32_t(std::clamp(n, 8.0, 256.0));
}

double DashCount(const Figures& lines, std::span<const double> pattern) {
    const double period = std::accumulate(pattern.begin(), pattern.end(), 0.0);
    const std::size_t dashesPerPeriod = (pattern.size() + 1) / 2;  // a pattern alternates dash and gap
    double count = 0;
    // The 1 allows for the period cut off at the figure's end: 100 pixels of {18, 6} count as
    // about 5.2, and 5 dashes are cut.
    for (std::size_t f = 0; f < lines.figures.size(); ++f)
        count += 1 + (period > 0 ? FigureLength(lines, f) / period * double(dashesPerPeriod) : 0);
    return count;
}

Figures CutDashes(const Figures& lines, std::span<const double> pattern) {
    const double period = std::accumulate(pattern.begin(), pattern.end(), 0.0);
    // Without a positive period the inner loop below would never use up the length.
    if (pattern.empty() || !(period > 0)) return lines;
    Figures out;
    for (std::size_t f = 0; f < lines.figures.size(); ++f) {
        const std::size_t begin = lines.Begin(f), end = lines.figures[f].end;
        std::vector<QPointF> p(lines.points.begin() + std::ptrdiff_t(begin),
                               lines.points.begin() + std::ptrdiff_t(end));
        // The closing side becomes an ordinary segment, so it is dashed like the others.
        if (lines.figures[f].closed && p.size() > 1) p.push_back(p.front());
        std::size_t entry = 0;
        double left = pattern[0];  // of the entry
        std::vector<QPointF> dash{p[0]};
        for (std::size_t i = 0; i + 1 < p.size(); ++i) {
            QPointF a = p[i];
            double length = std::hypot(p[i + 1].x() - a.x(), p[i + 1].y() - a.y());
            // A segment 30 long under {18, 6} ends a dash at 18 and a gap at 24, then leaves 6
            // pixels of a new dash with 12 to go. That dash carries on round the corner into the
            // next segment.
            while (length >= left) {
                a += (p[i + 1] - a) * (length > 0 ? left / length : 0);
                length -= left;
                // Points are gathered during gaps too, but only even entries are sent; the next
                // line discards the rest.
                if (entry % 2 == 0) dash.push_back(a), out.Add(dash, false);
                dash.assign(1, a);
                entry = (entry + 1) % pattern.size();
                left = pattern[entry];
            }
            left -= length;
            dash.push_back(p[i + 1]);
        }
        // The dash still under way when the figure ends is kept, shortened.
        if (entry % 2 == 0 && dash.size() > 1) out.Add(dash, false);
    }
    return out;
}

std::uint64_t OutlinePoints(const Figures& lines, const WidePen& pen) {
    const std::uint64_t perEnd = std::max<std::uint64_t>(RoundPoints(pen.width), 4);
    std::uint64_t n = 0;
    for (std::size_t f = 0; f < lines.figures.size(); ++f) {
        const std::uint64_t points = lines.figures[f].end - lines.Begin(f);
        // Four points for a body at each point, then a join at each point and two caps. Three
        // points with 8 to a circle give 12 + 40 = 52; an open figure of that size uses at most
        // 32.
        n += 4 * points + perEnd * (points + 2);
    }
    return n;
}

Figures StrokeOutline(const Figures& lines, const WidePen& pen) {
    Figures out;
    Outliner outliner{pen, out};
    for (std::size_t f = 0; f < lines.figures.size(); ++f) {
        const std::size_t begin = lines.Begin(f), end = lines.figures[f].end;
        // Given a copy, since Figure removes points from what it receives.
        outliner.Figure(std::vector<QPointF>(lines.points.begin() + std::ptrdiff_t(begin),
                                             lines.points.begin() + std::ptrdiff_t(end)),
                        lines.figures[f].closed);
    }
    return out;
}

}  // namespace metafile
