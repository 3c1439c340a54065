/*
 * Holds a picture as one buffer of rows and converts between colours and raw values of 1 to 32
 * bits per pixel. A newly sized bitmap is only marked as white; the first write, or a request for
 * a row, creates the buffer through AllocateWhitePixels. Colours go in from SetPixel through
 * Encode to SetRawPixel and come out from GetPixel through RawPixel to Decode. Loading and copying
 * build a complete bitmap aside and move it in with TakeOver, so a failure on the way leaves the
 * target as it was.
 */
#include "picture/Bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "io/Assert.h"
#include "picture/Exceptions.h"
#include "picture/PictureFormats.h"

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::SetWidth(int w) { SetSize(w, height_); }
void TBitmap::SetHeight(int h) { SetSize(width_, h); }

void TBitmap::SetSize(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == width_ && h == height_) return;
    // A bitmap without area takes the display format when it gets a size, whatever format it had
    // before; one that is white but unwritten keeps its own.
    const bool wasEmpty = width_ == 0 || height_ == 0;
    if (w == 0 || h == 0 || wasEmpty || unallocatedWhite_) {
        // Nothing to keep: a bitmap with pixels starts white, and stays
        // without memory until something is written.
        DibFormat format = wasEmpty ? DibFormat::Display() : format_;
        if (DibStride(w, format.bitCount) == 0 && w > 0) throw EOutOfResources(messages::OutOfMemoryForBitmap(w, h));
        pixels_ = LargeBuffer();
        width_ = w;
        height_ = h;
        format_ = std::move(format);
        format_.SetDefaultMasks();
        stride_ = DibStride(w, format_.bitCount);
        unallocatedWhite_ = w > 0 && h > 0;
        if (unallocatedWhite_ &&
            std::uint64_t(stride_) * std::uint64_t(h) > std::numeric_limits<std::size_t>::max() / 2)
            throw EOutOfResources(messages::OutOfMemoryForBitmap(w, h));
    } else {
        // The new rows are built aside because the old ones are still being read. Going from 4 x 4
        // to 6 x 3 keeps columns 0 to 3 of rows 0 to 2 and fills columns 4 and 5 with white, or
        // with the nearest entry a colour table has.
        TBitmap resized;
        resized.Allocate(w, h, format_);
        const TColor white = clWhite;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                resized.SetRawPixel(x, y, (x < width_ && y < height_) ? RawPixel(x, y) : Encode(white));
        pixels_ = std::move(resized.pixels_);
        width_ = w;
        height_ = h;
        stride_ = resized.stride_;
    }
    originalFile_ = FileBytes();
    Changed();
}

TCanvas* TBitmap::Canvas() {
    // Made on the first request and owned by the bitmap, so later calls return the same canvas.
    if (!canvas_) canvas_ = std::make_unique<TCanvas>(*this, *this);
    return canvas_.get();
}

// All checks and the allocation come before the first member is set, so a throw leaves the bitmap
// unchanged. No pixel values are written and Changed is not called; both are left to the caller,
// as in SetSize.
void TBitmap::Allocate(int w, int h, DibFormat format) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    format.SetDefaultMasks();
    const std::size_t stride = DibStride(w, format.bitCount);
    if (w > 0 && stride == 0) throw EOutOfResources(messages::OutOfMemoryForBitmap(w, h));
    const std::uint64_t total = std::uint64_t(stride) * std::uint64_t(h);
    // If the 64-bit product had wrapped, dividing it by h would not give the stride back.
    if (h > 0 && total / std::uint64_t(h) != stride) throw EOutOfResources(messages::OutOfMemoryForBitmap(w, h));
    LargeBuffer buffer;
    if (total > 0) {
        // Where size_t has 32 bits the total may not fit it; the empty buffer then fails the size
        // test below just as a refused allocation does.
        buffer = total <= std::numeric_limits<std::size_t>::max() ? LargeBuffer::TryAllocate(std::size_t(total))
                                                                  : LargeBuffer();
        if (buffer.size() != total) throw EOutOfResources(messages::OutOfMemoryForBitmap(w, h));
    }
    pixels_ = std::move(buffer);
    width_ = w;
    height_ = h;
    stride_ = stride;
    format_ = std::move(format);
    unallocatedWhite_ = false;
    originalFile_ = FileBytes();
    lastNearestColor_ = clInvalidColor;
}

