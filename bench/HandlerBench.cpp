// One pointer move over an 8000 x 6000 picture in the main window: the
// readout alone, and the readout with a line of the stroke that is on.
//
// Argument 0 calls the form's handler directly; argument 1 sends the move to
// the view as the window system does and lets the event loop repaint what
// changed, which is what the user waits for. The counter repainted_px is the
// area of the view repainted per move: only the rectangle that a line
// changed, nothing for the readout.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <cstdlib>
#include <memory>

#include "form/Unit1.h"
#include "picture/Bitmap.h"

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;

// Counts what the view repaints.
class PaintCounter : public QObject {
public:
    long long area = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) area += (long long)r.width() * r.height();
        return false;
    }
};

// The window layer on Qt's offscreen platform, with the main window showing
// an 8000 x 6000 picture of 24 bits per pixel. Made on first use, so that
// the benchmark library's own main stays the entry; never destroyed, so
// that nothing of it runs after Qt has gone at exit.
struct Window {
    int argc = 1;
    char name[16] = "pictoval_bench";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<TApplication> application;
    std::unique_ptr<TForm1> form;
    PaintCounter painted;

    Window() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        application = std::make_unique<TApplication>(argc, argv);
        form = std::make_unique<TForm1>(nullptr);
        form->AfterConstruction();

        auto bitmap = std::make_unique<TBitmap>();
        bitmap->Allocate(kWidth, kHeight, DibFormat::Display());
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = bitmap->ScanLine(y);
            for (int i = 0; i < 3 * kWidth; ++i) row[i] = std::uint8_t(i * 7 + y * 3);
        }
        form->Image1->Picture()->SetGraphic(std::move(bitmap));
        form->Show();
        form->Image1->Widget()->installEventFilter(&painted);
        Settle();
    }

    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }

    void Send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, int x, int y) {
        QWidget* view = form->Image1->Widget();
        const QPointF local(x, y);
        QMouseEvent event(type, local, view->mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
};

Window& TheWindow() {
    static Window* window = new Window;
    return *window;
}

// Pointer positions inside the part of the view the window shows, walking
// a small zigzag as a hand does: a few pixels from one move to the next.
QPoint Step(long long i) {
    const int x = 20 + int(i % 300) * 2;
    const int y = 20 + int((i / 300) % 2 == 0 ? i % 300 : 299 - i % 300) / 3;
    return {x, y};
}

void ReadoutMove8000x6000(benchmark::State& state) {
    Window& w = TheWindow();
    const bool throughWindow = state.range(0) == 1;
    DrawFlag = 0;
    w.painted.area = 0;
    long long i = 0;
    for (auto _ : state) {
        const QPoint p = Step(i++);
        if (throughWindow) {
            w.Send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, p.x(), p.y());
            Window::Settle();
        } else {
            w.form->Image1MouseMove(w.form->Image1, TShiftState(), p.x(), p.y());
        }
    }
    state.counters["repainted_px"] = benchmark::Counter(double(w.painted.area), benchmark::Counter::kAvgIterations);
}

void DrawMove8000x6000(benchmark::State& state) {
    Window& w = TheWindow();
    const bool throughWindow = state.range(0) == 1;
    w.form->rbBlack->SetChecked(true);
    w.form->CheckBox1->SetChecked(false);
    const QPoint start = Step(0);
    w.Send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, start.x(), start.y());
    Window::Settle();
    w.painted.area = 0;
    long long i = 1;
    for (auto _ : state) {
        const QPoint p = Step(i++);
        if (throughWindow) {
            w.Send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, p.x(), p.y());
            Window::Settle();
        } else {
            w.form->Image1MouseMove(w.form->Image1, TShiftState(), p.x(), p.y());
        }
    }
    state.counters["repainted_px"] = benchmark::Counter(double(w.painted.area), benchmark::Counter::kAvgIterations);
    const QPoint end = Step(i);
    w.Send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, end.x(), end.y());
    Window::Settle();
    if (DrawFlag != 0) state.SkipWithError("the stroke did not end");
}

// The longest line a move can ask for: corner to corner of the picture.
void DrawMoveAcross8000x6000(benchmark::State& state) {
    Window& w = TheWindow();
    w.form->CheckBox1->SetChecked(false);
    w.form->Image1MouseDown(w.form->Image1, mbLeft, TShiftState(), 0, 0);
    bool there = false;
    for (auto _ : state) {
        there = !there;
        w.form->Image1MouseMove(w.form->Image1, TShiftState(), there ? kWidth - 1 : 0, there ? kHeight - 1 : 0);
    }
    w.form->Image1MouseUp(w.form->Image1, mbLeft, TShiftState(), 0, 0);
    Window::Settle();
}

}  // namespace

BENCHMARK(ReadoutMove8000x6000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawMove8000x6000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawMoveAcross8000x6000)->Unit(benchmark::kMicrosecond);
