#include "formats/metafile/Metafile.h"

#include <cstring>

#include <QImage>

#include "formats/metafile/MetafileRender.h"
#include "picture/Exceptions.h"

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::LoadFromBytes(FileBytes&& bytes) {
    // The content decides, not the file's extension: a .wmf name holding an
    // enhanced metafile still opens.
    const metafile::CheckedMetafile layout = metafile::CheckMetafile(bytes.span());
    KeepFile(std::move(bytes));
    layout_ = layout;
    width_ = layout.width;
    height_ = layout.height;
    rendered_.reset();
}

void TMetafile::RefuseLargeFile() const { throw EInvalidGraphic(messages::kMetafileInvalid); }

void TMetafile::Paint(const TRect& area, ArgbTarget target) const {
    const TRect part = area.Intersect(TRect{0, 0, width_, height_});
    if (part.IsEmpty()) return;
    if (!rendered_) rendered_ = std::make_unique<QImage>(metafile::Render(File(), layout_, width_, height_));
    const std::size_t bytes = std::size_t(part.Width()) * sizeof(std::uint32_t);
    for (int y = part.Top; y < part.Bottom; ++y) {
        std::uint32_t* out = target.pixels + std::ptrdiff_t(y - area.Top) * target.stride + (part.Left - area.Left);
        if (rendered_->isNull())  // no memory for the picture: it shows nothing
            std::memset(out, 0, bytes);
        else
            std::memcpy(out, reinterpret_cast<const std::uint32_t*>(rendered_->constScanLine(y)) + part.Left, bytes);
    }
}
