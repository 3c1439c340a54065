#include "formats/metafile/Metafile.h"

#include <algorithm>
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
    bandRows_ = metafile::BandRows(width_, height_);
    bands_.clear();
}

void TMetafile::RefuseLargeFile() const { throw EInvalidGraphic(messages::kMetafileInvalid); }

const QImage& TMetafile::Band(int index) const {
    const auto found =
        std::find_if(bands_.begin(), bands_.end(), [index](const DrawnBand& b) { return b.index == index; });
    if (found != bands_.end()) {
        std::rotate(found, found + 1, bands_.end());
        return *bands_.back().image;
    }
    // Two bands cover any area a window shows, and a paint row by row
    // draws each band once.
    constexpr std::size_t kKeptBands = 2;
    if (bands_.size() == kKeptBands) bands_.erase(bands_.begin());
    // Memory for the new band is freed before it is drawn.
    bands_.push_back({index, std::make_unique<QImage>()});
    const int top = index * bandRows_;
    const QRect part(0, top, width_, std::min(bandRows_, height_ - top));
    *bands_.back().image = metafile::RenderPart(File(), layout_, QSize(width_, height_), part);
    return *bands_.back().image;
}

void TMetafile::Paint(const TRect& area, ArgbTarget target) const {
    const TRect part = area.Intersect(TRect{0, 0, width_, height_});
    if (part.IsEmpty()) return;
    const std::size_t bytes = std::size_t(part.Width()) * sizeof(std::uint32_t);
    for (int y = part.Top; y < part.Bottom;) {
        const int index = y / bandRows_, top = index * bandRows_;
        const int bottom = std::min(part.Bottom, top + bandRows_);
        const QImage& band = Band(index);
        for (; y < bottom; ++y) {
            std::uint32_t* out = target.pixels + std::ptrdiff_t(y - area.Top) * target.stride + (part.Left - area.Left);
            if (band.isNull())  // no memory for the picture: it shows nothing
                std::memset(out, 0, bytes);
            else
                std::memcpy(out, reinterpret_cast<const std::uint32_t*>(band.constScanLine(y - top)) + part.Left,
                            bytes);
        }
    }
}
