#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "picture/PictureFiles.h"
#include "io/LargeBuffer.h"
#include "picture/Canvas.h"
#include "picture/Graphic.h"
#include "picture/PixelFormat.h"

// A device-independent bitmap. Rows are kept top first in memory, whatever
// order the file had; `Format().topDown` only decides the order on saving.
//
// Final, so that the pixel calls its canvas makes through PixelTarget stay
// direct calls everywhere the bitmap is used by its own type.
class TBitmap final : public TGraphic, public PixelTarget {
public:
    TBitmap();
    ~TBitmap() override;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // Setting a size keeps the overlapping pixels and makes new ones white.
    // A side of 0 (or less) leaves the bitmap empty.
    void SetWidth(int w);
    void SetHeight(int h);
    void SetSize(int w, int h);

    TCanvas* Canvas();

    const DibFormat& Format() const { return format_; }
    int BitCount() const override { return format_.bitCount; }
    std::size_t Stride() const { return stride_; }

    // For readers: replaces size and layout. The pixel bytes are left
    // unspecified for the caller to fill; the change is not announced, so a
    // reader calls this only on a bitmap that no picture holds yet.
    // Throws EOutOfResources when the memory cannot be had.
    void Allocate(int w, int h, DibFormat format);
    // Replaces the colour table (indexed bitmaps).
    void SetColorTable(std::vector<TColor> table);

    // Row y (0 = top, inside only). Bytes past the row's pixels are
    // unspecified.
    std::uint8_t* ScanLine(int y) override;
    const std::uint8_t* ScanLine(int y) const override;

    // One pixel, by the picture rules: a read outside the bitmap gives
    // clInvalidColor; a write outside does nothing.
    TColor GetPixel(int x, int y) const override;
    void SetPixel(int x, int y, TColor color) override;

    // The raw value stored for a colour, and the colour a raw value reads as.
    // Bulk operations use these to give exactly what pixel-by-pixel access
    // would.
    std::uint32_t Encode(TColor color) const override;
    TColor Decode(std::uint32_t raw) const;
    std::uint32_t RawPixel(int x, int y) const;                  // inside only
    void SetRawPixel(int x, int y, std::uint32_t raw) override;  // inside only, no notification
    // Whether every pixel is still the white of a new bitmap and no memory is
    // taken for it yet: a state of the storage, not a look at the pixels (a
    // bitmap painted white is not).
    bool IsUnallocatedWhite() const override { return unallocatedWhite_; }

    // For bulk writers: call after changing pixels through ScanLine or
    // SetRawPixel. Drops a kept RLE file and tells the owner.
    void NotifyPixelsChanged(const TRect& area) override;

    // A bitmap read from a run-length-compressed file saves those bytes until
    // its first change.
    void KeepOriginalFile(FileBytes bytes) { originalFile_ = std::move(bytes); }
    void KeepOriginalFile(const std::vector<std::uint8_t>& bytes) { originalFile_ = CopyFileBytes(bytes); }
    std::span<const std::uint8_t> OriginalFile() const { return originalFile_.span(); }

    // Makes this bitmap the picture of `source` (a JPEG image decodes here).
    void Assign(const TGraphic& source);
    // For graphic kinds that can become a bitmap: takes over `other`'s
    // pixels and layout, keeping this object (and its canvas).
    void TakeOver(TBitmap&& other);

    void AssignTo(TBitmap& target) const override;
    void Paint(const TRect& area, ArgbTarget target) const override;
    // Read and written in the file layout of the table's bitmap row
    // (BitmapFileFormat, picture/PictureFormats.h): BMP.
    void LoadFromFile(const std::string& name) override;
    void SaveToSink(ByteSink& sink) const override;

    // The colour-table index whose colour is nearest to `color`. Remembers
    // the last answer, since runs of one colour are the rule.
    std::size_t CachedNearestIndex(TColor color) const;

private:
    // Gives an unallocated white bitmap its memory, all white.
    void AllocateWhitePixels();
    // The search behind CachedNearestIndex, every time.
    std::size_t SearchNearestIndex(TColor color) const;

    int width_ = 0;
    int height_ = 0;
    std::size_t stride_ = 0;
    DibFormat format_;
    LargeBuffer pixels_;
    bool unallocatedWhite_ = false;
    FileBytes originalFile_;
    std::unique_ptr<TCanvas> canvas_;
    mutable TColor lastNearestColor_ = clInvalidColor;
    mutable std::size_t lastNearestIndex_ = 0;
};
