#pragma once

#include <cstdint>
#include <vector>

#include "io/Files.h"
#include "picture/Graphic.h"

// An icon file (.ico): shown only, saved as the bytes it was loaded from.
//
// An icon file holds several images of one picture; the icon shows the
// largest of them, and of equally large ones the one with the most bits per
// pixel (the first in the file when that still ties). That image is decoded
// when the file is loaded, so a damaged one is refused at once.
class TIcon : public TGraphic {
public:
    // The longest side an image in an icon file may claim. Icons for screens
    // stop at 256; 1024 leaves room for the large ones some systems use, and
    // keeps a hostile file from making us allocate more than 4 MiB of pixels.
    static constexpr int kMaxSide = 1024;

    TIcon();
    ~TIcon() override;

    // Fails with EInvalidGraphic ("Icon image is not valid") on a bad file.
    void LoadFromBytes(FileBytes&& bytes) override;
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // Transparent parts come out with alpha 0, so whatever lies behind shows.
    void Paint(const TRect& area, ArgbTarget target) const override;
    // Writes exactly the bytes the icon was loaded from.
    void SaveToSink(ByteSink& sink) const override;

private:
    FileBytes data_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;  // premultiplied 0xAARRGGBB, top row first
};
