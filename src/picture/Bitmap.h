#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "io/LargeBuffer.h"
#include "picture/Canvas.h"
#include "picture/Graphic.h"

// Which BMP header a bitmap is saved with: the 12-byte core header for a
// bitmap that came from such a file, the 40-byte information header otherwise.
enum class BmpHeaderKind { Core, Info };

struct ChannelMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
    bool operator==(const ChannelMasks&) const = default;
};

inline constexpr ChannelMasks kMasks555{0x7C00, 0x03E0, 0x001F, 0};
inline constexpr ChannelMasks kMasks565{0xF800, 0x07E0, 0x001F, 0};
inline constexpr ChannelMasks kMasks888{0x00FF0000, 0x0000FF00, 0x000000FF, 0};

// How a bitmap lays out its pixels: everything a BMP file fixes and a save
// must write back.
struct DibFormat {
    int bitCount = 24;  // 1, 2, 4, 8, 16, 24 or 32
    // For 8 bits or fewer, the colours the indices name (an index past the end
    // reads as black). For more bits, an optional table that is only carried
    // along and written back.
    std::vector<TColor> colorTable;
    // 16 and 32 bits: the channel masks in effect. `bitFields` says whether
    // they are written out as bit-field masks or are the implied defaults.
    ChannelMasks masks;
    bool bitFields = false;
    bool topDown = false;  // the file's rows run top first
    BmpHeaderKind header = BmpHeaderKind::Info;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t importantColors = 0;

    // The format new bitmaps take: 24 bits per pixel keeps every colour
    // exactly and every reader shows the saved files correctly.
    static DibFormat Display();
    // Fills in the implied masks for 16 and 32 bits when none were given.
    void SetDefaultMasks();
};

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
    void KeepOriginalFile(std::vector<std::uint8_t> bytes) { originalFile_ = std::move(bytes); }
    const std::vector<std::uint8_t>& OriginalFile() const { return originalFile_; }

    // Makes this bitmap the picture of `source` (a JPEG image decodes here).
    void Assign(const TGraphic& source);
    // For graphic kinds that can become a bitmap: takes over `other`'s
    // pixels and layout, keeping this object (and its canvas).
    void TakeOver(TBitmap&& other);

    void AssignTo(TBitmap& target) const override;
    void LoadFromBytes(FileBytes&& bytes) override;
    void LoadFromFile(const std::string& name) override;
    void Paint(const TRect& area, ArgbTarget target) const override;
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
    std::vector<std::uint8_t> originalFile_;
    std::unique_ptr<TCanvas> canvas_;
    mutable TColor lastNearestColor_ = clInvalidColor;
    mutable std::size_t lastNearestIndex_ = 0;
};

// The file layout bitmaps are read from and saved in. The BMP format installs
// it at start; the model itself knows no file layout.
struct BitmapFileCodec {
    // Reads a file's bytes into `out`, a bitmap no picture holds yet.
    void (*readBytes)(std::span<const std::uint8_t> file, TBitmap& out) = nullptr;
    // The same from the named file, which the codec may read in pieces.
    void (*readFile)(const std::string& name, TBitmap& out) = nullptr;
    void (*write)(const TBitmap& bitmap, ByteSink& sink) = nullptr;
};
void InstallBitmapFileCodec(const BitmapFileCodec& codec);

// Bytes in one row of a bitmap, padded to 4 bytes; 0 when it would overflow.
std::size_t DibStride(std::int64_t width, int bitCount);

// Channel helpers for masked 16- and 32-bit pixels.
struct ChannelShift {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    static ChannelShift Of(std::uint32_t mask);
    std::uint8_t Expand(std::uint32_t raw) const;  // to 0..255, rounded
    std::uint32_t Compress(std::uint8_t value) const;  // from 0..255, rounded, in place
};
