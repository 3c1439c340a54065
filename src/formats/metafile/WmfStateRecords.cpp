// Windows metafile records that change the device context: mapping,
// attributes, saved states and clipping ([MS-WMF] 2.3.5).
#include "formats/metafile/WmfRecords.h"

namespace metafile::wmf {
namespace {

// Records of one 16-bit field that set one attribute.
template <void (DeviceContext::*set)(int)>
void SetWord(Canvas& c, RecordReader& in) {
    (c.Dc().*set)(in.ReadU16());
}
// A colour takes two words, so the rows that use this ask for ParamWords(2).
template <void (DeviceContext::*set)(QColor)>
void SetColor(Canvas& c, RecordReader& in) {
    (c.Dc().*set)(ReadColorRef(in));
}
// Records of one point or extent, y first.
template <void (DeviceContext::*set)(QPointF)>
void SetPoint(Canvas& c, RecordReader& in) {
    (c.Dc().*set)(ReadYX(in));
}

// Calls its setter directly, since SetWord accepts only a member that takes an int and returns
// void.
void SetTextAlign(Canvas& c, RecordReader& in) { c.Dc().SetTextAlign(in.ReadU16()); }

// yDenom, yNum, xDenom, xNum.
template <void (DeviceContext::*scale)(double, double, double, double)>
void ScaleExt(Canvas& c, RecordReader& in) {
    // The initialisers run from left to right, which keeps the reads in record order; reads placed
    // in the argument list would have no fixed order. The call then turns the pairs round: words
    // 2, 1, 4, 3 scale x by 3/4 and y by 1/2.
    const double yDen = in.ReadI16(), yNum = in.ReadI16(), xDen = in.ReadI16(), xNum = in.ReadI16();
    (c.Dc().*scale)(xNum, xDen, yNum, yDen);
}

// The record has no fields, so its row asks for the header alone.
void SaveDC(Canvas& c, RecordReader&) { c.Dc().SaveDC(); }
// Read as signed because a negative number counts back from the current state: 0xFFFF becomes -1,
// the state saved last.
void RestoreDC(Canvas& c, RecordReader& in) { c.Dc().RestoreDC(in.ReadI16()); }

// The pair is a distance and not a position, and either part may be negative: words -5, 10 shift
// the clip by 10 in x and -5 in y.
void OffsetClipRgn(Canvas& c, RecordReader& in) { c.OffsetClip(ReadYX(in)); }
// Clip changes go to the Canvas itself, unlike the attributes above, which go to its
// DeviceContext. Words 40, 30, 20, 10 give the box from (10, 20) to (30, 40).
void ExcludeClipRect(Canvas& c, RecordReader& in) { c.ExcludeClipRect(ReadBottomRightTopLeft(in)); }
void IntersectClipRect(Canvas& c, RecordReader& in) { c.IntersectClipRect(ReadBottomRightTopLeft(in)); }
// An object that is not a region clears the clip.
void SelectClipRegion(Canvas& c, RecordReader& in) { c.SelectClipRegion(c.Objects().Get<Region>(in.ReadU16())); }

using DC = DeviceContext;

// Each minimum covers the header and all the fields its handler reads, so ScaleExt with four words
// asks for 14 bytes. A handler changed to read more fields needs its minimum raised too, or a
// short record would supply zeros for them.
const RecordRow kRows[] = {
    {wmr::kSetMapMode, ParamWords(1), SetWord<&DC::SetMapMode>},
    {wmr::kSetWindowOrg, ParamWords(2), SetPoint<&DC::SetWindowOrg>},
    {wmr::kSetWindowExt, ParamWords(2), SetPoint<&DC::SetWindowExt>},
    {wmr::kSetViewportOrg, ParamWords(2), SetPoint<&DC::SetViewportOrg>},
    {wmr::kSetViewportExt, ParamWords(2), SetPoint<&DC::SetViewportExt>},
    {wmr::kOffsetWindowOrg, ParamWords(2), SetPoint<&DC::OffsetWindowOrg>},
    {wmr::kOffsetViewportOrg, ParamWords(2), SetPoint<&DC::OffsetViewportOrg>},
    {wmr::kScaleWindowExt, ParamWords(4), ScaleExt<&DC::ScaleWindowExt>},
    {wmr::kScaleViewportExt, ParamWords(4), ScaleExt<&DC::ScaleViewportExt>},
    {wmr::kSetBkMode, ParamWords(1), SetWord<&DC::SetBkMode>},
    {wmr::kSetRop2, ParamWords(1), SetWord<&DC::SetRop2>},
    {wmr::kSetPolyFillMode, ParamWords(1), SetWord<&DC::SetPolyFillMode>},
    {wmr::kSetStretchBltMode, ParamWords(1), SetWord<&DC::SetStretchMode>},
    {wmr::kSetTextAlign, ParamWords(1), SetTextAlign},
    {wmr::kSetBkColor, ParamWords(2), SetColor<&DC::SetBkColor>},
    {wmr::kSetTextColor, ParamWords(2), SetColor<&DC::SetTextColor>},
    {wmr::kSaveDC, ParamWords(0), SaveDC},
    {wmr::kRestoreDC, ParamWords(1), RestoreDC},
    {wmr::kOffsetClipRgn, ParamWords(2), OffsetClipRgn},
    {wmr::kExcludeClipRect, ParamWords(4), ExcludeClipRect},
    {wmr::kIntersectClipRect, ParamWords(4), IntersectClipRect},
    {wmr::kSelectClipRegion, ParamWords(1), SelectClipRegion},
};

}  // namespace

// The span points into the array above, which lives as long as the program, so the record table
// may keep referring to it.
std::span<const RecordRow> StateRecords() { return kRows; }

}  // namespace metafile::wmf
