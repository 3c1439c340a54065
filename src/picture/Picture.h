#pragma once

// The picture model: colours, graphics, bitmaps, canvas, the picture and the
// image view's rules. It sits on the byte layer (io/) and knows no file
// layout: the formats (formats/) fill its table of formats at start
// (picture/PictureFormats.h), and the pixel
// operations (ops/), the window layer (platform/) and the form use it from
// above.

#include <functional>
#include <memory>
#include <string>

#include "picture/Graphic.h"

class TBitmap;

// Holds nothing or one graphic, and owns it.
class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    TGraphic* Graphic() const { return graphic_.get(); }
    // Replaces the graphic (discarding the old one) and announces the change.
    void SetGraphic(std::unique_ptr<TGraphic> graphic);

    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    // The picture's bitmap. Any other graphic, or none, is first replaced by
    // a new empty bitmap.
    TBitmap* Bitmap();

    // Opens a file by its extension, through that extension's row of the
    // table of formats. On any failure the picture keeps what it
    // held and nothing is announced.
    void LoadFromFile(const std::string& fileName);
    // Writes the graphic in its own format, whatever the name says. Nothing
    // is written while the picture holds nothing.
    void SaveToFile(const std::string& fileName) const;

    // After every change of the graphic or of its pixels, with the area that
    // changed (TGraphic::kEverything when the graphic was replaced).
    std::function<void(const TRect&)> OnChange;

private:
    void ForwardGraphicChanges();

    std::unique_ptr<TGraphic> graphic_;
};