void TBitmap::SetColorTable(std::vector<TColor> table) {
    format_.colorTable = std::move(table);
    // The cached index names an entry of the old table, so it has to be forgotten before the next
    // Encode.
    lastNearestColor_ = clInvalidColor;
}

void TBitmap::AllocateWhitePixels() {
    if (!unallocatedWhite_) return;
    LargeBuffer buffer = LargeBuffer::TryAllocate(stride_ * std::size_t(height_));
    if (buffer.size() != stride_ * std::size_t(height_)) throw EOutOfResources(messages::kNoMemoryForPicture);
    // All ones is white in the display format (24 bits per pixel).
    std::memset(buffer.data(), 0xFF, buffer.size());
    pixels_ = std::move(buffer);
    // Cleared last: if the allocation throws, the bitmap still counts as white and a later write
    // tries again.
    unallocatedWhite_ = false;
}

// The pointer is good until the buffer is replaced, as by a resize or TakeOver. Writes through it
// notify nobody, so the caller must follow them with NotifyPixelsChanged.
std::uint8_t* TBitmap::ScanLine(int y) {
    PICTOVAL_ASSERT(y >= 0 && y < height_);
    AllocateWhitePixels();
    return pixels_.data() + std::size_t(y) * stride_;
}

const std::uint8_t* TBitmap::ScanLine(int y) const {
    PICTOVAL_ASSERT(y >= 0 && y < height_);
    // A caller that only reads still needs real bytes behind the pointer, so this allocates too
    // and can throw when memory is short. The colours of the pixels stay the same.
    const_cast<TBitmap*>(this)->AllocateWhitePixels();
    return pixels_.data() + std::size_t(y) * stride_;
}

