#pragma once

#include <memory>

#include "io/Files.h"
#include "picture/Graphic.h"
#include "formats/metafile/MetafileFormat.h"

class QImage;

// An enhanced metafile or a placeable Windows metafile: shown only, saved as
// the bytes it was loaded from. Its size is the header's frame (or bounding
// box) at 96 pixels per inch; the records are played once, at the first
// Paint, into a cached image.
class TMetafile : public TGraphic {
public:
    TMetafile();
    ~TMetafile() override;

    void LoadFromBytes(FileBytes&& bytes) override;
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void Paint(const TRect& area, ArgbTarget target) const override;
    void SaveToSink(ByteSink& sink) const override;

private:
    FileBytes data_;
    metafile::CheckedMetafile layout_;
    int width_ = 0;
    int height_ = 0;
    mutable std::unique_ptr<QImage> rendered_;  // made at the first Paint
};
