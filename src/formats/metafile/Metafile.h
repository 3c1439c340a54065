#pragma once

// Enhanced and placeable Windows metafiles: TMetafile, played by its own
// record players onto its own geometry (README.md beside it).
// A format folder over the picture model (picture/), the shared DIB decoder
// (formats/dib/) and the byte layer (io/), registered in the table of
// formats (formats/Formats.cpp).

#include <memory>
#include <vector>

#include "picture/FileGraphic.h"
#include "formats/metafile/MetafileFormat.h"

class QImage;

// An enhanced metafile or a placeable Windows metafile: shown only, saved as
// the bytes it was loaded from. Its size is the header's frame (or bounding
// box) at 96 pixels per inch; the records are played at the first Paint
// into a cached image of the whole picture, or, for a picture too large for
// one, of each band of rows a Paint asks for (the last two are kept).
class TMetafile : public TFileGraphic {
public:
    // The largest metafile read; a larger one is refused from its size as
    // "Metafile is not valid", before it is read. Playing stops after a
    // million records and four million points (32 MB of coordinates), and an
    // embedded bitmap may have 16 M pixels (64 MiB); 256 MiB holds all the
    // points and records the player draws together with three bitmaps of the
    // largest size. Anything more is never drawn.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t(256) << 20;

    TMetafile();
    ~TMetafile() override;

    void LoadFromBytes(FileBytes&& bytes) override;
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void Paint(const TRect& area, ArgbTarget target) const override;

private:
    std::uint64_t MaxFileBytes() const override { return kMaxFileBytes; }
    [[noreturn]] void RefuseLargeFile() const override;

    // The image of band `index` (rows from index * bandRows_), drawn when
    // first asked for; a null image when its memory cannot be had.
    const QImage& Band(int index) const;

    metafile::CheckedMetafile layout_;
    int width_ = 0;
    int height_ = 0;
    int bandRows_ = 0;
    struct DrawnBand {
        int index;
        std::unique_ptr<QImage> image;
    };
    mutable std::vector<DrawnBand> bands_;  // the last asked for at the back
};
