#pragma once

#include "picture/Bitmap.h"
#include "picture/ImageView.h"
#include "platform/Controls.h"
#include "platform/EventDispatch.h"

// The image view: shows its picture unscaled from its top-left corner and
// reports the mouse.
//
// Which mouse events reach it: presses, releases and moves while the
// pointer is over it; after a left-button press on it, everything until the
// left button is released, wherever the pointer is (X and Y then may lie
// outside the view). A right- or middle-button press does not capture. A
// view of 0 x 0 receives nothing.
class TImage : public TControl, public TCaptureHolder {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    ImageView& View() { return view_; }
    TPicture* Picture() { return view_.Picture(); }
    // The image canvas (see ImageView::Canvas).
    TCanvas* Canvas() { return view_.Canvas(); }

    bool AutoSize() const { return view_.AutoSize(); }
    void SetAutoSize(bool on) { view_.SetAutoSize(on); }

    void SetBounds(int left, int top, int width, int height) override;

    // Whether the view holds the mouse after a left-button press.
    bool MouseCapture() const { return captured_; }
    void CaptureCancelled() override;

    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

private:
    friend class ImageWidget;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);

    ImageView view_;
    bool captured_ = false;
    int lastX_ = 0;
    int lastY_ = 0;
};
