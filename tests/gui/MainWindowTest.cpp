/*
 * Checks the main window against fixed expected values: geometry, captions, colours, menus, focus
 * order, and what the menu commands do to the picture. Tests work on a FormFixture of their own,
 * so changes made in one do not carry over. Commands run by triggering the QAction behind a menu
 * item, with a ModalWatcher collecting the dialogs that open meanwhile. Results are read from the
 * picture's bitmap, or from an image of the client area when what matters is what was painted. The
 * Exit test also swaps the global Application and fills Form1, so it has to put both back before
 * it ends.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "support/gui/GuiTestSupport.h"
#include "formats/jpeg/Jpeg.h"

namespace {

// One expected row: a control and its bounds. Left and top count from the control's parent, so
// rbBlack's 8, 16 is measured inside GroupBox1, not from the window's corner.
struct Place {
    const char* name;
    TControl* control;
    int left, top, width, height;
};

TEST(MainWindow, WindowHasItsDesignedCaptionPlaceAndClientSize) {
    FormFixture form;
    EXPECT_EQ(form->Caption(), "Pictoval");
    EXPECT_EQ(form->Left(), 196);
    EXPECT_EQ(form->Top(), 172);
    EXPECT_EQ(form->ClientWidth(), 862);
    EXPECT_EQ(form->ClientHeight(), 447);
    EXPECT_EQ(form->Color(), clBtnFace);
    // The point 700, 200 is bare window: GroupBox1 ends at y 41, and Image1 has no area without a
    // picture.
    EXPECT_EQ(ColorAt(ClientOnScreen(*form), 700, 200), clBtnFace);
}

TEST(MainWindow, ControlsHaveTheirDesignedPlaces) {
    FormFixture form;
    // Labels that size themselves keep their corner; their size is checked
    // below.
    const Place places[] = {
        {"Image1", form->Image1, 152, 56, 0, 0},  // 0 x 0 once FormCreate ran
        {"Label3", form->Label3, 16, 72, 113, 25},       {"Label1", form->Label1, 32, 48, 73, 17},
        {"Label2", form->Label2, 16, 120, 113, 25},      {"StatusBar1", form->StatusBar1, 0, 422, 862, 25},
        {"Memo1", form->Memo1, 16, 168, 121, 193},       {"Memo3", form->Memo3, 152, 376, 89, 25},
        {"GroupBox1", form->GroupBox1, 544, 0, 249, 41}, {"rbBlack", form->rbBlack, 8, 16, 57, 17},
        {"rbWhite", form->rbWhite, 80, 16, 65, 17},      {"CheckBox1", form->CheckBox1, 160, 16, 97, 17},
    };
    for (const Place& p : places) {
        // Adds the control's name to a failure message, since the checks below have the same
        // source lines for each row.
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.control->Name(), p.name);
        EXPECT_EQ(p.control->Left(), p.left);
        EXPECT_EQ(p.control->Top(), p.top);
        EXPECT_EQ(p.control->Width(), p.width);
        EXPECT_EQ(p.control->Height(), p.height);
    }
    // Text size depends on the fonts installed, so the expected width and height are measured with
    // the form's own font instead of being written as numbers.
    const QFontMetrics metrics(ToQFont(form->Font()));
    const struct {
        TLabel* label;
        int left;
        const char* caption;
    } autoSized[] = {{form->Label5, 320, "Label5"}, {form->Label6, 400, "Label6"}, {form->Label7, 480, "Label7"}};
    for (const auto& a : autoSized) {
        SCOPED_TRACE(a.caption);
        EXPECT_TRUE(a.label->AutoSize());
        EXPECT_EQ(a.label->Caption(), a.caption);
        EXPECT_EQ(a.label->Left(), a.left);
        EXPECT_EQ(a.label->Top(), 8);
        // The label must be exactly as wide as its text, with no margin added; a padded label
        // fails here.
        EXPECT_EQ(a.label->Width(), metrics.horizontalAdvance(a.caption));
        EXPECT_EQ(a.label->Height(), metrics.height());
    }
}

TEST(MainWindow, AutoSizedLabelGrowsToTheRightOnly) {
    FormFixture form;
    // The width is taken before the caption changes, as the font decides it and only a comparison
    // can be made.
    const int narrow = form->Label5->Width();
    form->Label5->SetCaption("R= 255");
    EXPECT_EQ(form->Label5->Left(), 320);
    EXPECT_GT(form->Label5->Width(), narrow);
    // Label2 does not size itself: a new caption must leave its width of 113 and its height alone.
    const int height = form->Label2->Height();
    form->Label2->SetCaption("灰階值=255");
    EXPECT_EQ(form->Label2->Width(), 113);
    EXPECT_EQ(form->Label2->Height(), height);
}

TEST(MainWindow, ControlsShowTheirCaptionsColoursAndSettings) {
    FormFixture form;
    EXPECT_EQ(form->Label1->Caption(), "邊緣計算");
    EXPECT_EQ(form->Label2->Caption(), "指標灰階");
    EXPECT_EQ(form->Label3->Caption(), "");
    EXPECT_EQ(form->GroupBox1->Caption(), "畫筆設定");
    EXPECT_EQ(form->rbBlack->Caption(), "黑");
    EXPECT_EQ(form->rbWhite->Caption(), "白");
    EXPECT_EQ(form->CheckBox1->Caption(), "點線");
    EXPECT_FALSE(form->rbBlack->Checked());
    // The white button starts out checked, which also makes it the radio button that the Tab key
    // reaches.
    EXPECT_TRUE(form->rbWhite->Checked());
    EXPECT_EQ(form->CheckBox1->State(), cbChecked);
    EXPECT_EQ(form->Memo1->Text(), "");
    EXPECT_TRUE(form->Memo1->Visible());
    EXPECT_FALSE(form->Memo3->Visible());
    // The control's own Visible value and the Qt widget's state are checked apart, because one
    // could change without the other.
    EXPECT_FALSE(form->Memo3->Widget()->isVisible());

    // Own colours, and labels that have none show the window's.
    EXPECT_EQ(form->Label3->Color(), clAqua);
    EXPECT_EQ(form->Label2->Color(), clSkyBlue);
    EXPECT_EQ(form->GroupBox1->Color(), clSkyBlue);
    // These have no colour of their own and show what lies behind them: the window for the two
    // labels, the sky blue of GroupBox1 for the radio button and the check box.
    for (TControl* c : {static_cast<TControl*>(form->Label1), static_cast<TControl*>(form->Label5),
                        static_cast<TControl*>(form->rbBlack), static_cast<TControl*>(form->CheckBox1)})
        EXPECT_FALSE(c->HasOwnColor()) << c->Name();
    // On the screen: aqua is red 0, green 255, blue 255; sky blue is red
    // 166, green 202, blue 240.
    const QImage screen = ClientOnScreen(*form);
    // The point is 116, 92. Label3 covers 16 to 128 across and 72 to 96 down, and its caption is
    // empty, so no text can be hit.
    EXPECT_EQ(ColorAt(screen, 16 + 100, 72 + 20), RGBColor(0, 255, 255));             // inside Label3
    EXPECT_EQ(ColorAt(screen, 16 + 100, 120 + 20), RGBColor(166, 202, 240));          // Label2, past its text
    // CheckBox1 lies inside GroupBox1, so both offsets are added: 544 + 160 + 75 = 779 across and
    // 0 + 16 + 8 = 24 down.
    EXPECT_EQ(ColorAt(screen, 544 + 160 + 75, 0 + 16 + 8), RGBColor(166, 202, 240));  // CheckBox1, past its text
    EXPECT_EQ(ColorAt(screen, 32 + 70, 48 + 15), clBtnFace);                          // Label1 is transparent

    // Checking one radio button unchecks the other.
    form->rbBlack->SetChecked(true);
    EXPECT_FALSE(form->rbWhite->Checked());
}

TEST(MainWindow, ComponentsAreDeclaredInTheirOrderAndOwnedByTheForm) {
    FormFixture form;
    // The order matters as well as the names: component i must carry the name at index i.
    const char* order[] = {"OpenPictureDialog1",
                           "Image1",
                           "SavePictureDialog1",
                           "Label3",
                           "StatusBar1",
                           "MainMenu1",
                           "N1",
                           "N2",
                           "N3",
                           "N4",
                           "N5",
                           "N8",
                           "Label1",
                           "N14",
                           "Label2",
                           "Memo1",
                           "Memo3",
                           "N22",
                           "Label5",
                           "Label6",
                           "Label7",
                           "GroupBox1",
                           "rbBlack",
                           "rbWhite",
                           "CheckBox1"};
    // The count has to match before the loop runs, because the loop goes by the form's count and a
    // surplus component would read past the end of the array.
    ASSERT_EQ(form->ComponentCount(), int(std::size(order)));
    for (int i = 0; i < form->ComponentCount(); ++i) EXPECT_EQ(form->Components(i)->Name(), order[i]);
}

TEST(MainWindow, KeyboardFocusStartsInMemo1AndFollowsTheTabOrder) {
    FormFixture form;
    EXPECT_EQ(QApplication::focusWidget(), form->Memo1->Widget());
    std::vector<std::string> chain;
    // Only controls that accept Tab are collected. A hidden control still counts, which is why
    // Memo3 is in the expected chain although the key press below passes over it.
    for (TWinControl* c : form->TabList())
        if (c->TabStop()) chain.push_back(c->Name());
    // Of the two radio buttons only rbWhite, the checked one, is expected as a stop.
    EXPECT_EQ(chain, (std::vector<std::string>{"Memo1", "Memo3", "rbWhite", "CheckBox1"}));
    // Tab leaves the memo (the hidden Memo3 is passed over) instead of
    // typing into it.
    QTest::keyClick(form->Memo1->Widget(), Qt::Key_Tab);
    EXPECT_EQ(form->Memo1->Text(), "");
    EXPECT_EQ(QApplication::focusWidget(), form->rbWhite->Widget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->CheckBox1->Widget());
}

TEST(MainWindow, WindowedControlsLieAboveTheImageView) {
    FormFixture form;
    // A picture that reaches under Memo3's place and the status bar.
    SetPicture(*form, 400, 400, [](int, int) { return clBlack; });
    // Memo3 starts hidden, and childAt() finds visible widgets only, so it must be shown before
    // its place can be probed.
    form->Memo3->SetVisible(true);
    QWidget* window = form->Widget();
    // Finds which of the controls beside the given one is on top at a point, the point being given
    // in that control's own coordinates.
    auto topAt = [&](TControl* over, int x, int y) {
        // childAt() returns the innermost widget, which may be a part inside a control. The loop
        // climbs until it reaches a widget with the same parent as the control, so that the two
        // can be compared; it gives null if there is none.
        QWidget* hit = window->childAt(over->Widget()->mapTo(window, QPoint(x, y)));
        while (hit && hit->parentWidget() != over->Widget()->parentWidget()) hit = hit->parentWidget();
        return hit;
    };
    // Image1 now covers 152 to 551 across and 56 to 455 down, so it overlaps both Memo3, whose top
    // is 376, and the status bar, whose top is 422.
    EXPECT_EQ(topAt(form->Memo3, 5, 5), form->Memo3->Widget());
    EXPECT_EQ(topAt(form->StatusBar1, 300, 5), form->StatusBar1->Widget());
    // Five pixels into Image1 neither of them is in the way, which shows that the probe can also
    // find the image.
    EXPECT_EQ(topAt(form->Image1, 5, 5), form->Image1->Widget());
}

TEST(MainWindow, StatusBarHasFourPanelsTheLastReachingTheRightEnd) {
    FormFixture form;
    TStatusPanels* panels = form->StatusBar1->Panels();
    ASSERT_EQ(panels->Count(), 4);
    const int widths[] = {50, 50, 150, 50};
    // Running sum of the widths before panel i: 0, 50, 100 and 250. Panels must follow each other
    // without a gap.
    int left = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(panels->Items(i)->Width(), widths[i]);
        EXPECT_EQ(panels->Items(i)->Text(), "");
        EXPECT_EQ(form->StatusBar1->PanelRect(i).left(), left);
        left += widths[i];
    }
    // The last panel keeps its set width of 50 but is drawn from 250 to the end of the bar; up to
    // 4 pixels may be missing at the right edge.
    EXPECT_GE(form->StatusBar1->PanelRect(3).right(), form->StatusBar1->Width() - 4);
}

// Panels 0 and 1 are 50 pixels wide; the largest size a picture can have,
// written with the widest digit of the bar's font, must fit in them uncut.
TEST(MainWindow, StatusPanelsShowTheLargestPictureSizeUncut) {
    FormFixture form;
    const QFontMetrics metrics(form->StatusBar1->Widget()->font());
    // Digits may differ in width in some fonts. Where they are all alike, the comparison never
    // succeeds and the zero stays.
    QChar widest = '0';
    for (QChar digit : QStringLiteral("0123456789"))
        if (metrics.horizontalAdvance(digit) > metrics.horizontalAdvance(widest)) widest = digit;
    for (int panel : {0, 1}) {
        // Five copies of the widest digit make the longest number, for example "X=00000" when no
        // digit is wider than zero.
        const QString text = (panel == 0 ? QStringLiteral("X=") : QStringLiteral("Y=")) + QString(5, widest);
        SCOPED_TRACE(text.toStdString());
        const QRect room = form->StatusBar1->PanelTextRect(panel);
        EXPECT_LE(metrics.horizontalAdvance(text), room.width());
        // The advance checked above is how far the pen moves, while the inked part of the last
        // digit may reach beyond it. Both have to fit; right() is the last pixel column, hence the
        // 1 taken off.
        EXPECT_LE(metrics.boundingRect(text).right(), room.width() - 1);
        EXPECT_LE(metrics.height(), room.height());
    }
}

TEST(MainWindow, LargePictureScrollsAndTheStatusBarStaysAtTheBottom) {
    FormFixture form;
    SetPicture(*form, 2000, 1000, [](int, int) { return clWhite; });
    EXPECT_EQ(form->Image1->Width(), 2000);
    EXPECT_EQ(form->Image1->Height(), 1000);
    QScrollArea* scroll = form->ScrollArea();
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    // The scrolled content ends at Image1's far edge, 152 + 2000 = 2152 across and 56 + 1000 =
    // 1056 down. The scroll range is whatever part of that the viewport cannot show.
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 152 + 2000 - scroll->viewport()->width());
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 56 + 1000 - scroll->viewport()->height());

    // The bar sits right under the scrolled part, does not scroll, and spans
    // it; its last panel still reaches its right end.
    const QRect viewport = scroll->viewport()->geometry();
    // Scrolled to the very end, a bar that belonged to the scrolled content would have moved away
    // from the position checked next.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // QRect's bottom() is the last row inside the rectangle, so the first row below it is one
    // more.
    EXPECT_EQ(form->StatusBar1->Top(), viewport.bottom() + 1);
    // From top to bottom the client area holds the viewport, the status bar and the horizontal
    // scroll bar, with nothing left over.
    EXPECT_EQ(form->StatusBar1->Top() + form->StatusBar1->Height() + scroll->horizontalScrollBar()->height(),
              form->ClientHeight());
    EXPECT_EQ(form->StatusBar1->Width(), viewport.width());
    EXPECT_GE(form->StatusBar1->PanelRect(3).right(), form->StatusBar1->Width() - 4);
}

TEST(MainWindow, MenusHoldTheirItemsWithExactCaptionsAndNoShortcuts) {
    FormFixture form;
    auto* bar = form->Widget()->findChild<QMenuBar*>();
    // Stops the test here, as the pointer is used below and a failed EXPECT would go on to
    // dereference null.
    ASSERT_NE(bar, nullptr);
    const struct {
        const char* title;
        std::vector<std::string> items;
    } menus[] = {{"檔案", {"開啟", "存檔", "結束"}}, {"影像處理", {"清除影像", "灰階", "高通濾波"}}};
    const QList<QAction*> top = bar->actions();
    ASSERT_EQ(top.size(), 2);
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(menus[m].title);
        EXPECT_EQ(top[m]->text().toStdString(), menus[m].title);
        ASSERT_NE(top[m]->menu(), nullptr);
        std::vector<std::string> items;
        for (QAction* a : top[m]->menu()->actions()) {
            // Three things are ruled out for each entry: being a separator, having a shortcut key,
            // and having a letter marked for Alt by an ampersand in its text.
            EXPECT_FALSE(a->isSeparator());
            EXPECT_TRUE(a->shortcut().isEmpty());
            EXPECT_TRUE(QKeySequence::mnemonic(a->text()).isEmpty());
            items.push_back(a->text().toStdString());
        }
        // Comparing whole vectors checks the number of entries and their order together with the
        // captions.
        EXPECT_EQ(items, menus[m].items);
    }
    // Ties two components to their entries: N2 must be the first of the file menu, N22 the third
    // of the image menu.
    EXPECT_EQ(form->N2->Action(), top[0]->menu()->actions()[0]);
    EXPECT_EQ(form->N22->Action(), top[1]->menu()->actions()[2]);
}

TEST(MainWindow, MenuCaptionWithAnAmpersandShowsItLiterally) {
    FormFixture form;
    form->N14->SetCaption("A&B");
    // Qt takes a single ampersand in an action's text as the mark of a mnemonic, so "A&B" passed
    // on unchanged would give Alt+B. The caption has to be escaped on its way to the action.
    EXPECT_TRUE(QKeySequence::mnemonic(form->N14->Action()->text()).isEmpty());
    // With no icon text set, Qt derives it from the text by removing the mnemonic marks, which
    // gives the caption as the user sees it.
    EXPECT_EQ(form->N14->Action()->iconText().toStdString(), "A&B");
}

TEST(MainWindow, FormCreateSetsUpTheViewAndBothDialogs) {
    FormFixture form;
    EXPECT_TRUE(form->Image1->AutoSize());
    // There is no graphic at all at the start, not an empty bitmap; several command tests below
    // depend on that difference.
    EXPECT_EQ(form->Image1->Picture()->Graphic(), nullptr);
    for (TOpenDialog* dialog :
         {static_cast<TOpenDialog*>(form->OpenPictureDialog1), static_cast<TOpenDialog*>(form->SavePictureDialog1)}) {
        SCOPED_TRACE(dialog->Name());
        EXPECT_EQ(dialog->InitialDir(), "c:\\");
        // The filter is a list of description and pattern pairs, so this string holds three
        // entries. FilterIndex counts them from 1, which makes BMP the one chosen first.
        EXPECT_EQ(dialog->Filter(), "BMP files (*.bmp)|*.bmp|JPG(*.jpg)|*.jpg|All files (*.*)|*.*");
        EXPECT_EQ(dialog->FilterIndex(), 1);
    }
}

// --- The commands -----------------------------------------------------------

TEST(Commands, ClearTurnsThePictureWhiteAndKeepsItsSize) {
    FormFixture form;
    // None of these colours is white, for example 20, 20, 7 at (2, 1), so a pixel the command
    // missed cannot pass for a cleared one.
    SetPicture(*form, 3, 2, [](int x, int y) { return RGBColor(std::uint8_t(10 * x), std::uint8_t(20 * y), 7); });
    ModalWatcher watcher;
    form->N14->Action()->trigger();
    EXPECT_TRUE(watcher.Seen().empty());
    ASSERT_EQ(form->Image1->Picture()->Width(), 3);
    ASSERT_EQ(form->Image1->Picture()->Height(), 2);
    TBitmap* bitmap = form->Image1->Picture()->Bitmap();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(bitmap->GetPixel(x, y), clWhite) << x << "," << y;
    // Lets pending paint events run, so that the window shows the cleared picture before it is
    // captured.
    QApplication::processEvents();
    EXPECT_EQ(ColorAt(ClientOnScreen(*form), 152 + 2, 56 + 1), RGBColor(255, 255, 255));
}

TEST(Commands, ClearBeforeAnyPictureLeavesAnEmptyBitmapAndNoArea) {
    FormFixture form;
    form->N14->Action()->trigger();
    // The command has put a bitmap where there was no graphic. The cast tells that from both null
    // and another kind of graphic.
    auto* bitmap = dynamic_cast<TBitmap*>(form->Image1->Picture()->Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->Empty());
    EXPECT_EQ(form->Image1->Width(), 0);
    EXPECT_EQ(form->Image1->Height(), 0);
}

TEST(Commands, ClearOnAPictureWithoutBitmapReportsTheError) {
    FormFixture form;
    // A JPEG graphic is not a bitmap, which is the state that the clear command refuses.
    form->Image1->Picture()->SetGraphic(std::make_unique<TJPEGImage>());
    ModalWatcher watcher;
    form->N14->Action()->trigger();
    EXPECT_EQ(watcher.Seen(), std::vector{ErrorBox("Can only modify an image if it contains a bitmap.")});
    // The refused command must leave the JPEG graphic in place. The high-pass command differs: it
    // replaces one by an empty bitmap.
    EXPECT_NE(dynamic_cast<TJPEGImage*>(form->Image1->Picture()->Graphic()), nullptr);
}

TEST(Commands, GrayscaleConvertsDrawsTheTimeAndSaysDone) {
    FormFixture form;
    SetPicture(*form, 4, 3, [](int x, int) { return x == 0 ? RGBColor(10, 20, 31) : RGBColor(0, 0, 255); });
    ModalWatcher watcher;
    QImage whileOpen;
    // The capture has to happen while the box is open, because the state of the window at that
    // moment is what is checked, not what it shows after the command returns.
    watcher.onDialog = [&](QWidget*, const SeenDialog&) { whileOpen = ClientOnScreen(*form); };
    form->N8->Action()->trigger();
    EXPECT_EQ(watcher.Seen(), std::vector{Message("Done")});
    TBitmap* bitmap = form->Image1->Picture()->Bitmap();
    // The gray value is the mean of the three channels: (10 + 20 + 31) / 3 = 20.3, stored as 20,
    // which is 14 in hexadecimal, in each channel.
    EXPECT_EQ(bitmap->GetPixel(0, 2), TColor(0x00141414));
    // Pure blue gives (0 + 0 + 255) / 3 = 85.
    EXPECT_EQ(bitmap->GetPixel(3, 0), GrayColor(85));

    // The time text is on the window when the box opens: dark pixels in the
    // character cells at (10, 10), which are filled with the window colour.
    ASSERT_FALSE(whileOpen.isNull());
    // The actual time is not known, so "0:00" gives the size of the area to search.
    const int textWidth = form->Canvas()->TextWidth("0:00");
    const int textHeight = form->Canvas()->TextHeight("0:00");
    int dark = 0;
    for (int y = 10; y < 10 + textHeight; ++y)
        for (int x = 10; x < 10 + textWidth; ++x)
            if (qGray(whileOpen.pixel(x, y)) < 100) ++dark;
    // A low limit is enough: it tells drawn characters from an empty background without depending
    // on how the font looks.
    EXPECT_GT(dark, 10);
    // And the converted picture is shown by then.
    EXPECT_EQ(ColorAt(whileOpen, 152 + 3, 56 + 1), GrayColor(85));
}

TEST(Commands, GrayscaleBeforeAnyPictureTouchesNothingAndStillSaysDone) {
    FormFixture form;
    ModalWatcher watcher;
    form->N8->Action()->trigger();
    EXPECT_EQ(watcher.Seen(), std::vector{Message("Done")});
    // Unlike the clear command, this one must not create a bitmap when there is none.
    EXPECT_EQ(form->Image1->Picture()->Graphic(), nullptr);
}

TEST(Commands, TimeTextIsDrawnOnceOverEarlierTextWithoutErasingIt) {
    FormFixture form;
    // Counts the dark pixels of a rectangle. The ends x1 and y1 are not included, so two areas
    // that share an edge do not count a pixel twice.
    auto inkIn = [](const QImage& image, int x0, int x1, int y0, int y1) {
        int dark = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (qGray(image.pixel(x, y)) < 100) ++dark;
        return dark;
    };
    TFormCanvas* canvas = form->Canvas();
    const int h = canvas->TextHeight("0");
    // The first text has one character more than the second, so its last part lies outside the
    // cells of the later text.
    const int wide = canvas->TextWidth("10:05"), narrow = canvas->TextWidth("0:03");
    canvas->TextOut(10, 10, "10:05");
    canvas->TextOut(10, 10, "0:03");
    const QImage both = ClientOnScreen(*form);
    // The right-hand end of the wider, earlier text is still there.
    EXPECT_GT(inkIn(both, 10 + narrow, 10 + wide, 10, 10 + h), 0);
    EXPECT_GT(inkIn(both, 10, 10 + narrow, 10, 10 + h), 0);

    // Nothing keeps it: a repaint of that area clears it.
    form->ClientWidget()->repaint();
    // repaint() paints at once, so the capture needs no event processing in between.
    EXPECT_EQ(inkIn(ClientOnScreen(*form), 10, 10 + wide, 10, 10 + h), 0);
}

TEST(Commands, HighPassFiltersInPlaceAndSaysOperationIsDone) {
    FormFixture form;
    SetPicture(*form, 3, 3, [](int x, int y) { return x == 1 && y == 1 ? GrayColor(50) : GrayColor(40); });
    ModalWatcher watcher;
    form->N22->Action()->trigger();
    EXPECT_EQ(watcher.Seen(), std::vector{Message("Operation is done!")});
    // With 50 in the middle and eight neighbours of 40, the expected 130 equals 9 * 50 - 8 * 40.
    EXPECT_EQ(form->Image1->Picture()->Bitmap()->GetPixel(1, 1), GrayColor(130));
    // A corner has no full ring of neighbours and must keep its value, here 40.
    EXPECT_EQ(form->Image1->Picture()->Bitmap()->GetPixel(0, 0), GrayColor(40));
}

TEST(Commands, HighPassOnAPictureWithoutBitmapLeavesAnEmptyBitmapAndTheViewsSize) {
    FormFixture form;
    // Gives the view a size other than 0 x 0 first; otherwise a kept size could not be told from a
    // lost one at the end.
    SetPicture(*form, 20, 10, [](int, int) { return clBlack; });
    form->Image1->Picture()->SetGraphic(std::make_unique<TJPEGImage>());
    ModalWatcher watcher;
    form->N22->Action()->trigger();
    EXPECT_EQ(watcher.Seen(), std::vector{Message("Operation is done!")});
    auto* bitmap = dynamic_cast<TBitmap*>(form->Image1->Picture()->Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->Empty());
    EXPECT_EQ(form->Image1->Width(), 20);
    EXPECT_EQ(form->Image1->Height(), 10);
}

TEST(Commands, WindowWorksAsBeforeAfterAnErrorBox) {
    FormFixture form;
    form->Image1->Picture()->SetGraphic(std::make_unique<TJPEGImage>());
    ModalWatcher watcher;
    form->N14->Action()->trigger();
    // This command puts an empty bitmap in place of the JPEG graphic, so the clear command after
    // it finds a bitmap and shows no box. Three triggers therefore give two boxes.
    form->N22->Action()->trigger();
    form->N14->Action()->trigger();
    EXPECT_EQ(watcher.Seen(), (std::vector{ErrorBox("Can only modify an image if it contains a bitmap."),
                                           Message("Operation is done!")}));
}

// The test makes an application object of its own, which takes over from the
// one the other tests share and hands back when it goes: the shared one never
// gets a main form or ends its loop, whatever order the tests run in.
TEST(Exit, ExitClosesTheMainFormAndEndsTheMessageLoop) {
    // Kept so that the end of the test can check that the very same object is back in charge.
    TApplication* const shared = Application;
    int argc = 1;
    char name[] = "pictoval";
    char* argv[] = {name, nullptr};
    {
        // Construction alone makes this object the global Application; the end of the block
        // destroys it and gives the place back.
        TApplication application(argc, argv);
        ASSERT_EQ(Application, &application);
        // The first form created this way becomes the main form, and the global Form1 is set to
        // it.
        application.CreateForm(Form1);
        ASSERT_EQ(application.MainForm(), Form1);
        ModalWatcher watcher;
        bool ran = false;
        // Has to be queued before Run(), which does not return until the loop ends. The timer
        // fires inside the running loop, where the exit item is then triggered.
        QTimer::singleShot(50, [&] {
            ran = true;
            Form1->N4->Action()->trigger();
        });
        // Returning from here is itself part of the check: if the exit item did not end the loop,
        // the test would hang at this line.
        application.Run();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(application.Terminated());
        EXPECT_TRUE(watcher.Seen().empty());
        // The application forgets a main form that goes.
        delete Form1;
        // Deleting the form leaves the global pointing at freed memory, so it is cleared by hand.
        Form1 = nullptr;
        EXPECT_EQ(application.MainForm(), nullptr);
    }
    EXPECT_EQ(Application, shared);
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_FALSE(Application->Terminated());
    // Errors are reported by the shared application again.
    FormFixture form;
    // Replaces the open command's handler by one that throws, which sends an error through the
    // application without a picture or a file.
    form->N2->OnClick = [](TObject*) { throw Exception("after"); };
    ModalWatcher watcher;
    form->N2->Action()->trigger();
    // The thrown text has no full stop; the box is expected to show it with one added.
    EXPECT_EQ(watcher.Seen(), std::vector{ErrorBox("after.")});
}

}  // namespace
