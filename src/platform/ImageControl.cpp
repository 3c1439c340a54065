#include "platform/ImageControl.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState shift;
    if (modifiers & Qt::ShiftModifier) shift << ssShift;
    if (modifiers & Qt::AltModifier) shift << ssAlt;
    if (modifiers & Qt::ControlModifier) shift << ssCtrl;
    if (buttons & Qt::LeftButton) shift << ssLeft;
    if (buttons & Qt::RightButton) shift << ssRight;
    if (buttons & Qt::MiddleButton) shift << ssMiddle;
    return shift;
}

bool ButtonOf(Qt::MouseButton qt, TMouseButton& button) {
    switch (qt) {
        case Qt::LeftButton: button = mbLeft; return true;
        case Qt::RightButton: button = mbRight; return true;
        case Qt::MiddleButton: button = mbMiddle; return true;
        default: return false;
    }
}

}  // namespace

class ImageWidget : public QWidget {
public:
    explicit ImageWidget(TImage& image) : image_(image) {
        setMouseTracking(true);
        // The view draws only its picture; around and under it the parent
        // shows through.
        setAutoFillBackground(false);
    }

    // Collects the areas to repaint and asks for one repaint of their union
    // when control returns to the event loop: a pixel loop can report
    // millions of single pixels.
    void Invalidate(const TRect& area) {
        const QRect r(area.Left, area.Top, area.Width(), area.Height());
        const bool scheduled = !dirty_.isNull();
        dirty_ |= r;
        if (!scheduled) QTimer::singleShot(0, this, [this] { RepaintDirtyArea(); });
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const TGraphic* graphic = image_.Picture()->Graphic();
        if (!graphic || graphic->Empty()) return;
        QPainter painter(this);
        const QRect bounds(0, 0, graphic->Width(), graphic->Height());
        // Only the exposed rectangles are rendered, each into a buffer of
        // its own size: a large picture is never copied whole.
        for (const QRect& exposed : event->region()) {
            const QRect r = exposed & bounds;
            if (r.isEmpty()) continue;
            QImage buffer(r.size(), QImage::Format_ARGB32_Premultiplied);
            if (buffer.isNull()) continue;
            buffer.fill(Qt::transparent);
            try {
                graphic->Paint(TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                               ArgbTarget{reinterpret_cast<std::uint32_t*>(buffer.bits()),
                                          std::ptrdiff_t(buffer.bytesPerLine() / 4)});
            } catch (const std::exception&) {
                // A graphic that cannot be rendered shows nothing; a box
                // raised from inside a repaint would only ask for more
                // repaints.
                continue;
            }
            painter.drawImage(r.topLeft(), buffer);
        }
    }

    void mousePressEvent(QMouseEvent* event) override { PressOrDoubleClick(event, false); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { PressOrDoubleClick(event, true); }

    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint p = event->position().toPoint();
        RememberPointer(p);
        if (!image_.captured_ && !IsOver(p)) return;
        image_.MouseMove(ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint p = event->position().toPoint();
        RememberPointer(p);
        TMouseButton button;
        if (!ButtonOf(event->button(), button)) return;
        const bool endsCapture = button == mbLeft && image_.captured_;
        if (!endsCapture && !image_.captured_ && !IsOver(p)) return;
        if (endsCapture) {
            image_.captured_ = false;
            ReleaseCapture(&image_);
        }
        image_.MouseUp(button, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
    }

private:
    void PressOrDoubleClick(QMouseEvent* event, bool doubleClick) {
        const QPoint p = event->position().toPoint();
        RememberPointer(p);
        TMouseButton button;
        if (!ButtonOf(event->button(), button)) return;
        // Qt grabs the mouse on any button: a press away from the view while
        // another button is held reaches it here, but belongs elsewhere.
        if (!image_.captured_ && !IsOver(p)) return;
        if (button == mbLeft && !image_.captured_) {
            image_.captured_ = true;
            SetCaptureHolder(&image_);
        }
        TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
        if (doubleClick) shift << ssDouble;
        image_.MouseDown(button, shift, p.x(), p.y());
    }

    // Whether the pointer is over the view itself, not over a control that
    // lies above it.
    bool IsOver(QPoint p) const {
        if (!rect().contains(p)) return false;
        QWidget* top = window();
        return top->childAt(mapTo(top, p)) == this;
    }

    void RememberPointer(QPoint p) {
        image_.lastX_ = p.x();
        image_.lastY_ = p.y();
    }

    void RepaintDirtyArea() {
        if (dirty_.isNull()) return;
        const QRect r = dirty_;
        dirty_ = QRect();
        update(r);
    }

    TImage& image_;
    QRect dirty_;
};

TImage::TImage(TComponent* owner) : TControl(owner, new ImageWidget(*this)) {
    view_.OnInvalidate = [this](const TRect& area) {
        if (auto* w = static_cast<ImageWidget*>(Widget())) w->Invalidate(area);
    };
    view_.OnBoundsChanged = [this] {
        if (QWidget* w = Widget()) w->setGeometry(view_.Left(), view_.Top(), view_.Width(), view_.Height());
        BoundsChanged();
    };
    // Until it has a picture the view has no area.
    Widget()->setGeometry(0, 0, 0, 0);
}

TImage::~TImage() {
    ReleaseCapture(this);
    view_.OnInvalidate = nullptr;
    view_.OnBoundsChanged = nullptr;
}

void TImage::SetBounds(int left, int top, int width, int height) { view_.SetBounds(left, top, width, height); }

void TImage::CaptureCancelled() {
    if (!captured_) return;
    captured_ = false;
    ReleaseCapture(this);
    const Qt::MouseButtons held = QGuiApplication::mouseButtons() & ~Qt::MouseButtons(Qt::LeftButton);
    MouseUp(mbLeft, ShiftOf(QGuiApplication::keyboardModifiers(), held), lastX_, lastY_);
}

void TImage::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) CallHandler([&] { OnMouseDown(this, button, shift, x, y); });
}

void TImage::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) CallHandler([&] { OnMouseMove(this, shift, x, y); });
}

void TImage::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) CallHandler([&] { OnMouseUp(this, button, shift, x, y); });
}
