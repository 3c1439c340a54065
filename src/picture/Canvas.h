#pragma once

#include <cstdint>

#include "picture/Color.h"
#include "picture/Graphic.h"

class TBitmap;

// The pixels a canvas draws on: those of one bitmap, which implements this.
// The canvas knows the bitmap through nothing else, so neither needs the
// other's code. Coordinates and rows given to the raw calls lie inside.
class PixelTarget {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual int BitCount() const = 0;
    // By the picture rules: outside reads clInvalidColor, a write does nothing.
    virtual TColor GetPixel(int x, int y) const = 0;
    virtual void SetPixel(int x, int y, TColor color) = 0;
    // The raw value stored for a colour; writing it changes one pixel without
    // a notification.
    virtual std::uint32_t Encode(TColor color) const = 0;
    virtual void SetRawPixel(int x, int y, std::uint32_t raw) = 0;
    virtual std::uint8_t* ScanLine(int y) = 0;
    virtual const std::uint8_t* ScanLine(int y) const = 0;
    // Whether every pixel is still the white of a new bitmap, with no memory
    // taken for it.
    virtual bool IsUnallocatedWhite() const = 0;
    // Tells the owner which pixels the raw writes changed.
    virtual void NotifyPixelsChanged(const TRect& area) = 0;

protected:
    ~PixelTarget() = default;
};

// The canvas draws with one pen mode (copy) and one brush style (solid), so
// neither is a setting.
enum TPenStyle { psSolid, psDot };

struct TPen {
    TPenStyle Style = psSolid;
    TColor Color = clBlack;
    int Width = 1;
};

struct TBrush {
    TColor Color = clWhite;
};

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

// The drawing surface of one bitmap. A bitmap keeps its canvas for life, so
// the pen, the brush and the pen position survive from one use to the next.
class TCanvas {
public:
    class PixelRef {
    public:
        PixelRef(TCanvas& canvas, int x, int y) : canvas_(canvas), x_(x), y_(y) {}
        operator TColor() const;
        PixelRef& operator=(TColor color);

    private:
        TCanvas& canvas_;
        int x_;
        int y_;
    };
    class PixelColumn {
    public:
        PixelColumn(TCanvas& canvas, int x) : canvas_(canvas), x_(x) {}
        PixelRef operator[](int y) const { return PixelRef(canvas_, x_, y); }

    private:
        TCanvas& canvas_;
        int x_;
    };
    class PixelsProperty {
    public:
        explicit PixelsProperty(TCanvas& canvas) : canvas_(canvas) {}
        PixelColumn operator[](int x) const { return PixelColumn(canvas_, x); }

    private:
        TCanvas& canvas_;
    };

    // The canvas of `bitmap`, drawing on `pixels`, which are the bitmap's own.
    TCanvas(TBitmap& bitmap, PixelTarget& pixels) : bitmap_(bitmap), pixels_(pixels) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBitmap& Bitmap() { return bitmap_; }

    // Canvas->Pixels[x][y], read and written one pixel at a time.
    PixelsProperty Pixels{*this};

    TPen Pen;
    TBrush Brush;
    TPoint PenPos() const { return penPos_; }

    void MoveTo(int x, int y);
    // Draws from the pen position to (x, y): the start pixel is drawn, the
    // end pixel is not, and the pen position moves to the end.
    void LineTo(int x, int y);
    // Copies `graphic` at its own size with its top-left corner at (x, y),
    // clipped to the bitmap. An empty graphic draws nothing.
    void Draw(int x, int y, const TGraphic& graphic);

private:
    TBitmap& bitmap_;
    PixelTarget& pixels_;
    TPoint penPos_;
    // How far into the dot pattern the pen is; a pattern runs on from one
    // LineTo to the next and starts afresh at MoveTo.
    std::int64_t dotPhase_ = 0;
};

// The pixels a line covers, clipped to [0, width) x [0, height): for each
// index i in [first, last) of the unclipped line, the pixel is Point(i).
// Exposed for the drawing code and its tests.
struct LineSpan {
    std::int64_t x0, y0;
    std::int64_t dx, dy;  // end minus start
    std::int64_t steps;   // pixels of the unclipped line, end excluded
    std::int64_t first = 0;
    std::int64_t last = 0;
    TPoint Point(std::int64_t i) const;
    static LineSpan Clip(TPoint from, TPoint to, int width, int height);
};

// The dot pattern of a one-pixel dotted pen: three pixels on, three off.
inline constexpr int kDotOn = 3;
inline constexpr int kDotPeriod = 6;
