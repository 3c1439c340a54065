#include "picture/Picture.h"

#include "picture/Bitmap.h"
#include "picture/Exceptions.h"
#include "picture/PictureFiles.h"
#include "picture/PictureFormats.h"

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::ForwardGraphicChanges() {
    if (!graphic_) return;
    graphic_->OnChange = [this](const TRect& area) {
        if (OnChange) OnChange(area);
    };
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
    graphic_ = std::move(graphic);
    ForwardGraphicChanges();
    if (OnChange) OnChange(TGraphic::kEverything);
}

TBitmap* TPicture::Bitmap() {
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get())) return bitmap;
    auto bitmap = std::make_unique<TBitmap>();
    TBitmap* result = bitmap.get();
    SetGraphic(std::move(bitmap));
    return result;
}

void TPicture::LoadFromFile(const std::string& fileName) {
    const std::string ext = ExtensionOf(fileName);
    const PictureFormat* format = FormatOfExtension(ext);
    if (!format) throw EInvalidGraphic(messages::UnknownExtension(ext));

    std::unique_ptr<TGraphic> graphic = format->make();
    graphic->LoadFromFile(fileName);
    SetGraphic(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& fileName) const {
    if (!graphic_) return;
    WriteFileReplacing(fileName, [this](ByteSink& sink) { graphic_->SaveToSink(sink); });
}
