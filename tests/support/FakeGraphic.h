#pragma once

#include <string>

#include "picture/Graphic.h"

// A graphic that is not a bitmap, standing in for a JPEG image, an icon or a
// metafile where only that matters.
class FakeGraphic : public TGraphic {
public:
    FakeGraphic(int w, int h) : w_(w), h_(h) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }
    void LoadFromFile(const std::string& name) override;
    void Paint(const TRect& area, ArgbTarget target) const override;
    void SaveToSink(ByteSink& sink) const override;

private:
    int w_, h_;
};