std::uint32_t TBitmap::RawPixel(int x, int y) const {
    PICTOVAL_ASSERT(x >= 0 && y >= 0 && x < width_ && y < height_);
    // Single reads do not create the buffer; only pixels_ being absent makes this test necessary.
    if (unallocatedWhite_) return Encode(clWhite);
    const std::uint8_t* row = pixels_.data() + std::size_t(y) * stride_;
    switch (format_.bitCount) {
        // The leftmost pixel has the highest bits of its byte: x = 10 is in byte 1 at shift 7 - 2
        // = 5.
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
        case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u;
        case 8: return row[x];
        case 16: return std::uint32_t(row[2 * x]) | (std::uint32_t(row[2 * x + 1]) << 8);
        case 24: {
            const std::uint8_t* p = row + 3 * std::size_t(x);
            return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
        }
        default: {
            const std::uint8_t* p = row + 4 * std::size_t(x);
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

void TBitmap::SetRawPixel(int x, int y, std::uint32_t raw) {
    PICTOVAL_ASSERT(x >= 0 && y >= 0 && x < width_ && y < height_);
    // The whole buffer is made white first, so the pixels not written keep reading as white.
    AllocateWhitePixels();
    std::uint8_t* row = pixels_.data() + std::size_t(y) * stride_;
    switch (format_.bitCount) {
        case 1: {
            const int s = 7 - (x & 7);
            row[x >> 3] = std::uint8_t((row[x >> 3] & ~(1u << s)) | ((raw & 1u) << s));
            break;
        }
        case 2: {
            const int s = 6 - 2 * (x & 3);
            row[x >> 2] = std::uint8_t((row[x >> 2] & ~(3u << s)) | ((raw & 3u) << s));
            break;
        }
        case 4: {
            const int s = (x & 1) ? 0 : 4;
            // Clearing before setting leaves the other pixel of the byte alone: at x = 3, raw 5
            // turns a byte 0xAB into 0xA5.
            row[x >> 1] = std::uint8_t((row[x >> 1] & ~(15u << s)) | ((raw & 15u) << s));
            break;
        }
        case 8: row[x] = std::uint8_t(raw); break;
        case 16:
            row[2 * x] = std::uint8_t(raw);
            row[2 * x + 1] = std::uint8_t(raw >> 8);
            break;
        case 24: {
            std::uint8_t* p = row + 3 * std::size_t(x);
            p[0] = std::uint8_t(raw);
            p[1] = std::uint8_t(raw >> 8);
            p[2] = std::uint8_t(raw >> 16);
            break;
        }
        default: std::memcpy(row + 4 * std::size_t(x), &raw, 4); break;
    }
}

TColor TBitmap::Decode(std::uint32_t raw) const {
    switch (format_.bitCount) {
        case 1:
        case 2:
        case 4:
        // A table may be shorter than the depth allows; an index past its end reads as black.
        case 8: return raw < format_.colorTable.size() ? (format_.colorTable[raw] & 0x00FFFFFF) : clBlack;
        case 24:
            // Stored blue, green, red: the reverse of a TColor.
            return RGBColor(std::uint8_t(raw >> 16), std::uint8_t(raw >> 8), std::uint8_t(raw));
        default: {
            const ChannelMasks& m = format_.masks;
            if (format_.bitCount == 32 && m.PlainRgb())
                return RGBColor(std::uint8_t(raw >> 16), std::uint8_t(raw >> 8), std::uint8_t(raw));
            return RGBColor(ChannelShift::Of(m.red).Expand(raw), ChannelShift::Of(m.green).Expand(raw),
                            ChannelShift::Of(m.blue).Expand(raw));
        }
    }
}

std::uint32_t TBitmap::Encode(TColor color) const {
    const std::uint8_t r = RedOf(color), g = GreenOf(color), b = BlueOf(color);
    switch (format_.bitCount) {
        case 1:
        case 2:
        case 4:
        // The nearest entry stands in for a colour the table lacks, so decoding the result need
        // not give the same colour back.
        case 8: return std::uint32_t(CachedNearestIndex(color));
        case 24: return std::uint32_t(b) | (std::uint32_t(g) << 8) | (std::uint32_t(r) << 16);
        default: {
            const ChannelMasks& m = format_.masks;
            // A written pixel is opaque where the format has an alpha channel.
            return ChannelShift::Of(m.red).Compress(r) | ChannelShift::Of(m.green).Compress(g) |
                   ChannelShift::Of(m.blue).Compress(b) | m.alpha;
        }
    }
}

// Remembers the last colour and its index, so a run of one colour costs one search. The method is
// const but updates that memory, so calls on one bitmap must not overlap between threads.
std::size_t TBitmap::CachedNearestIndex(TColor color) const {
    color &= 0x00FFFFFF;
    if (color != lastNearestColor_) {
        lastNearestIndex_ = SearchNearestIndex(color);
        lastNearestColor_ = color;
    }
    return lastNearestIndex_;
}

// Nearest by squared distance in RGB; on a tie the lowest index wins, so the
// choice never depends on anything but the table. Only the entries an index
// of this depth can name take part.
std::size_t TBitmap::SearchNearestIndex(TColor color) const {
    const std::size_t usable = std::min(format_.colorTable.size(), std::size_t(1) << format_.bitCount);
    // An empty table leaves the loop unentered and gives index 0, which Decode reads as black.
    std::size_t best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (std::size_t i = 0; i < usable; ++i) {
        const TColor t = format_.colorTable[i];
        const long dr = long(RedOf(t)) - RedOf(color);
        const long dg = long(GreenOf(t)) - GreenOf(color);
        const long db = long(BlueOf(t)) - BlueOf(color);
        // At most 3 * 255 * 255 = 195075, so it fits a long of 32 bits.
        const long d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

// Coordinates outside the bitmap are allowed here and give clInvalidColor, whereas RawPixel
// asserts on them.
TColor TBitmap::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return clInvalidColor;
    if (unallocatedWhite_) return clWhite;
    return Decode(RawPixel(x, y));
}

void TBitmap::SetPixel(int x, int y, TColor color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    SetRawPixel(x, y, Encode(color));
    // Each pixel sends its own notification, a cost that bulk writers avoid by using ScanLine and
    // notifying once.
    NotifyPixelsChanged(TRect{x, y, x + 1, y + 1});
}

void TBitmap::NotifyPixelsChanged(const TRect& area) {
    // The kept file bytes describe the picture before the change, so they are dropped before
    // Changed is called.
    if (!originalFile_.empty()) originalFile_ = FileBytes();
    Changed(area);
}

void TBitmap::Assign(const TGraphic& source) {
    if (&source == this) return;
    // The source does the converting; when it is a TBitmap, this ends in TakeOver on this bitmap.
    source.AssignTo(*this);
}

// Moves everything but the canvas, which is bound to the bitmap it was made for. The other bitmap
// is left with size 0 x 0, so its pixel accesses find nothing in range.
void TBitmap::TakeOver(TBitmap&& other) {
    // Rows of the width and depth, every one of them in memory.
    PICTOVAL_ASSERT(other.stride_ == DibStride(other.width_, other.format_.bitCount));
    PICTOVAL_ASSERT(other.unallocatedWhite_ || other.pixels_.size() == other.stride_ * std::size_t(other.height_));
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    format_ = std::move(other.format_);
    pixels_ = std::move(other.pixels_);
    unallocatedWhite_ = other.unallocatedWhite_;
    originalFile_ = std::move(other.originalFile_);
    lastNearestColor_ = clInvalidColor;
    other.width_ = other.height_ = 0;
    other.stride_ = 0;
    Changed();
}

void TBitmap::LoadFromFile(const std::string& name) {
    TBitmap loaded;
    BitmapFileFormat().readBitmap(name, loaded);
    TakeOver(std::move(loaded));
}

void TBitmap::Paint(const TRect& area, ArgbTarget target) const {
    const TRect r = area.Intersect(TRect{0, 0, width_, height_});
    // Indexed pixels: one table for the whole area, not one per row.
    std::uint32_t lut[256];
    if (!unallocatedWhite_ && format_.bitCount <= 8)
        for (std::uint32_t i = 0; i < (1u << format_.bitCount); ++i) lut[i] = OpaqueArgb(Decode(i));
    for (int y = r.Top; y < r.Bottom; ++y) {
        // The offset keeps clipped pixels in place: for an area starting at x = -2, r.Left is 0
        // and output starts 2 pixels into the target row. Rows above the bitmap are skipped in the
        // same way.
        std::uint32_t* out = target.pixels + std::ptrdiff_t(y - area.Top) * target.stride + (r.Left - area.Left);
        if (unallocatedWhite_) {
            std::fill(out, out + r.Width(), 0xFFFFFFFFu);
        } else if (format_.bitCount == 24) {
            // The buffer can be read directly because the unwritten case was handled above.
            const std::uint8_t* p = pixels_.data() + std::size_t(y) * stride_ + 3 * std::size_t(r.Left);
            for (int x = 0; x < r.Width(); ++x, p += 3) out[x] = OpaqueArgb(p[2], p[1], p[0]);
        } else if (format_.bitCount <= 8) {
            for (int x = r.Left; x < r.Right; ++x) out[x - r.Left] = lut[RawPixel(x, y)];
        } else {
            for (int x = r.Left; x < r.Right; ++x) out[x - r.Left] = OpaqueArgb(Decode(RawPixel(x, y)));
        }
    }
}

void TBitmap::AssignTo(TBitmap& target) const {
    if (&target == this) return;
    TBitmap copy;
    copy.Allocate(width_, height_, format_);
    if (unallocatedWhite_) {
        // An unwritten source gives an unwritten copy, so the buffer just allocated is released
        // again.
        copy.pixels_ = LargeBuffer();
        copy.unallocatedWhite_ = width_ > 0 && height_ > 0;
    } else if (pixels_.size() > 0) {
        std::memcpy(copy.pixels_.data(), pixels_.data(), pixels_.size());
    }
    // Has to follow Allocate, which empties this member.
    copy.originalFile_ = CopyFileBytes(originalFile_.span());
    target.TakeOver(std::move(copy));
}

void TBitmap::SaveToSink(ByteSink& sink) const { BitmapFileFormat().writeBitmap(*this, sink); }
