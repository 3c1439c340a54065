#include "formats/metafile/MetafileCurves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace metafile {
namespace {

using Cubic = std::array<QPointF, 4>;

// Pieces of a curve needing no more segments than this are not split.
constexpr std::uint32_t kLeafSegments = 16;
constexpr int kMaxDepth = 30;
constexpr double kMaxSweep = 20 * std::numbers::pi;
constexpr double kPiecesPerTurn = 8;

// Wang's bound: n uniform steps in the curve's parameter keep every point
// within `kFlatness` of the chords when n^2 >= 3/4 * M / kFlatness, M the
// largest second difference of the control points.
double SegmentsNeeded(const Cubic& c) {
    const QPointF a = c[0] - 2 * c[1] + c[2], b = c[1] - 2 * c[2] + c[3];
    const double m = std::sqrt(std::max(QPointF::dotProduct(a, a), QPointF::dotProduct(b, b)));
    const double n = std::ceil(std::sqrt(0.75 * m / kFlatness));
    return std::isfinite(n) ? std::max(n, 1.0) : 1e18;
}

QPointF At(const Cubic& c, double t) {
    const double s = 1 - t;
    return s * s * s * c[0] + 3 * s * s * t * c[1] + 3 * s * t * t * c[2] + t * t * t * c[3];
}

void Uniform(const Cubic& c, std::uint32_t n, std::vector<QPointF>& out) {
    for (std::uint32_t k = 1; k < n; ++k) out.push_back(At(c, double(k) / n));
    out.push_back(c[3]);
}

bool BeyondOneSide(const Cubic& c, const QRectF& v) {
    auto all = [&c](auto&& test) { return std::all_of(c.begin(), c.end(), test); };
    return all([&](QPointF p) { return p.x() < v.left(); }) || all([&](QPointF p) { return p.x() > v.right(); }) ||
           all([&](QPointF p) { return p.y() < v.top(); }) || all([&](QPointF p) { return p.y() > v.bottom(); });
}

// de Casteljau at t = 1/2.
std::pair<Cubic, Cubic> Halves(const Cubic& c) {
    const QPointF ab = (c[0] + c[1]) / 2, bc = (c[1] + c[2]) / 2, cd = (c[2] + c[3]) / 2;
    const QPointF abc = (ab + bc) / 2, bcd = (bc + cd) / 2, mid = (abc + bcd) / 2;
    return {Cubic{c[0], ab, abc, mid}, Cubic{mid, bcd, cd, c[3]}};
}

}  // namespace

std::uint32_t CubicSegments(QPointF p0, QPointF p1, QPointF p2, QPointF p3) {
    return std::uint32_t(std::min(SegmentsNeeded(Cubic{p0, p1, p2, p3}), double(kMaxCurveSegments)));
}

void FlattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, const QRectF& visible, std::vector<QPointF>& out) {
    const Cubic whole{p0, p1, p2, p3};
    const double needed = SegmentsNeeded(whole);
    if (needed <= kMaxCurveSegments) return Uniform(whole, std::uint32_t(needed), out);
    // Split in halves, depth first, so that the points come in order. Each
    // piece still waiting is owed one segment of what is left, so the
    // total stays within kMaxCurveSegments.
    struct Piece {
        Cubic c;
        int depth;
    };
    std::vector<Piece> pending{{whole, 0}};
    std::uint32_t left = kMaxCurveSegments;
    while (!pending.empty()) {
        const Piece piece = pending.back();
        pending.pop_back();
        const std::uint32_t free = left - std::uint32_t(pending.size());
        if (BeyondOneSide(piece.c, visible)) {
            out.push_back(piece.c[3]);
            --left;
            continue;
        }
        const double n = SegmentsNeeded(piece.c);
        if (n <= kLeafSegments || piece.depth >= kMaxDepth || free < 2) {
            const std::uint32_t take = std::uint32_t(std::clamp(n, 1.0, double(free)));
            Uniform(piece.c, take, out);
            left -= take;
            continue;
        }
        const auto [first, second] = Halves(piece.c);
        pending.push_back(Piece{second, piece.depth + 1});
        pending.push_back(Piece{first, piece.depth + 1});
    }
}

QPointF EllipsePoint(const QRectF& box, double angle) {
    const QPointF c = box.center();
    return QPointF(c.x() + box.width() / 2 * std::cos(angle), c.y() + box.height() / 2 * std::sin(angle));
}

double EllipseAngle(const QRectF& box, QPointF p) {
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    if (rx == 0 || ry == 0) return 0;
    return std::atan2((p.y() - c.y()) / ry, (p.x() - c.x()) / rx);
}

std::vector<QPointF> ArcCurves(const QRectF& box, double start, double sweep) {
    if (!std::isfinite(start) || !std::isfinite(sweep)) return {};
    sweep = std::clamp(sweep, -kMaxSweep, kMaxSweep);
    start = std::fmod(start, 2 * std::numbers::pi);
    const int pieces = std::max(1, int(std::ceil(std::abs(sweep) * kPiecesPerTurn / (2 * std::numbers::pi) - 1e-9)));
    const double step = sweep / pieces;
    // The tangent length of a circular arc of `step` radians drawn as a
    // Bézier curve, as a fraction of the radius.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    const double rx = box.width() / 2, ry = box.height() / 2;
    std::vector<QPointF> out{EllipsePoint(box, start)};
    for (int i = 0; i < pieces; ++i) {
        const double a0 = start + i * step, a1 = a0 + step;
        const QPointF from = EllipsePoint(box, a0), to = EllipsePoint(box, a1);
        out.push_back(from + QPointF(-k * rx * std::sin(a0), k * ry * std::cos(a0)));
        out.push_back(to - QPointF(-k * rx * std::sin(a1), k * ry * std::cos(a1)));
        out.push_back(to);
    }
    return out;
}

}  // namespace metafile
