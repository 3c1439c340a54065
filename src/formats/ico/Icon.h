#pragma once

// The icon format: TIcon, its images decoded by the shared DIB decoder
// (formats/dib/) or libpng. A format folder over the picture model
// (picture/) and the byte layer (io/), registered at start
// (formats/Formats.h).

#include <cstdint>
#include <vector>

#include "picture/FileGraphic.h"

// An icon file (.ico): shown only, saved as the bytes it was loaded from.
//
// An icon file holds several images of one picture; the icon shows the
// largest of them, and of equally large ones the one with the most bits per
// pixel (the first in the file when that still ties). That image is decoded
// when the file is loaded, so a damaged one is refused at once.
class TIcon : public TFileGraphic {
public:
    // The longest side an image in an icon file may claim. Icons for screens
    // stop at 256; 1024 leaves room for the large ones some systems use, and
    // keeps a hostile file from making us allocate more than 4 MiB of pixels.
    static constexpr int kMaxSide = 1024;
    // The largest icon file read; a larger one is refused from its size as
    // "Icon image is not valid", before it is read. One image of kMaxSide
    // square takes about 4.3 MB as a 32-bit bitmap with its mask, 8.4 MB as
    // a PNG of 16-bit channels stored without compression; a full set of
    // the usual sizes (16 to 256) in every depth takes under 3 MB. 64 MiB
    // holds such a set and seven images of the largest size besides. The
    // directory could name 65,535 images, but a file of one picture in its
    // sizes needs no more than a handful of large ones.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t(64) << 20;

    TIcon();
    ~TIcon() override;

    // Fails with EInvalidGraphic ("Icon image is not valid") on a bad file.
    void LoadFromBytes(FileBytes&& bytes) override;
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // Transparent parts come out with alpha 0, so whatever lies behind shows.
    void Paint(const TRect& area, ArgbTarget target) const override;

private:
    std::uint64_t MaxFileBytes() const override { return kMaxFileBytes; }
    [[noreturn]] void RefuseLargeFile() const override;

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;  // premultiplied 0xAARRGGBB, top row first
};
