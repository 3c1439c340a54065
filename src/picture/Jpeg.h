#pragma once

#include <string>

#include "picture/FileIO.h"
#include "picture/Graphic.h"

// A JPEG file held whole in memory. Loading reads only its header; the pixels
// are decoded when the image is shown or assigned to a bitmap.
class TJPEGImage : public TGraphic {
public:
    TJPEGImage();
    ~TJPEGImage() override;

    // Reads the file as JPEG whatever its name. EFOpenError when it cannot be
    // opened, EJPEG ("JPEG error #<code>") when libjpeg refuses it.
    void LoadFromFile(const std::string& name);
    void LoadFromBytes(FileBytes&& bytes) override;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Grayscale() const { return grayscale_; }

    // Decodes into `target`; on failure `target` is unchanged.
    void AssignTo(TBitmap& target) const override;
    void Paint(const TRect& area, ArgbTarget target) const override;
    void SaveToSink(ByteSink& sink) const override;

private:
    FileBytes data_;
    int width_ = 0;
    int height_ = 0;
    bool grayscale_ = false;
};
