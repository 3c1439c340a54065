/*
 * Draws single pixels, lines and whole graphics on one bitmap through its PixelTarget. Lines are
 * clipped arithmetically first, so LineTo walks only the visible indices, yet the pen position and
 * dot phase advance as if the whole line were drawn. Lines and graphics are written raw, bypassing
 * the bounds checks of GetPixel and SetPixel, so clipping must come first and one
 * NotifyPixelsChanged must follow the writes.
 */
#include "picture/Canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

TCanvas::PixelRef::operator TColor() const { return canvas_.pixels_.GetPixel(x_, y_); }

TCanvas::PixelRef& TCanvas::PixelRef::operator=(TColor color) {
    // The checked SetPixel is used because x and y come straight from the caller; a write outside
    // is ignored.
    canvas_.pixels_.SetPixel(x_, y_, color);
    return *this;
}

void TCanvas::MoveTo(int x, int y) {
    penPos_ = TPoint{x, y};
    dotPhase_ = 0;
}

namespace {
__extension__ typedef __int128 i128;

// Offset along the minor axis after i steps along the major one: i * minor /
// major rounded to the nearest, halves away from the start. This is the
// classic integer (Bresenham) line, written in closed form so that a line
// can be clipped without walking the part outside the bitmap.
std::int64_t MinorOffset(std::int64_t i, std::int64_t minor, std::int64_t major) {
    // Coordinate differences can need 33 bits, so the doubled product can overflow 64 bits; hence
    // i128. major must not be zero. With minor 2 and major 4, steps 0 to 3 give offsets 0, 1, 1,
    // 2.
    return std::int64_t((i128(2) * i * minor + major) / (i128(2) * major));
}

// First i in [lo, hi] with MinorOffset(i) >= target (hi when none).
std::int64_t FirstReaching(std::int64_t lo, std::int64_t hi, std::int64_t target, std::int64_t minor,
                           std::int64_t major) {
    // Halving works because the offset never decreases as i grows.
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (MinorOffset(mid, minor, major) >= target)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}
}  // namespace

TPoint LineSpan::Point(std::int64_t i) const {
    const std::int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    const std::int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    // A tie counts as x-major, as in Clip; the two tests must agree or the clipped range would
    // belong to other pixels.
    if (adx >= ady) return TPoint{int(x0 + sx * i), int(y0 + sy * MinorOffset(i, ady, adx))};
    return TPoint{int(x0 + sx * MinorOffset(i, adx, ady)), int(y0 + sy * i)};
}

LineSpan LineSpan::Clip(TPoint from, TPoint to, int width, int height) {
    LineSpan s{from.X, from.Y, std::int64_t(to.X) - from.X, std::int64_t(to.Y) - from.Y, 0};
    const std::int64_t adx = std::llabs(s.dx), ady = std::llabs(s.dy);
    s.steps = std::max(adx, ady);
    // steps is already set here, so a line with no visible pixel still moves the dot phase on.
    if (s.steps == 0 || width <= 0 || height <= 0) return s;
    const bool xMajor = adx >= ady;
    const std::int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    const std::int64_t majorStart = xMajor ? s.x0 : s.y0, minorStart = xMajor ? s.y0 : s.x0;
    const std::int64_t majorSign = (xMajor ? s.dx : s.dy) < 0 ? -1 : 1;
    const std::int64_t minorSign = (xMajor ? s.dy : s.dx) < 0 ? -1 : 1;
    const std::int64_t majorSize = xMajor ? width : height, minorSize = xMajor ? height : width;

    // The major coordinate is linear in i.
    std::int64_t lo = 0, hi = s.steps;  // [lo, hi)
    // From x = -5 to 10 on a width of 8, lo is 5 and hi is 13, which gives x = 0 to 7. In the
    // other direction the bounds are mirrored.
    if (majorSign > 0) {
        lo = std::max(lo, -majorStart);
        hi = std::min(hi, majorSize - majorStart);
    } else {
        lo = std::max(lo, majorStart - (majorSize - 1));
        hi = std::min(hi, majorStart + 1);
    }
    if (lo >= hi) return s;
    // The minor offset grows with i: keep the i whose offset lands inside.
    const std::int64_t offLo = minorSign > 0 ? -minorStart : minorStart - (minorSize - 1);
    const std::int64_t offHi = minorSign > 0 ? minorSize - 1 - minorStart : minorStart;  // inclusive
    if (offLo > offHi) return s;
    const std::int64_t first = FirstReaching(lo, hi, offLo, minor, major);
    // The first index past the last inside offset is the exclusive end. If the line misses the
    // bitmap, both searches meet and the span stays empty.
    const std::int64_t last = FirstReaching(first, hi, offHi + 1, minor, major);
    if (first < last) {
        s.first = first;
        s.last = last;
    }
    return s;
}

