#pragma once

#include <functional>

#include "picture/Canvas.h"
#include "picture/Picture.h"

// The picture rules of the image view, apart from any window: it owns the
// picture, keeps the view's place and size (auto-size), and hands out the
// image canvas. The window's image control wraps one of these.
class ImageView {
public:
    ImageView();
    ImageView(const ImageView&) = delete;
    ImageView& operator=(const ImageView&) = delete;

    TPicture* Picture() { return &picture_; }
    const TPicture* Picture() const { return &picture_; }

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);

    bool AutoSize() const { return autoSize_; }
    // Switching auto-size on takes the picture's size even when it is 0 x 0.
    void SetAutoSize(bool on);

    // The image canvas: the canvas of the picture's bitmap. A picture that
    // holds nothing first gets a white bitmap of the view's size; any other
    // graphic makes this fail with EInvalidOperation.
    TCanvas* Canvas();

    // The view must repaint `area` (view coordinates, clipped to the view).
    std::function<void(const TRect&)> OnInvalidate;
    // The view's place or size changed.
    std::function<void()> OnBoundsChanged;

private:
    void PictureChanged(const TRect& area);

    TPicture picture_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool autoSize_ = false;
};
