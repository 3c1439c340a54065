#pragma once

#include "picture/Bitmap.h"
#include "picture/Color.h"
#include "picture/ImageView.h"

// What a pixel operation works on: a size and single-pixel reads and writes,
// in place. Reads after a write see what the bitmap stored, never a copy.
class PixelSurface {
public:
    virtual ~PixelSurface() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual TColor Read(int x, int y) = 0;
    virtual void Write(int x, int y, TColor color) = 0;

    // The bitmap behind the surface, so that an operation can work on whole
    // rows with the same result as pixel by pixel. Asked only when a pixel
    // is about to be touched, so it fails exactly where a pixel access would.
    // Surfaces without one return nullptr and are worked pixel by pixel.
    virtual TBitmap* DirectBitmap() { return nullptr; }
};

// A surface over one bitmap.
class BitmapSurface : public PixelSurface {
public:
    explicit BitmapSurface(TBitmap& bitmap) : bitmap_(bitmap) {}
    int Width() const override { return bitmap_.Width(); }
    int Height() const override { return bitmap_.Height(); }
    TColor Read(int x, int y) override { return bitmap_.GetPixel(x, y); }
    void Write(int x, int y, TColor color) override { bitmap_.SetPixel(x, y, color); }
    TBitmap* DirectBitmap() override { return &bitmap_; }

private:
    TBitmap& bitmap_;
};

// A surface over the picture of an image view: its size is the picture's,
// and every pixel access goes through the image canvas, asked for afresh.
// So a picture that holds nothing is never touched while its size is 0, and
// a picture that holds no bitmap fails at the first pixel.
class ImageSurface : public PixelSurface {
public:
    explicit ImageSurface(ImageView& view) : view_(view) {}
    int Width() const override { return view_.Picture()->Width(); }
    int Height() const override { return view_.Picture()->Height(); }
    TColor Read(int x, int y) override { return view_.Canvas()->Pixels[x][y]; }
    void Write(int x, int y, TColor color) override { view_.Canvas()->Pixels[x][y] = color; }
    TBitmap* DirectBitmap() override { return &view_.Canvas()->Bitmap(); }

private:
    ImageView& view_;
};