void TCanvas::LineTo(int x, int y) {
    const TPoint from = penPos_, to{x, y};
    const LineSpan span = LineSpan::Clip(from, to, pixels_.Width(), pixels_.Height());
    const std::int64_t phase = dotPhase_;
    // Position and phase are updated before the early return, so the next LineTo continues
    // correctly after an invisible line.
    penPos_ = to;
    dotPhase_ = (dotPhase_ + span.steps) % kDotPeriod;
    if (span.first >= span.last) return;

    const std::uint32_t penRaw = pixels_.Encode(Pen.Color);
    // The gaps of a dotted line take the brush colour: the canvas draws with
    // an opaque background.
    const std::uint32_t gapRaw = pixels_.Encode(Brush.Color);
    TRect changed;
    for (std::int64_t i = span.first; i < span.last; ++i) {
        const TPoint p = span.Point(i);
        // i counts from the unclipped start, so clipping does not shift the pattern. A phase of 4
        // gives two gap pixels, then three dots.
        const bool dot = Pen.Style == psSolid || (phase + i) % kDotPeriod < kDotOn;
        pixels_.SetRawPixel(p.X, p.Y, dot ? penRaw : gapRaw);
        changed = changed.Union(TRect{p.X, p.Y, p.X + 1, p.Y + 1});
    }
    pixels_.NotifyPixelsChanged(changed);
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
    if (graphic.Empty()) return;
    // The far edges are added in 64 bits because x plus the width can overflow an int.
    const TRect target = TRect{x, y, int(std::min<std::int64_t>(std::int64_t(x) + graphic.Width(), pixels_.Width())),
                               int(std::min<std::int64_t>(std::int64_t(y) + graphic.Height(), pixels_.Height()))}
                             .Intersect(TRect{0, 0, pixels_.Width(), pixels_.Height()});
    if (target.IsEmpty()) return;
    // The part cut off at the left or top is skipped in the source too: x = -3 gives sx = 3.
    const int sx = target.Left - x, sy = target.Top - y;

    if (const auto* source = dynamic_cast<const PixelTarget*>(&graphic)) {
        // White is three 0xFF bytes at 24 bits, so the source's rows need not be touched.
        if (source->IsUnallocatedWhite() && pixels_.BitCount() == 24) {
            for (int row = target.Top; row < target.Bottom; ++row)
                std::memset(pixels_.ScanLine(row) + 3 * std::size_t(target.Left), 0xFF,
                            3 * std::size_t(target.Width()));
        } else if (source->BitCount() == 24 && pixels_.BitCount() == 24 && source != &pixels_) {
            // Equal depth allows copying whole rows. A bitmap drawn onto itself is excluded, since
            // memcpy must not be given overlapping ranges.
            for (int row = target.Top; row < target.Bottom; ++row)
                std::memcpy(pixels_.ScanLine(row) + 3 * std::size_t(target.Left),
                            source->ScanLine(sy + row - target.Top) + 3 * std::size_t(sx),
                            3 * std::size_t(target.Width()));
        } else {
            // Going through TColor converts between differing depths and colour tables.
            for (int row = target.Top; row < target.Bottom; ++row)
                for (int col = target.Left; col < target.Right; ++col)
                    pixels_.SetRawPixel(
                        col, row, pixels_.Encode(source->GetPixel(sx + col - target.Left, sy + row - target.Top)));
        }
        pixels_.NotifyPixelsChanged(target);
        return;
    }

    // Other kinds render themselves; transparent parts keep what is there.
    std::vector<std::uint32_t> line(std::size_t(target.Width()));
    // Rendering one row at a time keeps the buffer to a single line of the visible width.
    for (int row = target.Top; row < target.Bottom; ++row) {
        const int srcY = sy + row - target.Top;
        graphic.Paint(TRect{sx, srcY, sx + target.Width(), srcY + 1}, ArgbTarget{line.data(), target.Width()});
        for (int col = target.Left; col < target.Right; ++col) {
            const std::uint32_t argb = line[std::size_t(col - target.Left)];
            const std::uint32_t a = argb >> 24;
            if (a == 0) continue;
            std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
            if (a != 255) {
                const TColor under = pixels_.GetPixel(col, row);
                // The source components are added unscaled, so they count as already multiplied by
                // alpha. Red 128 at alpha 128 over 255 gives 128 + 127 = 255; adding 127 rounds to
                // the nearest.
                r += (RedOf(under) * (255 - a) + 127) / 255;
                g += (GreenOf(under) * (255 - a) + 127) / 255;
                b += (BlueOf(under) * (255 - a) + 127) / 255;
            }
            // Clamping stops a sum above 255 from wrapping round in the byte cast.
            pixels_.SetRawPixel(
                col, row,
                pixels_.Encode(RGBColor(std::uint8_t(std::min(r, 255u)), std::uint8_t(std::min(g, 255u)),
                                        std::uint8_t(std::min(b, 255u)))));
        }
    }
    pixels_.NotifyPixelsChanged(target);
}
