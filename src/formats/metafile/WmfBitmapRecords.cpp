// Windows metafile records that copy bitmaps and fill with the brush
// ([MS-WMF] 2.3.1).
#include "formats/metafile/WmfRecords.h"

namespace metafile::wmf {
namespace {

// The DIB forms of the blits carry a device-independent bitmap, which is
// drawn; the older forms a device-dependent one, which has no colours of
// its own and is not. Either form may come without a bitmap, a word longer
// than the fields it would have with one, and then fills with the brush.
constexpr bool kDib = true, kDeviceBitmap = false;

// The raster operation, height, width, y and x of the destination.
void PatBlt(Canvas& c, RecordReader& in) {
    const std::uint32_t rop = in.ReadU32();
    const double height = in.ReadI16(), width = in.ReadI16(), y = in.ReadI16(), x = in.ReadI16();
    c.PatBlt(QRectF(x, y, width, height), rop);
}

// BitBlt and DibBitBlt: the raster operation, the source's y and x, then
// the destination's height, width, y and x, then the bitmap; without a
// bitmap a reserved word comes before the destination.
template <bool dib>
void BitBlt(Canvas& c, RecordReader& in) {
    const bool withoutBitmap = in.Size() == ParamWords(9);
    const std::uint32_t rop = in.ReadU32();
    const double ySrc = in.ReadI16(), xSrc = in.ReadI16();
    if (withoutBitmap) in.Skip(2);
    const double height = in.ReadI16(), width = in.ReadI16(), yDest = in.ReadI16(), xDest = in.ReadI16();
    const QRectF dest(xDest, yDest, width, height);
    if (withoutBitmap) return c.PatBlt(dest, rop);
    if (!dib) return;
    c.Blit(ReadPackedBitmap(in, kDibRgbColors), dest, QRectF(xSrc, ySrc, width, height), false, rop);
}

// StretchBlt and DibStretchBlt: as BitBlt, with the source's height and
// width before its y and x.
template <bool dib>
void StretchBlt(Canvas& c, RecordReader& in) {
    const bool withoutBitmap = in.Size() == ParamWords(11);
    const std::uint32_t rop = in.ReadU32();
    const double srcHeight = in.ReadI16(), srcWidth = in.ReadI16(), ySrc = in.ReadI16(), xSrc = in.ReadI16();
    if (withoutBitmap) in.Skip(2);
    const double height = in.ReadI16(), width = in.ReadI16(), yDest = in.ReadI16(), xDest = in.ReadI16();
    const QRectF dest(xDest, yDest, width, height);
    if (withoutBitmap) return c.PatBlt(dest, rop);
    if (!dib) return;
    c.Blit(ReadPackedBitmap(in, kDibRgbColors), dest, QRectF(xSrc, ySrc, srcWidth, srcHeight), false, rop);
}

// The raster operation, colour usage, the source rectangle and the
// destination (each height, width, y, x), then the bitmap.
void StretchDib(Canvas& c, RecordReader& in) {
    const std::uint32_t rop = in.ReadU32();
    const std::uint16_t usage = in.ReadU16();
    const double srcHeight = in.ReadI16(), srcWidth = in.ReadI16(), ySrc = in.ReadI16(), xSrc = in.ReadI16();
    const double height = in.ReadI16(), width = in.ReadI16(), yDest = in.ReadI16(), xDest = in.ReadI16();
    c.Blit(ReadPackedBitmap(in, usage), QRectF(xDest, yDest, width, height), QRectF(xSrc, ySrc, srcWidth, srcHeight),
           true, rop);
}

// Colour usage, the scan lines the bitmap holds (all of them are drawn),
// the source's y and x, the size, the destination's y and x, then the
// bitmap.
void SetDibToDev(Canvas& c, RecordReader& in) {
    const std::uint16_t usage = in.ReadU16();
    in.Skip(4);  // scan count, start scan
    const double ySrc = in.ReadI16(), xSrc = in.ReadI16(), height = in.ReadI16(), width = in.ReadI16();
    const double yDest = in.ReadI16(), xDest = in.ReadI16();
    c.Blit(ReadPackedBitmap(in, usage), QRectF(xDest, yDest, width, height), QRectF(xSrc, ySrc, width, height), true,
           rop3::kSrcCopy);
}

const RecordRow kRows[] = {
    {wmr::kPatBlt, ParamWords(6), PatBlt},
    {wmr::kBitBlt, ParamWords(8), BitBlt<kDeviceBitmap>},
    {wmr::kDibBitBlt, ParamWords(8), BitBlt<kDib>},
    {wmr::kStretchBlt, ParamWords(10), StretchBlt<kDeviceBitmap>},
    {wmr::kDibStretchBlt, ParamWords(10), StretchBlt<kDib>},
    {wmr::kStretchDib, ParamWords(11), StretchDib},
    {wmr::kSetDibToDev, ParamWords(9), SetDibToDev},
};

}  // namespace

std::span<const RecordRow> BitmapRecords() { return kRows; }

}  // namespace metafile::wmf
