// Enhanced metafile records that change the device context: mapping,
// attributes, saved states and clipping ([MS-EMF] 2.3.11, 2.3.12, 2.3.2).
#include "formats/metafile/EmfRecords.h"

namespace metafile::emf {
namespace {

// Records of one 32-bit field that set one attribute.
template <void (DeviceContext::*set)(int)>
void SetInt(Canvas& c, RecordReader& in) {
    (c.Dc().*set)(in.ReadI32());
}
// The setter is a template argument, so each instance is a plain function that fits a table row.
template <void (DeviceContext::*set)(QColor)>
void SetColor(Canvas& c, RecordReader& in) {
    (c.Dc().*set)(ReadColorRef(in));
}
// Records of one POINTL or SIZEL.
template <void (DeviceContext::*set)(QPointF)>
void SetPoint(Canvas& c, RecordReader& in) {
    (c.Dc().*set)(ReadPointL(in));
}

// This field and the miter limit are read unsigned, so they do not go through SetInt.
void SetTextAlign(Canvas& c, RecordReader& in) { c.Dc().SetTextAlign(in.ReadU32()); }
void SetMiterLimit(Canvas& c, RecordReader& in) { c.Dc().SetMiterLimit(in.ReadU32()); }

template <void (DeviceContext::*scale)(double, double, double, double)>
void ScaleExt(Canvas& c, RecordReader& in) {
    // Declarators are evaluated left to right, so the four reads follow the record's order; as
    // arguments of the call below, their order would be open.
    const double xNum = in.ReadI32(), xDen = in.ReadI32(), yNum = in.ReadI32(), yDen = in.ReadI32();
    (c.Dc().*scale)(xNum, xDen, yNum, yDen);
}

void SetWorldTransform(Canvas& c, RecordReader& in) { c.Dc().SetWorldTransform(ReadXForm(in)); }

// The matrix takes the first 24 bytes and the mode follows, so both are read into locals before
// the call.
void ModifyWorldTransform(Canvas& c, RecordReader& in) {
    const QTransform xform = ReadXForm(in);
    const std::uint32_t mode = in.ReadU32();
    c.Dc().ModifyWorldTransform(xform, mode);
}

void SaveDC(Canvas& c, RecordReader&) { c.Dc().SaveDC(); }
// The number is signed: in GDI a negative one counts back from the latest saved state, -1 being
// that state.
void RestoreDC(Canvas& c, RecordReader& in) { c.Dc().RestoreDC(in.ReadI32()); }

// Clipping goes to the Canvas itself, not to its DeviceContext as the attributes do.
void OffsetClipRgn(Canvas& c, RecordReader& in) { c.OffsetClip(ReadPointL(in)); }
void ExcludeClipRect(Canvas& c, RecordReader& in) { c.ExcludeClipRect(ReadRectL(in)); }
void IntersectClipRect(Canvas& c, RecordReader& in) { c.IntersectClipRect(ReadRectL(in)); }

void ExtSelectClipRgn(Canvas& c, RecordReader& in) {
    const std::uint32_t cbRgnData = in.ReadU32();
    const std::int32_t mode = in.ReadI32();
    // Two rectangles need 32 + 2 * 16 = 64 bytes. With fewer than 32, as when cbRgnData is 0, the
    // list comes back empty and is still passed on with the mode.
    const std::vector<QRectF> rects = ReadRegionData(in.ReadSpan(cbRgnData));
    c.SelectClipRects(rects, mode);
}

using DC = DeviceContext;

// Each size is the 8-byte header plus the handler's fixed fields: 8 + 24 + 4 = 36 for
// ModifyWorldTransform. The 16 of ExtSelectClipRgn leaves out the region data, whose length
// varies.
const RecordRow kRows[] = {
    {emr::kSetMapMode, 12, SetInt<&DC::SetMapMode>},
    {emr::kSetWindowExtEx, 16, SetPoint<&DC::SetWindowExt>},
    {emr::kSetWindowOrgEx, 16, SetPoint<&DC::SetWindowOrg>},
    {emr::kSetViewportExtEx, 16, SetPoint<&DC::SetViewportExt>},
    {emr::kSetViewportOrgEx, 16, SetPoint<&DC::SetViewportOrg>},
    {emr::kScaleWindowExtEx, 24, ScaleExt<&DC::ScaleWindowExt>},
    {emr::kScaleViewportExtEx, 24, ScaleExt<&DC::ScaleViewportExt>},
    {emr::kSetWorldTransform, 32, SetWorldTransform},
    {emr::kModifyWorldTransform, 36, ModifyWorldTransform},
    {emr::kSetBkMode, 12, SetInt<&DC::SetBkMode>},
    {emr::kSetPolyFillMode, 12, SetInt<&DC::SetPolyFillMode>},
    {emr::kSetRop2, 12, SetInt<&DC::SetRop2>},
    {emr::kSetStretchBltMode, 12, SetInt<&DC::SetStretchMode>},
    {emr::kSetArcDirection, 12, SetInt<&DC::SetArcDirection>},
    {emr::kSetMiterLimit, 12, SetMiterLimit},
    {emr::kSetTextAlign, 12, SetTextAlign},
    {emr::kSetTextColor, 12, SetColor<&DC::SetTextColor>},
    {emr::kSetBkColor, 12, SetColor<&DC::SetBkColor>},
    {emr::kSaveDC, 8, SaveDC},
    {emr::kRestoreDC, 12, RestoreDC},
    {emr::kOffsetClipRgn, 16, OffsetClipRgn},
    {emr::kExcludeClipRect, 24, ExcludeClipRect},
    {emr::kIntersectClipRect, 24, IntersectClipRect},
    {emr::kExtSelectClipRgn, 16, ExtSelectClipRgn},
};

}  // namespace

std::span<const RecordRow> StateRecords() { return kRows; }

}  // namespace metafile::emf
