// Paths of figures as GDI records them, and the curves in them flattened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "formats/metafile/MetafileCurves.h"
#include "formats/metafile/MetafilePath.h"
#include "support/MetafilePixelSet.h"

using metafile::FigurePath;
using metafile::Figures;
using metafile::FillRule;
using metafile_tests::PixelSet;

namespace {

constexpr QRectF kAnywhere(-1e9, -1e9, 2e9, 2e9);

void Square(FigurePath& path, double l, double t, double r, double b) {
    path.MoveTo({l, t});
    path.LineTo({r, t});
    path.LineTo({r, b});
    path.LineTo({l, b});
    path.CloseFigure();
}

double DistanceToPolyline(QPointF p, const std::vector<QPointF>& line) {
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const QPointF a = line[i], d = line[i + 1] - a;
        const double len2 = QPointF::dotProduct(d, d);
        const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0;
        const QPointF q = a + t * d - p;
        best = std::min(best, std::hypot(q.x(), q.y()));
    }
    return best;
}

QPointF Bezier(const QPointF (&c)[4], double t) {
    const double s = 1 - t;
    return s * s * s * c[0] + 3 * s * s * t * c[1] + 3 * s * t * t * c[2] + t * t * t * c[3];
}

TEST(MetafilePath, EachMoveToBeginsAFigureOfItsOwn) {
    // Two squares apart in one path: filled, nothing joins them (a path
    // joined into one figure draws a wedge between them).
    FigurePath path;
    Square(path, 2, 2, 8, 8);
    Square(path, 14, 12, 20, 18);
    const Figures figures = path.Flatten(kAnywhere);
    ASSERT_EQ(figures.figures.size(), 2u);
    const PixelSet filled = PixelSet::Scanned(figures, FillRule::Alternate, 24, 24);
    EXPECT_EQ(filled.Count(), 2u * 36);
    EXPECT_FALSE(filled.Has(10, 9));

    // The same without CloseFigure: the figures stay apart, open.
    FigurePath open;
    open.MoveTo({2, 2});
    open.LineTo({8, 2});
    open.MoveTo({2, 6});
    open.LineTo({8, 6});
    const Figures lines = open.Flatten(kAnywhere);
    ASSERT_EQ(lines.figures.size(), 2u);
    EXPECT_FALSE(lines.figures[0].closed || lines.figures[1].closed);
}

TEST(MetafilePath, CloseFigureClosesOnlyTheFigureBeingDrawn) {
    FigurePath path;
    path.MoveTo({0, 0});
    path.LineTo({10, 0});
    path.MoveTo({0, 5});
    path.LineTo({10, 5});
    path.LineTo({10, 9});
    path.CloseFigure();
    path.CloseFigure();  // twice: still that one figure
    // A line after CloseFigure begins a new figure where the last one ended.
    path.LineTo({20, 9});
    const Figures f = path.Flatten(kAnywhere);
    ASSERT_EQ(f.figures.size(), 3u);
    EXPECT_FALSE(f.figures[0].closed);
    EXPECT_TRUE(f.figures[1].closed);
    EXPECT_FALSE(f.figures[2].closed);
    EXPECT_EQ(f.points[f.Begin(2)], QPointF(10, 9));
    // A MoveTo with nothing after it makes no figure; the next one replaces it.
    FigurePath lone;
    lone.MoveTo({1, 1});
    EXPECT_TRUE(lone.Empty());
    lone.MoveTo({3, 3});
    lone.LineTo({5, 3});
    ASSERT_EQ(lone.Flatten(kAnywhere).figures.size(), 1u);
    EXPECT_EQ(lone.Flatten(kAnywhere).points.front(), QPointF(3, 3));
}

TEST(MetafilePath, TheFillRuleAppliesToAllFiguresTogether) {
    // A letter O as two figures: under the alternate rule its counter stays
    // open whichever way the inner figure turns.
    FigurePath o;
    Square(o, 2, 2, 22, 22);
    o.MoveTo({8, 8});
    o.LineTo({8, 16});
    o.LineTo({16, 16});
    o.LineTo({16, 8});
    o.CloseFigure();
    const PixelSet filled = PixelSet::Scanned(o.Flatten(kAnywhere), FillRule::Alternate, 24, 24);
    EXPECT_FALSE(filled.Has(12, 12));
    EXPECT_TRUE(filled.Has(4, 12));
    EXPECT_EQ(filled.Count(), 20u * 20 - 8 * 8);
}

