#include "picture/Picture.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "picture/Bitmap.h"
#include "picture/Exceptions.h"
#include "picture/PictureFiles.h"

namespace {
std::vector<PictureFormat>& FormatRegistry() {
    static std::vector<PictureFormat> formats;
    return formats;
}
}  // namespace

void RegisterPictureFormat(const PictureFormat& format) {
    auto& formats = FormatRegistry();
    for (const PictureFormat& known : formats)
        if (std::string_view(known.extension) == format.extension) return;
    formats.push_back(format);
}

const std::vector<PictureFormat>& RegisteredFormats() { return FormatRegistry(); }

std::string ExtensionOf(const std::string& fileName) {
    const auto slash = fileName.find_last_of('/');
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    return dot == std::string::npos ? std::string() : base.substr(dot + 1);
}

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
    std::string ext = ExtensionOf(fileName);
    std::string lower = ext;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const auto& formats = RegisteredFormats();
    const auto format =
        std::find_if(formats.begin(), formats.end(), [&](const PictureFormat& f) { return lower == f.extension; });
    if (format == formats.end()) throw EInvalidGraphic(messages::UnknownExtension(ext));

    std::unique_ptr<TGraphic> graphic = format->make();
    graphic->LoadFromFile(fileName);
    SetGraphic(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& fileName) const {
    if (!graphic_) return;
    WriteFileReplacing(fileName, [this](ByteSink& sink) { graphic_->SaveToSink(sink); });
}
