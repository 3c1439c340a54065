/*
 * Pins down how an image view, its picture and the picture's graphic act on each other. Putting in
 * a graphic can resize the view and repaint it, and asking for the view's canvas or the picture's
 * bitmap can create a bitmap where there was none. The two requests part ways over a graphic that
 * is not a bitmap: the canvas refuses it and the bitmap request replaces it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/FakeGraphic.h"
#include "picture/Bitmap.h"
#include "picture/Exceptions.h"
#include "picture/ImageView.h"
#include "support/Refusal.h"

namespace {
// An image view as the window sets it up: designed at (152, 56), 329 x 305,
// then auto-size switched on while the picture is still empty.
struct StartedView {
    ImageView view;
    std::vector<TRect> repaints;
    StartedView() {
        view.SetBounds(152, 56, 329, 305);
        // The handler keeps a pointer to this object, so a StartedView must stay where it was
        // built. Showing a picture can also add entries, so tests that examine the repaints clear
        // the list first.
        view.OnInvalidate = [this](const TRect& r) { repaints.push_back(r); };
        view.SetAutoSize(true);
    }
    void Show(int w, int h) {
        auto b = std::make_unique<TBitmap>();
        b->SetSize(w, h);
        view.Picture()->SetGraphic(std::move(b));
    }
};
}  // namespace

TEST(ImageView, SwitchingAutoSizeOnWhileEmptyShrinksTheViewToNothing) {
    StartedView s;
    EXPECT_EQ(s.view.Left(), 152);
    EXPECT_EQ(s.view.Top(), 56);
    EXPECT_EQ(s.view.Width(), 0);
    EXPECT_EQ(s.view.Height(), 0);
}

TEST(ImageView, TakesTheSizeOfEachPictureWithPixelsAndKeepsItOtherwise) {
    StartedView s;
    s.Show(640, 480);
    EXPECT_EQ(s.view.Width(), 640);
    EXPECT_EQ(s.view.Height(), 480);
    EXPECT_EQ(s.view.Left(), 152);
    // Unlike switching auto-size on over an empty picture, putting an empty one in later does not
    // shrink the view.
    s.Show(0, 0);
    EXPECT_EQ(s.view.Width(), 640) << "an empty picture leaves the view's size";
    s.Show(3, 2);
    EXPECT_EQ(s.view.Width(), 3);
    EXPECT_EQ(s.view.Height(), 2);
}

TEST(ImageCanvas, OnAnEmptyPictureAtStartGivesAnEmptyBitmap) {
    StartedView s;
    TCanvas* c = s.view.Canvas();
    TBitmap* b = dynamic_cast<TBitmap*>(s.view.Picture()->Graphic());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(&c->Bitmap(), b);
    EXPECT_TRUE(b->Empty());
    // A 0 x 0 bitmap has no pixel at (0, 0), and reading outside the bitmap gives clInvalidColor.
    EXPECT_EQ(TColor(c->Pixels[0][0]), clInvalidColor);
    EXPECT_EQ(s.view.Width(), 0);
    EXPECT_EQ(s.view.Canvas(), c) << "the same bitmap from then on";
}

TEST(ImageCanvas, OnAnEmptyPictureGivesAWhiteBitmapOfTheViewsSize) {
    ImageView view;
    view.SetBounds(0, 0, 4, 3);
    TCanvas* c = view.Canvas();
    EXPECT_EQ(view.Picture()->Width(), 4);
    EXPECT_EQ(view.Picture()->Height(), 3);
    // The first index is the column and the second the row, so this is the last pixel of the 4 x 3
    // bitmap.
    EXPECT_EQ(TColor(c->Pixels[3][2]), clWhite);
}

TEST(ImageCanvas, RefusesAnotherGraphicAndLeavesItThere) {
    StartedView s;
    s.view.Picture()->SetGraphic(std::make_unique<FakeGraphic>(20, 10));
    EXPECT_EQ(s.view.Width(), 20);
    const TGraphic* before = s.view.Picture()->Graphic();
    ExpectRefusal<EInvalidOperation>([&] { s.view.Canvas(); }, "Can only modify an image if it contains a bitmap");
    EXPECT_EQ(s.view.Picture()->Graphic(), before);
}

TEST(PictureBitmap, ReplacesAnotherGraphicByAnEmptyBitmapAndTheViewKeepsItsSize) {
    StartedView s;
    s.view.Picture()->SetGraphic(std::make_unique<FakeGraphic>(20, 10));
    s.repaints.clear();
    TBitmap* b = s.view.Picture()->Bitmap();
    EXPECT_TRUE(b->Empty());
    EXPECT_EQ(s.view.Picture()->Width(), 0);
    EXPECT_EQ(s.view.Width(), 20);
    EXPECT_EQ(s.view.Height(), 10);
    ASSERT_FALSE(s.repaints.empty()) << "the view must stop showing the old graphic";
    // The picture is 0 x 0 by now, so the repaint has to cover the view's own 20 x 10.
    EXPECT_EQ(s.repaints.back(), (TRect{0, 0, 20, 10}));
    EXPECT_EQ(s.view.Picture()->Bitmap(), b) << "a bitmap is returned as it is";
}

TEST(PictureBitmap, OnNothingGivesAnEmptyBitmapNotOneOfTheViewsSize) {
    ImageView view;
    view.SetBounds(0, 0, 4, 3);
    // The same view would get a 4 x 3 bitmap if it were asked for its canvas.
    EXPECT_TRUE(view.Picture()->Bitmap()->Empty());
}

TEST(Picture, ChangesThroughTheCanvasRepaintOnlyWhatChanged) {
    StartedView s;
    s.Show(100, 80);
    s.repaints.clear();
    TCanvas* c = s.view.Canvas();
    c->Pixels[10][20] = clBlack;
    c->MoveTo(0, 0);
    c->LineTo(5, 0);
    // MoveTo draws nothing and adds no repaint. Right and bottom are exclusive, and the line
    // leaves out its end point: it covers x from 0 to 4, hence a right edge of 5.
    ASSERT_EQ(s.repaints.size(), 2u);
    EXPECT_EQ(s.repaints[0], (TRect{10, 20, 11, 21}));
    EXPECT_EQ(s.repaints[1], (TRect{0, 0, 5, 1}));
}

TEST(Picture, ANewBitmapGetsAFreshCanvasWithTheDefaults) {
    StartedView s;
    s.Show(10, 10);
    TCanvas* c = s.view.Canvas();
    c->Pen.Style = psDot;
    c->Pen.Color = clWhite;
    c->MoveTo(5, 5);
    // The size is the same as before, so the defaults below can only come from the bitmap being a
    // new one.
    s.Show(10, 10);
    TCanvas* fresh = s.view.Canvas();
    EXPECT_EQ(fresh->Pen.Style, psSolid);
    EXPECT_EQ(fresh->Pen.Color, clBlack);
    EXPECT_EQ(fresh->PenPos(), (TPoint{0, 0}));
}

TEST(Picture, WidthAndHeightAreTheGraphicsOrZero) {
    TPicture p;
    EXPECT_EQ(p.Width(), 0);
    EXPECT_EQ(p.Height(), 0);
    EXPECT_EQ(p.Graphic(), nullptr);
    p.SetGraphic(std::make_unique<FakeGraphic>(7, 9));
    EXPECT_EQ(p.Width(), 7);
    EXPECT_EQ(p.Height(), 9);
}
