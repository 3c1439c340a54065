#include "picture/ImageView.h"

#include "picture/Bitmap.h"
#include "picture/Exceptions.h"

ImageView::ImageView() {
    picture_.OnChange = [this](const TRect& area) { PictureChanged(area); };
}

void ImageView::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    if (OnBoundsChanged) OnBoundsChanged();
}

void ImageView::SetAutoSize(bool on) {
    if (autoSize_ == on) return;
    autoSize_ = on;
    if (on) SetBounds(left_, top_, picture_.Width(), picture_.Height());
}

void ImageView::PictureChanged(const TRect& area) {
    // Auto-size follows only a picture with pixels; an empty one leaves the
    // view as it was.
    if (autoSize_ && picture_.Width() > 0 && picture_.Height() > 0)
        SetBounds(left_, top_, picture_.Width(), picture_.Height());
    const TRect visible = area.Intersect(TRect{0, 0, width_, height_});
    if (OnInvalidate && !visible.IsEmpty()) OnInvalidate(visible);
}

TCanvas* ImageView::Canvas() {
    TGraphic* graphic = picture_.Graphic();
    if (!graphic) {
        auto blank = std::make_unique<TBitmap>();
        blank->SetSize(width_, height_);
        TBitmap* bitmap = blank.get();
        picture_.SetGraphic(std::move(blank));
        return bitmap->Canvas();
    }
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) return bitmap->Canvas();
    throw EInvalidOperation(messages::kCanOnlyModifyBitmap);
}