TEST(MetafileCurves, AFlattenedCurveStaysWithinTheFlatnessAndItsCharge) {
    const QPointF curves[][4] = {
        {{0, 0}, {10, 40}, {40, 40}, {50, 0}},   // an arch
        {{0, 0}, {60, 60}, {-10, 60}, {50, 0}},  // a loop
        {{5, 5}, {5, 5}, {5, 5}, {5, 5}},        // a point
        {{0, 0}, {3000, 0}, {-3000, 900}, {10, 900}},
    };
    for (const auto& c : curves) {
        std::vector<QPointF> flat{c[0]};
        metafile::FlattenCubic(c[0], c[1], c[2], c[3], kAnywhere, flat);
        EXPECT_LE(flat.size() - 1, metafile::CubicSegments(c[0], c[1], c[2], c[3]));
        EXPECT_EQ(flat.back(), c[3]);
        for (int k = 0; k <= 1000; ++k)
            ASSERT_LE(DistanceToPolyline(Bezier(c, k / 1000.0), flat), metafile::kFlatness + 1e-6) << k;
    }
}

TEST(MetafileCurves, AHugeCurveIsCappedAndStaysTrueOnThePicture) {
    // Control points four million pixels out; the curve passes over a
    // 100 x 100 picture.
    const QPointF c[4] = {{50, 50}, {4e6, -4e6}, {-4e6, 4e6}, {60, 55}};
    const QRectF picture(0, 0, 100, 100);
    std::vector<QPointF> flat{c[0]};
    metafile::FlattenCubic(c[0], c[1], c[2], c[3], picture, flat);
    EXPECT_LE(flat.size() - 1, metafile::kMaxCurveSegments);
    for (int k = 0; k <= 200000; ++k) {
        const QPointF p = Bezier(c, k / 200000.0);
        if (!picture.contains(p)) continue;
        ASSERT_LE(DistanceToPolyline(p, flat), metafile::kFlatness + 1e-6) << k;
    }
}

TEST(MetafileCurves, ArcsFollowTheEllipse) {
    const QRectF box(10, 20, 300, 120);
    for (const double sweep : {std::numbers::pi / 3, -2 * std::numbers::pi, 7.0, -0.01}) {
        SCOPED_TRACE(sweep);
        const std::vector<QPointF> arc = metafile::ArcCurves(box, 0.5, sweep);
        ASSERT_EQ((arc.size() - 1) % 3, 0u);
        EXPECT_LT(std::hypot(arc.front().x() - metafile::EllipsePoint(box, 0.5).x(),
                             arc.front().y() - metafile::EllipsePoint(box, 0.5).y()),
                  1e-9);
        const QPointF end = metafile::EllipsePoint(box, 0.5 + sweep);
        EXPECT_LT(std::hypot(arc.back().x() - end.x(), arc.back().y() - end.y()), 1e-9);
        // Every point of every piece lies on the ellipse, within a
        // hundred-thousandth of its radius.
        for (std::size_t i = 0; i + 3 < arc.size(); i += 3) {
            const QPointF piece[4] = {arc[i], arc[i + 1], arc[i + 2], arc[i + 3]};
            for (int k = 0; k <= 20; ++k) {
                const QPointF p = Bezier(piece, k / 20.0) - box.center();
                const double r = std::hypot(p.x() / (box.width() / 2), p.y() / (box.height() / 2));
                ASSERT_NEAR(r, 1.0, 1e-5);
            }
        }
    }
    // GDI names an arc's end by a point on the ray from the centre.
    EXPECT_NEAR(metafile::EllipseAngle(box, QPointF(160, 500)), std::numbers::pi / 2, 1e-12);
}

TEST(MetafilePath, FlatPointsBoundsWhatFlattenMakes) {
    FigurePath path;
    path.MoveTo({0, 0});
    path.LineTo({40, 0});
    path.BezierTo({80, 90}, {-40, 90}, {20, 10});
    path.BezierTo({2e6, 0}, {0, 2e6}, {30, 30});
    path.CloseFigure();
    Square(path, 1, 1, 3, 3);
    const Figures f = path.Flatten(QRectF(0, 0, 100, 100));
    EXPECT_LE(f.points.size(), path.FlatPoints());
    EXPECT_GT(f.points.size(), 10u);
}

