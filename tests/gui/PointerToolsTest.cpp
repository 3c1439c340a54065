// The pointer readout and freehand drawing, driven by mouse events sent to
// the main window, so that the platform's routing and capture rules apply as
// they do for a user.
#include <gtest/gtest.h>

#include <QPaintEvent>
#include <map>

#include "support/gui/HandlerTestSupport.h"
#include "formats/jpeg/Jpeg.h"

namespace {

using namespace handlertest;

constexpr Qt::MouseButton L = Qt::LeftButton, Rt = Qt::RightButton, Mid = Qt::MiddleButton, No = Qt::NoButton;
constexpr int kW = 60, kH = 50;
const TColor kBackground = GrayColor(100);

// Pixel colours by position, to compare a picture before and after.
using Snapshot = std::map<std::pair<int, int>, TColor>;

class PointerTools : public testing::Test {
protected:
    void SetUp() override {
        DrawFlag = 0;  // as at the program's start
        SetPicture(*form, kW, kH, [](int x, int y) {
            if (x == 3 && y == 4) return RGBColor(10, 20, 31);
            if (x == 5 && y == 5) return clWhite;
            if (x == 6 && y == 5) return clBlack;
            if (y == 45) return RGBColor(std::uint8_t(4 * x), 200, 7);
            return kBackground;
        });
    }
    void TearDown() override { DrawFlag = 0; }

    TBitmap& Bitmap() { return *form->Image1->Picture()->Bitmap(); }
    TColor At(int x, int y) { return Bitmap().GetPixel(x, y); }

    Snapshot Take() {
        Snapshot s;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) s[{x, y}] = At(x, y);
        return s;
    }
    // The pixels that differ from `before`, with their new colours.
    Snapshot Changed(const Snapshot& before) {
        Snapshot changed;
        for (const auto& [p, c] : Take())
            if (before.at(p) != c) changed[p] = c;
        return changed;
    }
    // Pen settings as the user leaves them in the group box.
    void Pen(bool black, bool dotted) {
        (black ? form->rbBlack : form->rbWhite)->SetChecked(true);
        form->CheckBox1->SetChecked(dotted);
    }

    FormFixture form;
    Pointer pointer{*form};
};

// A row of pixels from (x0, y) up to but not including (x1, y).
Snapshot Row(int x0, int x1, int y, TColor c) {
    Snapshot s;
    for (int x = x0; x < x1; ++x) s[{x, y}] = c;
    return s;
}
Snapshot Column(int x, int y0, int y1, TColor c) {
    Snapshot s;
    for (int y = y0; y < y1; ++y) s[{x, y}] = c;
    return s;
}
Snapshot operator+(Snapshot a, const Snapshot& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// --- Readout -------------------------------------------------------------------

TEST_F(PointerTools, ReadoutShowsPositionGrayAndComponentsOfThePixelUnderThePointer) {
    EXPECT_EQ(Readout::Of(*form), (Readout{"", "", "指標灰階", "Label5", "Label6", "Label7"}));
    const Snapshot before = Take();
    const struct {
        int x, y;
        Readout shown;
    } cases[] = {
        {0, 0, Readout::For(0, 0, 100, 100, 100)},
        {3, 4, {"游標 (X,Y)=(3,4)", "游標所指的灰階值=20", "灰階值=20", "R= 10", "G= 20", "B= 31"}},
        {5, 5, Readout::For(5, 5, 255, 255, 255)},
        {6, 5, {"游標 (X,Y)=(6,5)", "游標所指的灰階值=0", "灰階值=0", "R= 0", "G= 0", "B= 0"}},
        {59, 45, Readout::For(59, 45, 236, 200, 7)},
        {kW - 1, kH - 1, Readout::For(kW - 1, kH - 1, 100, 100, 100)},
    };
    ModalWatcher watcher;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        pointer.Move(c.x, c.y);
        EXPECT_EQ(Readout::Of(*form), c.shown);
    }
    EXPECT_TRUE(watcher.Seen().empty());
    EXPECT_TRUE(Changed(before).empty());
    EXPECT_EQ(DrawFlag, 0);
}

TEST_F(PointerTools, LeftDragOutsideTheViewReadsTheInvalidColour) {
    pointer.Move(3, 40);
    pointer.Press(L, 3, 40);
    const struct { int x, y; } outside[] = {{-7, 40}, {kW, 3}, {10, -1}, {kW + 100, kH + 20}};
    for (const auto& p : outside) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        pointer.Move(p.x, p.y);
        EXPECT_EQ(Readout::Of(*form), Readout::For(p.x, p.y, 255, 255, 255));
    }
    EXPECT_EQ(Panel(*form, 2), "游標 (X,Y)=(" + std::to_string(kW + 100) + "," + std::to_string(kH + 20) + ")");
    pointer.Move(-7, 40);
    EXPECT_EQ(Panel(*form, 2), "游標 (X,Y)=(-7,40)");
    pointer.Release(L, -7, 40);
    // The capture is over: the readout stops outside the view.
    pointer.Move(-8, 40);
    EXPECT_EQ(Panel(*form, 2), "游標 (X,Y)=(-7,40)");
}

