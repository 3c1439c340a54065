// Enhanced metafile records that copy bitmaps and fill with the brush
// ([MS-EMF] 2.3.1).
#include "formats/metafile/EmfRecords.h"

namespace metafile::emf {
namespace {

// BitBlt and StretchBlt: bounds, the destination, the raster operation, the
// source's origin, transform, background colour and bitmap, then (only
// StretchBlt) the source's size. A record without a bitmap fills with the
// brush.
template <bool stretch>
void Blt(Canvas& c, RecordReader& in) {
    in.Skip(16);  // bounds
    const std::int32_t xDest = in.ReadI32(), yDest = in.ReadI32(), cxDest = in.ReadI32(), cyDest = in.ReadI32();
    const std::uint32_t rop = in.ReadU32();
    const std::int32_t xSrc = in.ReadI32(), ySrc = in.ReadI32();
    in.Skip(24);  // xformSrc
    in.Skip(4);   // bkColorSrc
    const std::uint32_t usageSrc = in.ReadU32();
    const DibLocation dib = ReadDibLocation(in);
    const QRectF dest(xDest, yDest, cxDest, cyDest);
    if (dib.cbBmi == 0) return c.PatBlt(dest, rop);
    const double cxSrc = stretch ? in.ReadI32() : dest.width(), cySrc = stretch ? in.ReadI32() : dest.height();
    // The source is the bitmap of a device context, whose rows run top down.
    c.Blit(BitmapAt(in, dib, usageSrc), dest, QRectF(xSrc, ySrc, cxSrc, cySrc), false, rop);
}

// SetDIBitsToDevice and StretchDIBits: bounds, the destination's origin,
// the source rectangle, the bitmap and its colour usage; StretchDIBits then
// gives the raster operation and the destination's size, SetDIBitsToDevice
// the scan lines it holds (all of them are drawn).
template <bool stretch>
void DibBits(Canvas& c, RecordReader& in) {
    in.Skip(16);  // bounds
    const std::int32_t xDest = in.ReadI32(), yDest = in.ReadI32();
    const std::int32_t xSrc = in.ReadI32(), ySrc = in.ReadI32(), cxSrc = in.ReadI32(), cySrc = in.ReadI32();
    const DibLocation dib = ReadDibLocation(in);
    const std::uint32_t usage = in.ReadU32();
    const std::uint32_t rop = stretch ? in.ReadU32() : rop3::kSrcCopy;
    const std::int32_t cxDest = stretch ? in.ReadI32() : cxSrc, cyDest = stretch ? in.ReadI32() : cySrc;
    c.Blit(BitmapAt(in, dib, usage), QRectF(xDest, yDest, cxDest, cyDest), QRectF(xSrc, ySrc, cxSrc, cySrc), true, rop);
}

const RecordRow kRows[] = {
    {emr::kBitBlt, 100, Blt<false>},
    {emr::kStretchBlt, 108, Blt<true>},
    {emr::kSetDIBitsToDevice, 76, DibBits<false>},
    {emr::kStretchDIBits, 80, DibBits<true>},
};

}  // namespace

std::span<const RecordRow> BitmapRecords() { return kRows; }

}  // namespace metafile::emf
