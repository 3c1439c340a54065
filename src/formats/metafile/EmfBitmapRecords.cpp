// Enhanced metafile records that copy bitmaps and fill with the brush
// ([MS-EMF] 2.3.1).
#include <optional>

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

// The fields AlphaBlend and TransparentBlt share with StretchBlt, whose
// raster operation they put to another use: bounds, the destination, the
// blend function or the transparent colour, the source's origin, transform,
// background colour and bitmap, and the source's size.
struct StretchedSource {
    QRectF dest;
    std::uint32_t operation = 0;
    QRectF source;
    BitmapSource bitmap;
    bool present = false;  // the record has a bitmap
};

StretchedSource ReadStretchedSource(RecordReader& in, bool keepAlpha) {
    StretchedSource s;
    in.Skip(16);  // bounds
    const std::int32_t xDest = in.ReadI32(), yDest = in.ReadI32(), cxDest = in.ReadI32(), cyDest = in.ReadI32();
    s.dest = QRectF(xDest, yDest, cxDest, cyDest);
    s.operation = in.ReadU32();
    const std::int32_t xSrc = in.ReadI32(), ySrc = in.ReadI32();
    in.Skip(24);  // xformSrc
    in.Skip(4);   // bkColorSrc
    const std::uint32_t usage = in.ReadU32();
    const DibLocation dib = ReadDibLocation(in);
    const std::int32_t cxSrc = in.ReadI32(), cySrc = in.ReadI32();
    s.source = QRectF(xSrc, ySrc, cxSrc, cySrc);
    s.present = dib.cbBmi != 0;
    s.bitmap = BitmapAt(in, dib, usage, keepAlpha);
    return s;
}

// AlphaBlend: the operation field is a BLENDFUNCTION (BlendOp, BlendFlags,
// SourceConstantAlpha, AlphaFormat); AC_SRC_OVER is the only operation.
void AlphaBlend(Canvas& c, RecordReader& in) {
    const StretchedSource s = ReadStretchedSource(in, true);
    constexpr std::uint32_t kSourceOver = 0, kSourceAlpha = 1;
    if (!s.present || (s.operation & 0xFF) != kSourceOver) return;
    LayerBlit blit;
    blit.source = s.source;
    blit.dest = Parallelogram::Of(s.dest);
    blit.blend = BlendFunction{std::uint8_t(s.operation >> 16), (s.operation >> 24 & kSourceAlpha) != 0};
    c.SampledBlit(blit, &s.bitmap, nullptr);
}

// TransparentBlt: the operation field is the colour (COLORREF) left out.
void TransparentBlt(Canvas& c, RecordReader& in) {
    const StretchedSource s = ReadStretchedSource(in, false);
    if (!s.present) return;
    LayerBlit blit;
    blit.source = s.source;
    blit.dest = Parallelogram::Of(s.dest);
    const std::uint32_t bgr = s.operation;
    blit.transparent = (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
    c.SampledBlit(blit, &s.bitmap, nullptr);
}

// The mask of MaskBlt and PlgBlt: where its top-left pixel is, its colour
// usage and where it lies. No mask when the record has none.
std::optional<BitmapSource> ReadMask(RecordReader& in, QPointF& at) {
    const std::int32_t xMask = in.ReadI32(), yMask = in.ReadI32();
    at = QPointF(xMask, yMask);
    const std::uint32_t usage = in.ReadU32();
    const DibLocation dib = ReadDibLocation(in);
    if (dib.cbBmi == 0) return std::nullopt;
    return BitmapAt(in, dib, usage);
}

// MaskBlt: bounds, the destination, a quaternary raster operation (the
// background operation's table in its high byte), the source's origin,
// transform, background colour and bitmap, then the mask. Without a mask
// it is a BitBlt with the foreground operation.
void MaskBlt(Canvas& c, RecordReader& in) {
    in.Skip(16);  // bounds
    const std::int32_t xDest = in.ReadI32(), yDest = in.ReadI32(), cxDest = in.ReadI32(), cyDest = in.ReadI32();
    const std::uint32_t rop4 = in.ReadU32();
    const std::int32_t xSrc = in.ReadI32(), ySrc = in.ReadI32();
    in.Skip(24);  // xformSrc
    in.Skip(4);   // bkColorSrc
    const std::uint32_t usage = in.ReadU32();
    const DibLocation dib = ReadDibLocation(in);
    LayerBlit blit;
    const std::optional<BitmapSource> mask = ReadMask(in, blit.maskAt);
    const QRectF dest(xDest, yDest, cxDest, cyDest);
    blit.source = QRectF(xSrc, ySrc, cxDest, cyDest);
    blit.dest = Parallelogram::Of(dest);
    blit.rop = rop4 & 0x00FFFFFFu;
    blit.backgroundRop = (rop4 >> 8) & 0x00FF0000u;
    const BitmapSource source = BitmapAt(in, dib, usage);
    c.SampledBlit(blit, dib.cbBmi != 0 ? &source : nullptr, mask ? &*mask : nullptr);
}

// PlgBlt: bounds, the three destination points (where the source's
// top-left, top-right and bottom-left corners go), the source rectangle,
// transform, background colour and bitmap, then the mask. It copies the
// source where the mask is set and leaves the picture where it is clear.
void PlgBlt(Canvas& c, RecordReader& in) {
    in.Skip(16);  // bounds
    LayerBlit blit;
    blit.dest.topLeft = ReadPointL(in);
    blit.dest.topRight = ReadPointL(in);
    blit.dest.bottomLeft = ReadPointL(in);
    const std::int32_t xSrc = in.ReadI32(), ySrc = in.ReadI32(), cxSrc = in.ReadI32(), cySrc = in.ReadI32();
    blit.source = QRectF(xSrc, ySrc, cxSrc, cySrc);
    in.Skip(24);  // xformSrc
    in.Skip(4);   // bkColorSrc
    const std::uint32_t usage = in.ReadU32();
    const DibLocation dib = ReadDibLocation(in);
    const std::optional<BitmapSource> mask = ReadMask(in, blit.maskAt);
    if (dib.cbBmi == 0) return;
    const BitmapSource source = BitmapAt(in, dib, usage);
    c.SampledBlit(blit, &source, mask ? &*mask : nullptr);
}

const RecordRow kRows[] = {
    {emr::kAlphaBlend, 108, AlphaBlend},
    {emr::kTransparentBlt, 108, TransparentBlt},
    {emr::kMaskBlt, 128, MaskBlt},
    {emr::kPlgBlt, 140, PlgBlt},
    {emr::kBitBlt, 100, Blt<false>},
    {emr::kStretchBlt, 108, Blt<true>},
    {emr::kSetDIBitsToDevice, 76, DibBits<false>},
    {emr::kStretchDIBits, 80, DibBits<true>},
};

}  // namespace

std::span<const RecordRow> BitmapRecords() { return kRows; }

}  // namespace metafile::emf