TEST_F(PointerTools, ReadoutStopsAtTheViewsEdgeWithoutTheLeftButton) {
    for (const Qt::MouseButton held : {No, Rt, Mid}) {
        SCOPED_TRACE(int(held));
        pointer.Move(2, 2);
        if (held != No) pointer.Press(held, 2, 2);
        pointer.Move(5, 5);
        const Readout over = Readout::Of(*form);
        EXPECT_EQ(over, Readout::For(5, 5, 255, 255, 255));
        pointer.Move(-7, 5);
        pointer.Move(kW + 5, 5);
        EXPECT_EQ(Readout::Of(*form), over);
        if (held != No) pointer.Release(held, kW + 5, 5);
        Pointer::Pause();
    }
}

TEST_F(PointerTools, PictureWithoutABitmapFailsOnEveryMoveAndLeavesTheReadout) {
    pointer.Move(3, 4);
    const Readout before = Readout::Of(*form);
    form->Image1->Picture()->LoadFromFile(TestDataPath("jpeg/hopper.jpg"));
    ModalWatcher watcher;
    pointer.Move(10, 10);
    pointer.Move(11, 10);
    const SeenDialog refused = ErrorBox("Can only modify an image if it contains a bitmap.");
    EXPECT_EQ(watcher.Seen(), (std::vector{refused, refused}));
    EXPECT_EQ(Readout::Of(*form), before);
    EXPECT_NE(dynamic_cast<TJPEGImage*>(form->Image1->Picture()->Graphic()), nullptr);
}

TEST_F(PointerTools, EmptyBitmapInAViewWithASizeReadsTheInvalidColourEverywhere) {
    form->Image1->Picture()->LoadFromFile(TestDataPath("jpeg/hopper.jpg"));
    {
        ModalWatcher watcher;  // "Operation is done!"
        form->N22->Action()->trigger();
    }
    ASSERT_TRUE(form->Image1->Picture()->Bitmap()->Empty());
    for (const QPoint p : {QPoint(0, 0), QPoint(3, 4), QPoint(127, 127)}) {
        pointer.Move(p.x(), p.y());
        EXPECT_EQ(Readout::Of(*form), Readout::For(p.x(), p.y(), 255, 255, 255));
    }
}

// --- Drawing -------------------------------------------------------------------

TEST_F(PointerTools, SolidStrokePaintsFromThePressUpToButNotIncludingTheLastPoint) {
    Pen(true, false);
    const Snapshot before = Take();
    pointer.Stroke({{10, 10}, {15, 10}, {20, 10}});
    EXPECT_EQ(Changed(before), Row(10, 20, 10, clBlack));
    EXPECT_EQ(At(20, 10), kBackground);
    EXPECT_EQ(DrawFlag, 0);

    // A new press starts afresh: nothing joins the two strokes.
    const Snapshot between = Take();
    Pointer::Pause();
    pointer.Stroke({{10, 20}, {10, 25}});
    EXPECT_EQ(Changed(between), Column(10, 20, 25, clBlack));
}

// What a stroke changes is all the view repaints: never the whole picture.
TEST_F(PointerTools, StrokeRepaintsOnlyWhatItChanged) {
    struct PaintLog : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } log;
    Pen(true, false);
    pointer.Move(10, 12);
    LetPendingRepaintsHappen();
    form->Image1->Widget()->installEventFilter(&log);
    pointer.Press(L, 10, 12);
    pointer.Move(15, 12);
    LetPendingRepaintsHappen();
    pointer.Move(20, 14);
    LetPendingRepaintsHappen();
    pointer.Release(L, 20, 14);
    LetPendingRepaintsHappen();
    form->Image1->Widget()->removeEventFilter(&log);
    EXPECT_FALSE(log.painted.isEmpty());
    // The press point and the two segments, (10, 12) to (19, 14) at most.
    const QRect r = log.painted.boundingRect();
    EXPECT_TRUE((log.painted - QRegion(10, 12, 10, 3)).isEmpty())
        << r.x() << "," << r.y() << " " << r.width() << " x " << r.height();
}