TEST(MetafileShapes, AnEllipseFillsThePointsInsideIt) {
    // Sampled at the pixels' points; only points within a few hundredths of
    // the boundary may go either way (the curves are flattened).
    const QRectF box(3, 2, 20, 13);
    const QPointF c = box.center();
    auto level = [&](int x, int y) {
        return std::pow((x - c.x()) / (box.width() / 2), 2) + std::pow((y - c.y()) / (box.height() / 2), 2);
    };
    for (int turn : {1, -1}) {
        FigurePath path;
        metafile::AddEllipse(path, box, turn, QTransform());
        const PixelSet filled = PixelSet::Scanned(path.Flatten(kAnywhere), FillRule::Winding, 30, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                if (std::abs(level(x, y) - 1) < 0.05) continue;
                ASSERT_EQ(filled.Has(x, y), level(x, y) < 1) << x << "," << y << " turn " << turn;
            }
    }
}

TEST(MetafileShapes, RoundedCornersAreCutFromTheRectangle) {
    for (int turn : {1, -1}) {
        SCOPED_TRACE(turn);
        FigurePath rounded, square;
        metafile::AddRoundRect(rounded, QRectF(2, 2, 24, 16), QSizeF(8, 6), turn, QTransform());
        metafile::AddRoundRect(square, QRectF(2, 2, 24, 16), QSizeF(0, 0), turn, QTransform());
        const PixelSet r = PixelSet::Scanned(rounded.Flatten(kAnywhere), FillRule::Winding, 30, 20);
        const PixelSet s = PixelSet::Scanned(square.Flatten(kAnywhere), FillRule::Winding, 30, 20);
        EXPECT_EQ(s, PixelSet::Where(30, 20, [](int x, int y) { return x >= 2 && x < 26 && y >= 2 && y < 18; }));
        for (QPoint corner : {QPoint(2, 2), QPoint(25, 2), QPoint(2, 17), QPoint(25, 17)})
            EXPECT_FALSE(r.Has(corner.x(), corner.y())) << corner.x() << "," << corner.y();
        for (QPoint in : {QPoint(14, 2), QPoint(2, 10), QPoint(14, 10), QPoint(25, 10)})
            EXPECT_TRUE(r.Has(in.x(), in.y())) << in.x() << "," << in.y();
    }
}

TEST(MetafileShapes, ArcsOpenChordsAndPies) {
    // The right half of a circle of radius 10 around (12, 12), from the top
    // down through the right.
    const QRectF box(2, 2, 20, 20);
    const double up = -std::numbers::pi / 2;
    auto filled = [&](metafile::ArcEnds ends) {
        FigurePath path;
        metafile::AddArc(path, box, up, std::numbers::pi, ends, false, QTransform());
        return PixelSet::Scanned(path.Flatten(kAnywhere), FillRule::Alternate, 24, 24);
    };
    const PixelSet pie = filled(metafile::ArcEnds::Pie), chord = filled(metafile::ArcEnds::Chord);
    EXPECT_TRUE(pie.Has(18, 12));
    EXPECT_FALSE(pie.Has(6, 12));
    EXPECT_EQ(pie, chord);  // a half circle: the chord runs through the centre
    FigurePath quarter;
    metafile::AddArc(quarter, box, 0, std::numbers::pi / 2, metafile::ArcEnds::Pie, false, QTransform());
    const PixelSet quarterPie = PixelSet::Scanned(quarter.Flatten(kAnywhere), FillRule::Alternate, 24, 24);
    EXPECT_TRUE(quarterPie.Has(14, 14));
    EXPECT_FALSE(quarterPie.Has(14, 10));
    FigurePath quarterChord;
    metafile::AddArc(quarterChord, box, 0, std::numbers::pi / 2, metafile::ArcEnds::Chord, false, QTransform());
    EXPECT_FALSE(PixelSet::Scanned(quarterChord.Flatten(kAnywhere), FillRule::Alternate, 24, 24).Has(14, 14));

    // An open arc after a line continues that line's figure; otherwise it
    // begins its own.
    FigurePath path;
    path.MoveTo({0, 0});
    path.LineTo({5, 0});
    metafile::AddArc(path, box, 0, 1, metafile::ArcEnds::Open, true, QTransform());
    metafile::AddArc(path, box, 2, 1, metafile::ArcEnds::Open, false, QTransform());
    const Figures f = path.Flatten(kAnywhere);
    ASSERT_EQ(f.figures.size(), 2u);
    EXPECT_FALSE(f.figures[0].closed);
    EXPECT_EQ(f.points[1], QPointF(5, 0));
    EXPECT_NEAR(f.points[2].x(), 22, 1e-9);
}

}  // namespace
