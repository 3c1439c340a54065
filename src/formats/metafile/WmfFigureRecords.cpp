// Windows metafile records that draw figures and regions ([MS-WMF] 2.3.3).
#include "formats/metafile/WmfRecords.h"

namespace metafile::wmf {
namespace {

// The words come y first, so 20, 10 moves to the point (10, 20).
void MoveTo(Canvas& c, RecordReader& in) { c.MoveTo(ReadYX(in)); }
void LineTo(Canvas& c, RecordReader& in) { c.LineTo(ReadYX(in)); }

// A count, then the points.
template <void (Canvas::*draw)(std::span<const QPointF>)>
void Poly(Canvas& c, RecordReader& in) {
    const std::int16_t count = in.ReadI16();
    // ReadPoints reserves and reads whatever count it is given, so the count is proved here first:
    // 3 points need 12 bytes ahead. A negative count draws nothing, while 0 passes and hands over
    // an empty span.
    if (count < 0 || !in.HasAhead(std::uint64_t(count), 4)) return;
    (c.*draw)(ReadPoints(in, std::uint64_t(count)));
}

// The number of polygons, each one's count, then the points.
void PolyPolygon(Canvas& c, RecordReader& in) {
    const std::uint16_t polygons = in.ReadU16();
    // Past the end the reader gives 0, so without this check a cut-off list would pass for
    // polygons with no points.
    if (!in.HasAhead(polygons, 2)) return;
    std::vector<std::uint32_t> counts(polygons);
    std::uint64_t total = 0;
    // Each count is stored in its slot and then added to the total: counts 3 and 4 give 7 points,
    // which need 28 bytes.
    for (std::uint32_t& n : counts) total += n = in.ReadU16();
    if (!in.HasAhead(total, 4)) return;
    // The points of all polygons lie in one run, and the counts tell where each ends: with 3 and
    // 4, points 0 to 2 and then 3 to 6.
    c.PolyPolygon(ReadPoints(in, total), counts);
}

void Rectangle(Canvas& c, RecordReader& in) { c.Rectangle(ReadBottomRightTopLeft(in)); }
void Ellipse(Canvas& c, RecordReader& in) { c.Ellipse(ReadBottomRightTopLeft(in)); }

// The corner's height and width, then the box.
void RoundRect(Canvas& c, RecordReader& in) {
    // Read in a statement of its own, because the corner comes before the box in the record and
    // C++ does not fix the order in which call arguments are evaluated.
    const double height = in.ReadI16(), width = in.ReadI16();
    c.RoundRect(ReadBottomRightTopLeft(in), QSizeF(width, height));
}

// The arc's end and start points, then the box.
template <ArcKind kind>
void Arc(Canvas& c, RecordReader& in) {
    // The record has the end before the start, but Canvas::Arc takes the start first; swapping the
    // two names would draw the other part of the outline.
    const QPointF end = ReadYX(in), start = ReadYX(in);
    c.Arc(ReadBottomRightTopLeft(in), start, end, kind);
}

void SetPixel(Canvas& c, RecordReader& in) {
    // The colour must be taken before the point, so it cannot be read inside the call below.
    const QColor colour = ReadColorRef(in);
    c.SetPixel(ReadYX(in), colour);
}

// Region fills name the region, then (FillRegion, FrameRegion) the brush,
// then (FrameRegion) the frame's height and width.
void PaintRegion(Canvas& c, RecordReader& in) {
    // A null region draws nothing. The record names no brush, so null is passed in its place.
    if (const Region* region = c.Objects().Get<Region>(in.ReadU16())) c.FillRegion(*region, nullptr);
}

void InvertRegion(Canvas& c, RecordReader& in) {
    if (const Region* region = c.Objects().Get<Region>(in.ReadU16())) c.InvertRegion(*region);
}

void FillRegion(Canvas& c, RecordReader& in) {
    const Region* region = c.Objects().Get<Region>(in.ReadU16());
    const Brush* brush = c.Objects().Get<Brush>(in.ReadU16());
    // A null brush must not get through, as that is how PaintRegion calls the same method.
    if (region && brush) c.FillRegion(*region, brush);
}

void FrameRegion(Canvas& c, RecordReader& in) {
    const Region* region = c.Objects().Get<Region>(in.ReadU16());
    const Brush* brush = c.Objects().Get<Brush>(in.ReadU16());
    // Height comes first in the record, while QSizeF takes the width first.
    const double height = in.ReadI16(), width = in.ReadI16();
    if (region && brush) c.FrameRegion(*region, *brush, QSizeF(width, height));
}

// The sizes are minimums that include the header, so ParamWords(1) is 8 bytes. For the polygon
// records they cover only the leading count, and the handlers check the rest themselves.
const RecordRow kRows[] = {
    {wmr::kMoveTo, ParamWords(2), MoveTo},
    {wmr::kLineTo, ParamWords(2), LineTo},
    {wmr::kPolygon, ParamWords(1), Poly<&Canvas::Polygon>},
    {wmr::kPolyline, ParamWords(1), Poly<&Canvas::Polyline>},
    {wmr::kPolyPolygon, ParamWords(1), PolyPolygon},
    {wmr::kRectangle, ParamWords(4), Rectangle},
    {wmr::kEllipse, ParamWords(4), Ellipse},
    {wmr::kRoundRect, ParamWords(6), RoundRect},
    {wmr::kArc, ParamWords(8), Arc<ArcKind::Arc>},
    {wmr::kPie, ParamWords(8), Arc<ArcKind::Pie>},
    {wmr::kChord, ParamWords(8), Arc<ArcKind::Chord>},
    {wmr::kSetPixel, ParamWords(4), SetPixel},
    {wmr::kPaintRegion, ParamWords(1), PaintRegion},
    {wmr::kInvertRegion, ParamWords(1), InvertRegion},
    {wmr::kFillRegion, ParamWords(2), FillRegion},
    {wmr::kFrameRegion, ParamWords(4), FrameRegion},
};

}  // namespace

std::span<const RecordRow> FigureRecords() { return kRows; }

}  // namespace metafile::wmf