TEST_F(PointerTools, PenColourAndStyleGiveTheLooksOfTheLine) {
    const struct {
        const char* name;
        bool black, dotted;
    } cases[] = {{"black solid", true, false},
                 {"black dotted", true, true},
                 {"white solid", false, false},
                 {"white dotted", false, true}};
    int row = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pen(c.black, c.dotted);
        const Snapshot before = Take();
        pointer.Stroke({{10, row}, {25, row}, {40, row}});
        const Snapshot changed = Changed(before);
        const TColor pen = c.black ? clBlack : clWhite;
        if (!c.dotted || !c.black) {
            // Solid, and white dotted with its white gaps, are one unbroken
            // line in the pen colour.
            EXPECT_EQ(changed, Row(10, 40, row, pen));
        } else {
            // Black dots with white gaps: every pixel of the line is one of
            // the two, the press point a dot, and both occur.
            int dots = 0, gaps = 0;
            for (int x = 10; x < 40; ++x) {
                const TColor c2 = At(x, row);
                EXPECT_TRUE(c2 == clBlack || c2 == clWhite) << x;
                (c2 == clBlack ? dots : gaps) += 1;
            }
            EXPECT_EQ(At(10, row), clBlack);
            EXPECT_GT(dots, 3);
            EXPECT_GT(gaps, 3);
            EXPECT_EQ(changed.size(), 30u);
        }
        EXPECT_EQ(At(40, row), kBackground);
        row += 3;
        Pointer::Pause();
    }
}

TEST_F(PointerTools, ClickOrDoubleClickWithoutMovingLeavesOneDot) {
    for (const bool dotted : {false, true}) {
        for (const bool twice : {false, true}) {
            SCOPED_TRACE(std::string(dotted ? "dotted" : "solid") + (twice ? ", double click" : ", click"));
            Pen(true, dotted);
            const int x = 20 + 3 * dotted + twice;
            const Snapshot before = Take();
            pointer.Move(x, 30);
            if (twice)
                pointer.DoubleClick(L, x, 30);
            else
                pointer.Stroke({{x, 30}});
            EXPECT_EQ(Changed(before), (Snapshot{{{x, 30}, clBlack}}));
            EXPECT_EQ(DrawFlag, 0);
            Pointer::Pause();
        }
    }
}

TEST_F(PointerTools, PenSettingsAreReadOnlyAtAPress) {
    Pen(true, false);
    const Snapshot before = Take();
    pointer.Move(10, 20);
    pointer.Press(L, 10, 20);
    pointer.Move(20, 20);
    Pen(false, true);  // changed during the stroke
    pointer.Move(30, 20);
    pointer.Release(L, 30, 20);
    EXPECT_EQ(Changed(before), Row(10, 30, 20, clBlack));

    Pointer::Pause();
    const Snapshot second = Take();
    pointer.Stroke({{10, 22}, {30, 22}});
    EXPECT_EQ(Changed(second), Row(10, 30, 22, clWhite));
}

TEST_F(PointerTools, LeftStrokeGoesOnOutsideTheViewAndComesBackAtTheEdge) {
    Pen(true, false);
    const Snapshot before = Take();
    // Out through the left edge along row 10, down outside, back in along
    // row 20.
    pointer.Stroke({{5, 10}, {-10, 10}, {-10, 20}, {5, 20}});
    EXPECT_EQ(Changed(before), Row(0, 6, 10, clBlack) + Row(0, 5, 20, clBlack));
    EXPECT_FALSE(form->Image1->MouseCapture());
}

TEST_F(PointerTools, RightStrokeLeavingTheViewJoinsTheLastPointsInsideAndGoesOnUntilAReleaseReachesIt) {
    Pen(true, false);
    const Snapshot before = Take();
    pointer.Move(5, 7);
    pointer.Press(Rt, 5, 7);
    pointer.Move(10, 7);
    pointer.Move(kW + 10, 7);  // outside: not seen
    pointer.Move(kW + 10, 20);
    pointer.Move(10, 20);  // back: one segment from (10, 7)
    EXPECT_EQ(Changed(before), Row(5, 10, 7, clBlack) + Column(10, 7, 20, clBlack));

    // Released outside: the view never hears of it, and the stroke is on.
    pointer.Move(kW + 10, 20);
    pointer.Release(Rt, kW + 10, 20);
    EXPECT_EQ(DrawFlag, 1);
    const Snapshot released = Take();
    pointer.Move(20, 20);  // no button held
    EXPECT_EQ(Changed(released), Row(10, 20, 20, clBlack));

    // A click over the view ends it: the move there still draws, the click
    // leaves its dot, and then moves draw nothing.
    Pointer::Pause();
    pointer.Move(30, 30);
    const Snapshot clicked = Take();
    pointer.Press(L, 30, 30);
    pointer.Release(L, 30, 30);
    EXPECT_EQ(DrawFlag, 0);
    pointer.Move(40, 30);
    EXPECT_EQ(Changed(clicked), (Snapshot{{{30, 30}, clBlack}}));
}

