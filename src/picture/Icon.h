#pragma once

#include "picture/FileIO.h"
#include "picture/Graphic.h"

// An icon file (.ico): shown only, saved as the bytes it was loaded from.
class TIcon : public TGraphic {
public:
    TIcon();
    ~TIcon() override;

    void LoadFromBytes(FileBytes&& bytes) override;
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void Paint(const TRect& area, ArgbTarget target) const override;
    void SaveToSink(ByteSink& sink) const override;

private:
    FileBytes data_;
    int width_ = 0;
    int height_ = 0;
};
