// Enhanced metafile records that copy bitmaps and fill with the brush
// ([MS-EMF] 2.3.1).
#include <optional>

#include "formats/metafile/EmfRecords.h"

namespace metafile::emf {
namespace {

// The fields the blits from a device context share: bounds, the
// destination, the raster operation (or what a record puts in its place),
// the source's origin, transform, background colour and bitmap. The source
// is the bitmap of a device context, whose rows run top down.
struct BlitFields {
    QRectF dest;
    std::uint32_t operation = 0;
    QPointF sourceAt;
    std::uint32_t usage = 0;
    DibLocation dib;
};

BlitFields ReadBlitFields(RecordReader& in) {
    BlitFields f;
    in.Skip(16);  // bounds
    const std::int32_t xDest = in.ReadI32(), yDest = in.ReadI32(), cxDest = in.ReadI32(), cyDest = in.ReadI32();
    f.dest = QRectF(xDest, yDest, cxDest, cyDest);
    f.operation = in.ReadU32();
    f.sourceAt = ReadPointL(in);
    in.Skip(24);  // xformSrc
    in.Skip(4);   // bkColorSrc
    f.usage = in.ReadU32();
    f.dib = ReadDibLocation(in);
    return f;
}

// BitBlt and StretchBlt: the shared fields, then (only StretchBlt) the
// source's size. A record without a bitmap fills with the brush.
template <bool stretch>
void Blt(Canvas& c, RecordReader& in) {
    const BlitFields f = ReadBlitFields(in);
    if (f.dib.cbBmi == 0) return c.PatBlt(f.dest, f.operation);
    const double cxSrc = stretch ? in.ReadI32() : f.dest.width(), cySrc = stretch ? in.ReadI32() : f.dest.height();
    c.Blit(BitmapAt(in, f.dib, f.usage), f.dest, QRectF(f.sourceAt, QSizeF(cxSrc, cySrc)), false, f.operation);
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

// AlphaBlend and TransparentBlt: the shared fields, whose raster operation
// they put to another use, then the source's size.
struct StretchedSource {
    QRectF dest;
    std::uint32_t operation = 0;
    QRectF source;
    BitmapSource bitmap;
    bool present = false;  // the record has a bitmap
};

StretchedSource ReadStretchedSource(RecordReader& in, bool keepAlpha) {
    const BlitFields f = ReadBlitFields(in);
    const std::int32_t cxSrc = in.ReadI32(), cySrc = in.ReadI32();
    return {f.dest, f.operation, QRectF(f.sourceAt, QSizeF(cxSrc, cySrc)), BitmapAt(in, f.dib, f.usage, keepAlpha),
            f.dib.cbBmi != 0};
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

// MaskBlt: the shared fields, with a quaternary raster operation (the
// background operation's table in its high byte), then the mask. Without a
// mask it is a BitBlt with the foreground operation.
void MaskBlt(Canvas& c, RecordReader& in) {
    const BlitFields f = ReadBlitFields(in);
    LayerBlit blit;
    const std::optional<BitmapSource> mask = ReadMask(in, blit.maskAt);
    blit.source = QRectF(f.sourceAt, f.dest.size());
    blit.dest = Parallelogram::Of(f.dest);
    blit.rop = f.operation & 0x00FFFFFFu;
    blit.backgroundRop = (f.operation >> 8) & 0x00FF0000u;
    const BitmapSource source = BitmapAt(in, f.dib, f.usage);
    c.SampledBlit(blit, f.dib.cbBmi != 0 ? &source : nullptr, mask ? &*mask : nullptr);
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
