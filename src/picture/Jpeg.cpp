#include "picture/Jpeg.h"

#include "picture/Bitmap.h"
#include "picture/Exceptions.h"

// Placeholder until the libjpeg decoder lands.
TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::LoadFromFile(const std::string& name) { LoadFromBytes(ReadWholeFile(name)); }

void TJPEGImage::LoadFromBytes(FileBytes&& bytes) {
    if (!bytes.empty()) throw EJPEG(messages::JpegError(53));
    data_ = std::move(bytes);
    width_ = height_ = 0;
}

void TJPEGImage::AssignTo(TBitmap& target) const {
    TBitmap empty;
    target.TakeOver(std::move(empty));
}

void TJPEGImage::Paint(const TRect&, ArgbTarget) const {}

void TJPEGImage::SaveToSink(ByteSink& sink) const { sink.Write(data_.data(), data_.size()); }