TEST_F(PointerTools, RightPressDuringALeftStrokeRestartsItAndItsReleaseEndsIt) {
    Pen(true, false);
    const Snapshot before = Take();
    pointer.Move(5, 7);
    pointer.Press(L, 5, 7);
    pointer.Move(10, 7);
    pointer.Move(10, 15);
    pointer.Press(Rt, 10, 15);  // restarts at the pointer
    pointer.Move(20, 15);
    pointer.Release(Rt, 20, 15);  // ends it, the left button still held
    EXPECT_EQ(DrawFlag, 0);
    pointer.Move(30, 15);
    pointer.Move(30, 25);
    pointer.Release(L, 30, 25);
    EXPECT_EQ(Changed(before), Row(5, 10, 7, clBlack) + Column(10, 7, 15, clBlack) + Row(10, 20, 15, clBlack));
}

TEST_F(PointerTools, MiddleButtonDrawsLikeTheOthersOverTheView) {
    Pen(false, false);
    const Snapshot before = Take();
    pointer.Stroke({{10, 40}, {20, 40}}, Mid);
    EXPECT_EQ(Changed(before), Row(10, 20, 40, clWhite));
    EXPECT_EQ(DrawFlag, 0);
}

// A press on a picture without a bitmap fails before it changes anything;
// the error box cancels the left button's capture, and the view receives
// that release, which ends a stroke that a lost release had left on.
TEST_F(PointerTools, RefusedPressEndsTheCaptureAndTheViewHearsTheRelease) {
    Pen(true, false);
    pointer.Move(5, 5);
    pointer.Press(Rt, 5, 5);
    pointer.Move(kW + 10, 5);
    pointer.Release(Rt, kW + 10, 5);
    ASSERT_EQ(DrawFlag, 1);

    // Back over the view (the stroke draws on), where the press will be:
    // moving there once the picture has no bitmap would fail too.
    pointer.Move(20, 20);
    form->Image1->Picture()->LoadFromFile(TestDataPath("jpeg/hopper.jpg"));
    Pointer::Pause();
    ModalWatcher watcher;
    bool capturedAtBox = true;
    int flagAtBox = -1;
    watcher.onDialog = [&](QWidget*, const SeenDialog&) {
        capturedAtBox = form->Image1->MouseCapture();
        flagAtBox = DrawFlag;
    };
    const QPoint at = form->Image1->Widget()->mapTo(form->Widget(), QPoint(20, 20));
    QTest::mousePress(form->Widget()->windowHandle(), L, {}, at);
    EXPECT_EQ(watcher.Seen(), std::vector{ErrorBox("Can only modify an image if it contains a bitmap.")});
    EXPECT_FALSE(capturedAtBox);
    EXPECT_EQ(flagAtBox, 0);
    QTest::mouseRelease(form->Widget()->windowHandle(), L, {}, at);
    EXPECT_EQ(DrawFlag, 0);
}

// Every modal box ends the capture before it opens, not only the error box:
// the view hears its left-button release and the stroke ends. (The keyboard
// reaches the menus while the button is held.) The pointer that goes on
// moving with the button down then draws nothing.
TEST_F(PointerTools, ModalBoxDuringALeftDragEndsTheStroke) {
    const struct {
        const char* what;
        TMenuItem* TForm1::*command;
        std::vector<SeenDialog> boxes;
    } cases[] = {
        {"grayscale", &TForm1::N8, {Message("Done")}},
        {"high-pass", &TForm1::N22, {Message("Operation is done!")}},
        {"open, cancelled", &TForm1::N2, {Message("You didn't pick up a picture!!!")}},
    };
    Pen(true, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pointer.Move(10, 10);
        pointer.Press(L, 10, 10);
        pointer.Move(20, 10);
        ASSERT_EQ(DrawFlag, 1);
        ASSERT_TRUE(form->Image1->MouseCapture());

        ModalWatcher watcher;                       // cancels the open dialog, closes the message
        std::vector<std::pair<bool, int>> atBoxes;  // capture and DrawFlag as each box opened
        watcher.onDialog = [&](QWidget*, const SeenDialog&) {
            atBoxes.emplace_back(form->Image1->MouseCapture(), DrawFlag);
        };
        (form.operator->()->*c.command)->Action()->trigger();
        std::vector<SeenDialog> boxes;
        for (const SeenDialog& d : watcher.Seen())
            if (d.kind != "file") boxes.push_back(d);
        EXPECT_EQ(boxes, c.boxes);
        ASSERT_FALSE(atBoxes.empty());
        for (const auto& [captured, flag] : atBoxes) {
            EXPECT_FALSE(captured);
            EXPECT_EQ(flag, 0);
        }

        const Snapshot before = Take();
        pointer.Move(30, 20);
        pointer.Release(L, 30, 20);
        EXPECT_TRUE(Changed(before).empty());
        EXPECT_EQ(DrawFlag, 0);
        Pointer::Pause();
    }
}

}  // namespace
