/*
 * Checks how the form, its message and file dialogs and its mouse handling behave on top of Qt, by
 * driving real widgets with simulated input. A test that opens a dialog sets up a ModalWatcher
 * first, since the opening call returns only once the modal dialog is closed. The watcher's
 * onDialog callback inspects or operates the dialog while it is open, and Seen() is compared
 * afterwards. The mouse tests send events to the top-level window and compare the log that the
 * view's handlers write. Many tests run a table of cases, often on one shared form, so state left
 * by one row can reach the next.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListView>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <stdexcept>

#include "support/gui/GuiTestSupport.h"
#include "ops/Operations.h"

namespace {

// --- Error reporting --------------------------------------------------------

TEST(ErrorBox, AppendsAPeriodOnlyAfterCharactersAboveIt) {
    // The last character decides: a period is added only if its code is greater than that of '.',
    // 0x2E. So '/' (0x2F), '3' (0x33), ':' (0x3A) and '?' (0x3F) get one, while '!' (0x21), ')'
    // (0x29), ',' (0x2C), '-' (0x2D), space and tab do not, and a period is not doubled. Empty
    // text stays empty. The Chinese row ends in a UTF-8 byte above 0x7F, which a comparison of
    // signed chars would take for negative and leave without its period.
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Can only modify an image if it contains a bitmap", "Can only modify an image if it contains a bitmap."},
        {"Bitmap image is not valid.", "Bitmap image is not valid."},
        {"You didn't pick up a picture!!!", "You didn't pick up a picture!!!"},
        {"Unknown picture file extension (.txt)", "Unknown picture file extension (.txt)"},
        {"Really?", "Really?."},
        {"JPEG error #53", "JPEG error #53."},
        {"Cannot open file /tmp/a:", "Cannot open file /tmp/a:."},
        {"ends in a comma,", "ends in a comma,"},
        {"ends in a dash-", "ends in a dash-"},
        {"ends in a slash/", "ends in a slash/."},
        {"ends in a space ", "ends in a space "},
        {"ends in a tab\t", "ends in a tab\t"},
        {"", ""},
        {"無法開啟檔案", "無法開啟檔案."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ErrorBoxText(c.message), c.shown);
    }
}

// Each row makes N2's click handler throw something else and then triggers the menu action. Text
// from EInvalidOperation and std::runtime_error gets the same closing period, a thrown int still
// opens a box but with empty text, and EAbort opens none. One form serves all rows, so each row
// also shows that the form survived the one before.
TEST(ErrorBox, ExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
    FormFixture form;
    const struct {
        std::function<void()> raise;
        std::vector<SeenDialog> seen;
    } cases[] = {
        {[] { throw EInvalidOperation("Can only modify an image if it contains a bitmap"); },
         {ErrorBox("Can only modify an image if it contains a bitmap.")}},
        {[] { throw Exception(""); }, {ErrorBox("")}},
        {[] { throw EAbort("silent"); }, {}},
        {[] { throw std::runtime_error("not one of ours"); }, {ErrorBox("not one of ours.")}},
        {[] { throw 42; }, {ErrorBox("")}},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(i++);
        bool after = false;
        // The handler holds references to this row's locals, so N2 may be triggered only within
        // the same pass of the loop.
        form->N2->OnClick = [&](TObject*) {
            c.raise();
            // Reached only if raise returns, so a true value would mean that the exception did not
            // leave the handler.
            after = true;
        };
        ModalWatcher watcher;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QString okText;
        // The box's properties are copied out here because the box is only sure to exist during
        // the callback; the checks run after the trigger has returned.
        watcher.onDialog = [&](QWidget* dialog, const SeenDialog&) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                icon = box->icon();
                buttons = box->standardButtons();
                if (QAbstractButton* ok = box->button(QMessageBox::Ok)) okText = ok->text();
            }
        };
        form->N2->Action()->trigger();
        EXPECT_EQ(watcher.Seen(), c.seen);
        EXPECT_FALSE(after);
        // Without a box the callback does not run, and icon, buttons and okText keep their initial
        // values, so the EAbort row has nothing to compare.
        if (!c.seen.empty()) {
            EXPECT_EQ(icon, QMessageBox::Critical);
            EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            // "OK" also where Qt's own texts are translated.
            EXPECT_EQ(okText, "OK");
        }
    }
    // The window takes commands again at once.
    ModalWatcher watcher;
    // N8 keeps its own handler, which shows "Done"; seeing that message proves that a normal
    // command still runs after all the failures above.
    form->N8->Action()->trigger();
    EXPECT_EQ(watcher.Seen(), std::vector{Message("Done")});
}

// The form is built by hand because OnCreate has to be replaced between the constructor and
// AfterConstruction, which runs it.
TEST(ErrorBox, FailureInFormCreateIsReportedAndStartUpGoesOn) {
    auto form = std::make_unique<TForm1>(nullptr);
    form->OnCreate = [](TObject*) { throw EInvalidOperation("Cannot create the view"); };
    ModalWatcher watcher;
    // An exception that got out of this call would fail the test here, so reaching the next line
    // is part of what is tested.
    form->AfterConstruction();
    EXPECT_EQ(watcher.Seen(), std::vector{ErrorBox("Cannot create the view.")});
}

// --- The message dialog -----------------------------------------------------

TEST(MessageDialog, ShowsTheTextUnderTheTitleWithOneDefaultOkButton) {
    // Each key has to close the dialog by itself, so the message is opened anew for every row.
    const struct {
        Qt::Key key;
        const char* name;
    } closers[] = {{Qt::Key_Return, "Return"}, {Qt::Key_Escape, "Escape"}, {Qt::Key_Space, "Space on OK"}};
    for (const auto& closer : closers) {
        SCOPED_TRACE(closer.name);
        ModalWatcher watcher;
        // A failed ASSERT inside the callback leaves only the callback. The flag, set on its last
        // line, shows that the callback ran to its end and the key was sent.
        bool checked = false;
        watcher.onDialog = [&](QWidget* dialog, const SeenDialog&) {
            const auto buttons = dialog->findChildren<QPushButton*>();
            ASSERT_EQ(buttons.size(), 1);
            EXPECT_EQ(buttons[0]->text(), "OK");
            EXPECT_TRUE(buttons[0]->isDefault());
            EXPECT_TRUE(dialog->isModal());
            // No icon: the only label is the text.
            EXPECT_EQ(dialog->findChildren<QLabel*>().size(), 1);
            const QRect screen = dialog->screen()->geometry();
            // Centres are whole pixels, so halving an odd or even width can shift them slightly;
            // two pixels of difference are allowed. Only the horizontal position is checked.
            EXPECT_LE(std::abs(dialog->frameGeometry().center().x() - screen.center().x()), 2);
            // Return and Escape go to the dialog, which must find the default or cancelling button
            // by itself, while Space works only on the button that receives it.
            QTest::keyClick(closer.key == Qt::Key_Space ? static_cast<QWidget*>(buttons[0]) : dialog, closer.key);
            checked = true;
        };
        ShowMessage("Done");
        EXPECT_TRUE(checked);
        EXPECT_EQ(watcher.Seen(), std::vector{Message("Done")});
    }
}

TEST(MessageDialog, WrapsLongTextAtHalfTheScreenAndKeepsLineBreaks) {
    std::string longText;
    // Ten words of 6 characters and fifty of 7, each with its space, make 410 characters without a
    // line break, enough to need wrapping at half the screen's width.
    for (int i = 0; i < 60; ++i) longText += "word" + std::to_string(i) + " ";
    longText += "\nlast line";
    ModalWatcher watcher;
    int labelWidth = 0, labelHeight = 0, screenWidth = 0;
    watcher.onDialog = [&](QWidget* dialog, const SeenDialog&) {
        auto* label = dialog->findChild<QLabel*>(kMessageTextName);
        labelWidth = label->width();
        labelHeight = label->height();
        screenWidth = dialog->screen()->geometry().width();
    };
    ShowMessage(longText);
    ASSERT_EQ(watcher.Seen().size(), 1u);
    // Wrapping is a matter of display only: the dialog's text must still be the string passed in,
    // with no line breaks added.
    EXPECT_EQ(watcher.Seen()[0].text, longText);
    EXPECT_LE(labelWidth, screenWidth / 2);
    // Without wrapping the text would take two lines, the long one and "last line". More than
    // three line heights therefore shows that the long one was broken up.
    EXPECT_GT(labelHeight, 3 * QFontMetrics(QApplication::font("QMessageBox")).height());
}

// --- The application object ---------------------------------------------------

TEST(ApplicationObject, TitleComesFromTheExecutablesName) {
    // The title is what follows the last slash, cut at the first dot, with every letter after the
    // first made lower case. "/a.b/MyTool.tar.gz" gives "MyTool", then "Mytool"; the dot in the
    // folder's name does not count. The first letter keeps its case, so "pictoval" is not
    // capitalised, and a name that begins with a dot leaves an empty title. Lowering must work on
    // characters, not bytes, to keep the "Ä" of "ÄBC" whole.
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/usr/bin/pictoval", "pictoval"},
        {"/opt/PICTOVAL.EXE", "Pictoval"},
        {"/a.b/MyTool.tar.gz", "Mytool"},
        {"Project1", "Project1"},
        {"/x/.hidden", ""},
        {"/x/ÄBC", "Äbc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TitleFromExecutable(c.path), c.title);
    }
    // The running program's title follows the same rule, so this line depends on the test
    // executable being named pictoval_gui_tests.
    EXPECT_EQ(Application->Title(), "pictoval_gui_tests");
}

TEST(ApplicationObject, IconIsA32By32Picture) {
    const QIcon icon = Application->Icon();
    ASSERT_FALSE(icon.isNull());
    // A non-null icon could still lack this size and be scaled from another, so the size itself is
    // looked for.
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST(ApplicationObject, TickCountAdvancesInMilliseconds) {
    const std::uint32_t t0 = GetTickCount();
    QTest::qWait(30);
    // The lower bound of 25 leaves room for a coarse clock around the 30 ms wait. The upper bound
    // catches a wrong unit: in microseconds the same wait would come to about 30000.
    const std::uint32_t elapsed = ElapsedMs(t0, GetTickCount());
    EXPECT_GE(elapsed, 25u);
    EXPECT_LT(elapsed, 10000u);
}

// --- Mouse routing ------------------------------------------------------------

struct MouseStep {
    enum Kind { Press, Move, Release, DoubleClick } kind;
    // Run uses this only for presses, releases and double clicks; moves carry NoButton as a
    // filler.
    Qt::MouseButton button;
    int x, y;  // in the view's coordinates
};

// Fixture whose handlers on Image1 turn each event the view receives into a line such as "down L
// 10,10". Run replays a list of steps, and the test compares the log with what the view should
// have heard; an event that went elsewhere shows as a missing line.
class MouseRouting : public testing::Test {
protected:
    void SetUp() override {
        // The picture gives the view its area. With 100 by 80 pixels the points from 0,0 to 99,79
        // lie over the view, so 150,40 and 5,300 in the cases lie outside it.
        SetPicture(*form, 100, 80, [](int, int) { return clWhite; });
        auto name = [](TMouseButton b) { return b == mbLeft ? "L" : b == mbRight ? "R" : "M"; };
        // The handlers outlive SetUp, so the local helper name is captured by copy; a reference to
        // it would dangle.
        form->Image1->OnMouseDown = [=, this](TObject*, TMouseButton b, TShiftState, int x, int y) {
            Log("down " + std::string(name(b)) + " " + std::to_string(x) + "," + std::to_string(y));
            // Thrown after the line is logged, so a failing press still appears in the log.
            if (throwOnDown) throw Exception("down failed");
        };
        form->Image1->OnMouseMove = [this](TObject*, TShiftState, int x, int y) {
            Log("move " + std::to_string(x) + "," + std::to_string(y));
            if (throwOnMove) throwOnMove();
        };
        form->Image1->OnMouseUp = [=, this](TObject*, TMouseButton b, TShiftState, int x, int y) {
            Log("up " + std::string(name(b)) + " " + std::to_string(x) + "," + std::to_string(y));
        };
    }

    void Log(const std::string& s) { log.push_back(s); }

    void Run(const std::vector<MouseStep>& steps) {
        // Events go to the window, not to the view's widget, so that Qt and the form decide who
        // receives them. Sending them straight to the view would bypass the routing under test.
        QWindow* window = form->Widget()->windowHandle();
        for (const MouseStep& s : steps) {
            // Steps are given in the view's coordinates and may lie outside it: x = -7 becomes the
            // window point seven pixels left of the view's edge.
            const QPoint at = form->Image1->Widget()->mapTo(form->Widget(), QPoint(s.x, s.y));
            switch (s.kind) {
                case MouseStep::Press: QTest::mousePress(window, s.button, {}, at); break;
                case MouseStep::Move: QTest::mouseMove(window, at); break;
                case MouseStep::Release: QTest::mouseRelease(window, s.button, {}, at); break;
                case MouseStep::DoubleClick: QTest::mouseDClick(window, s.button, {}, at); break;
            }
        }
    }

    FormFixture form;
    std::vector<std::string> log;
    // While true, every press on the view fails after it has been logged.
    bool throwOnDown = false;
    // Called at the end of each logged move; empty means that moves succeed.
    std::function<void()> throwOnMove;
};

constexpr auto P = MouseStep::Press;
constexpr auto M = MouseStep::Move;
constexpr auto R = MouseStep::Release;

TEST_F(MouseRouting, OnlyALeftButtonPressCapturesTheMouse) {
    const Qt::MouseButton L = Qt::LeftButton, Rt = Qt::RightButton, Mid = Qt::MiddleButton, No = Qt::NoButton;
    // Each row pairs the steps sent with the lines the view must log. In the left drag, the moves
    // to -7,40 and 150,40 and the release at 150,40 are all logged although they lie outside, but
    // the next move to 160,40 is not, because the release ended the capture. In the right drag
    // only 20,20 is logged after the press; the release at -5,5 goes unheard. Every row releases
    // what it pressed, so the next starts with no button down.
    const struct {
        const char* name;
        std::vector<MouseStep> steps;
        std::vector<std::string> expected;
    } cases[] = {
        {"moves without a button reach the view only over it",
         {{M, No, 5, 5}, {M, No, -20, 5}, {M, No, 5, 300}},
         {"move 5,5"}},
        // The pointer comes to a press point before it is pressed there.
        {"a left drag goes on outside the view, and its release reaches it",
         {{M, No, 10, 10}, {P, L, 10, 10}, {M, No, -7, 40}, {M, No, 150, 40}, {R, L, 150, 40}, {M, No, 160, 40}},
         {"move 10,10", "down L 10,10", "move -7,40", "move 150,40", "up L 150,40"}},
        {"a right drag outside the view is not seen, back over it it is",
         {{M, No, 10, 10}, {P, Rt, 10, 10}, {M, No, -7, 40}, {M, No, 20, 20}, {M, No, -5, 5}, {R, Rt, -5, 5}},
         {"move 10,10", "down R 10,10", "move 20,20"}},
        {"a middle drag likewise",
         {{M, No, 10, 10}, {P, Mid, 10, 10}, {M, No, 200, 40}, {R, Mid, 200, 40}},
         {"move 10,10", "down M 10,10"}},
        {"a right release over the view reaches it",
         {{M, No, 10, 10}, {P, Rt, 10, 10}, {M, No, 30, 30}, {R, Rt, 30, 30}},
         {"move 10,10", "down R 10,10", "move 30,30", "up R 30,30"}},
        {"during a left capture the right button reaches the view anywhere",
         {{M, No, 10, 10}, {P, L, 10, 10}, {M, No, -7, 40}, {P, Rt, -7, 40}, {R, Rt, -7, 40}, {R, L, -7, 40}},
         {"move 10,10", "down L 10,10", "move -7,40", "down R -7,40", "up R -7,40", "up L -7,40"}},
        {"a left press away from the view during a right drag is not the view's",
         {{M, No, 10, 10},
          {P, Rt, 10, 10},
          {M, No, -7, 40},
          {P, L, -7, 40},
          {M, No, -9, 40},
          {R, L, -9, 40},
          {R, Rt, -9, 40}},
         {"move 10,10", "down R 10,10"}},
        {"each press of a double click is one press",
         {{M, No, 12, 13}, {MouseStep::DoubleClick, L, 12, 13}},
         {"move 12,13", "down L 12,13", "up L 12,13", "down L 12,13", "up L 12,13"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Run(c.steps);
        EXPECT_EQ(log, c.expected);
        // However a row ends, no capture may be left over, or the next row's moves outside the
        // view would be logged.
        EXPECT_FALSE(form->Image1->MouseCapture());
        // Let Qt forget the last click, so that cases do not make double
        // clicks together.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 10);
    }
}

TEST_F(MouseRouting, WindowedControlsAboveTheViewTakeTheirEvents) {
    // The taller picture makes the view reach below the status bar's top edge, so that the two
    // overlap.
    SetPicture(*form, 500, 500, [](int, int) { return clWhite; });
    log.clear();
    // The status bar lies over the view's lower part.
    const int underBar = form->StatusBar1->Top() - form->Image1->Top() + 5;
    Run({{M, Qt::NoButton, 100, underBar}, {M, Qt::NoButton, 100, underBar - 20}});
    // The move over the bar leaves no line at all, although the view extends beneath it.
    EXPECT_EQ(log, std::vector<std::string>{"move 100," + std::to_string(underBar - 20)});
}

TEST_F(MouseRouting, ViewWithoutAreaReceivesNothing) {
    // SetUp has already given the fixture's form a picture, so a second form without one is needed
    // here. Its handlers write to the fixture's log.
    FormFixture fresh;
    fresh->Image1->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { Log("down"); };
    fresh->Image1->OnMouseMove = [this](TObject*, TShiftState, int, int) { Log("move"); };
    QWindow* window = fresh->Widget()->windowHandle();
    const QPoint designed = fresh->Image1->Widget()->mapTo(fresh->Widget(), QPoint(0, 0));
    // Offsets from the view's top left corner: the corner itself, a point just inside where a
    // picture would start, and one further away.
    for (const QPoint d : {QPoint(0, 0), QPoint(5, 5), QPoint(160, 150)}) {
        QTest::mouseMove(window, designed + d);
        QTest::mouseClick(window, Qt::LeftButton, {}, designed + d);
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(MouseRouting, ErrorWhileTheLeftButtonIsHeldEndsTheCaptureBeforeTheBoxOpens) {
    // The log is compared as it stood when the box opened, in beforeBox. An "up" line there means
    // the view was told of a release, at the place of the failing event, before the user saw the
    // error. In the first row the move to 20,20 fails, so "up L 20,20" must already be logged
    // although the button is still down.
    const struct {
        const char* name;
        bool onDown;
        std::function<void()> raise;
        std::vector<std::string> beforeBox;
        std::vector<SeenDialog> seen;
    } cases[] = {
        {"in the move handler",
         false,
         [] { throw Exception("boom"); },
         {"move 10,10", "down L 10,10", "move 20,20", "up L 20,20"},
         {ErrorBox("boom.")}},
        {"in the press handler",
         true,
         nullptr,
         {"move 10,10", "down L 10,10", "up L 10,10"},
         {ErrorBox("down failed.")}},
        {"a silent failure", false, [] { throw EAbort(""); }, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        throwOnDown = c.onDown;
        // The first move, to 10,10, has to succeed in every row, so the failing move handler is
        // installed only after the press.
        throwOnMove = nullptr;
        ModalWatcher watcher;
        std::vector<std::string> atBox;
        // Stays empty if no dialog opens, which is what the silent row expects.
        watcher.onDialog = [&](QWidget*, const SeenDialog&) { atBox = log; };
        QWindow* window = form->Widget()->windowHandle();
        auto at = [&](int x, int y) { return form->Image1->Widget()->mapTo(form->Widget(), QPoint(x, y)); };
        QTest::mouseMove(window, at(10, 10));
        QTest::mousePress(window, Qt::LeftButton, {}, at(10, 10));
        // Only the press may fail; cleared so that a later press in the table succeeds unless its
        // row asks otherwise.
        throwOnDown = false;
        if (c.raise) {
            throwOnMove = c.raise;
            QTest::mouseMove(window, at(20, 20));
            // Removed after one failing move, so that moves that follow cannot open another box.
            throwOnMove = nullptr;
        }
        EXPECT_EQ(watcher.Seen(), c.seen);
        EXPECT_EQ(atBox, c.beforeBox);
        EXPECT_FALSE(form->Image1->MouseCapture());
        if (c.seen.empty()) {
            // Silent, yet the capture ended all the same.
            EXPECT_EQ(log.back(), "up L 20,20");
        }
        // With the capture gone, the view hears nothing outside itself.
        const std::size_t before = log.size();
        QTest::mouseMove(window, at(-30, 40));
        // Matches the press above, so the next row starts with the button up. The view has already
        // had its "up" and must not get a second one.
        QTest::mouseRelease(window, Qt::LeftButton, {}, at(-30, 40));
        EXPECT_EQ(log.size(), before);
        // Every row presses at 10,10, so without this pause two rows could join into a double
        // click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 10);
    }
}

// --- Picture dialogs ------------------------------------------------------------

TEST(PictureDialogs, FilterSplitsIntoDescriptionsAndPatterns) {
    // Descriptions and patterns alternate between the bars, so six parts make three entries. An
    // empty filter gives no entries, not one blank entry.
    const auto entries = ParseFilter("BMP files (*.bmp)|*.bmp|JPG(*.jpg)|*.jpg|All files (*.*)|*.*");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].description, "BMP files (*.bmp)");
    EXPECT_EQ(entries[0].pattern, "*.bmp");
    EXPECT_EQ(entries[1].description, "JPG(*.jpg)");
    EXPECT_EQ(entries[2].pattern, "*.*");
    EXPECT_TRUE(ParseFilter("").empty());
}

TEST(PictureDialogs, FoldersOnADriveStandForPathsFromTheHomeFolder) {
    // Any drive letter with its colon stands for the home folder; the rest is appended with
    // forward slashes, and no slash is doubled or left at the end. So "C:\pictures\2024" becomes
    // "/home/ann/pictures/2024", and with "/" as home "c:\pictures" becomes "/pictures". A folder
    // without a drive comes back unchanged, even with its backslashes.
    const struct {
        const char* folder;
        const char* home;
        const char* local;
    } cases[] = {
        {"c:\\", "/home/ann", "/home/ann"},
        {"C:\\pictures\\2024", "/home/ann", "/home/ann/pictures/2024"},
        {"c:\\pictures\\", "/home/ann/", "/home/ann/pictures"},
        {"d:", "/home/ann", "/home/ann"},
        {"c:\\", "/", "/"},
        {"c:\\pictures", "/", "/pictures"},
        {"/srv/pictures", "/home/ann", "/srv/pictures"},
        {"", "/home/ann", ""},
        {"relative\\dir", "/home/ann", "relative\\dir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " with the home folder " + c.home);
        EXPECT_EQ(LocalFolder(c.folder, c.home), c.local);
    }
}

// Gives null for any other kind of dialog, so tests check the result before using it where another
// dialog could appear.
QFileDialog* AsFileDialog(QWidget* w) { return qobject_cast<QFileDialog*>(w); }

// Types a name into the dialog's name field, as the user would. (Qt's
// selectFile leaves the field alone once it has the focus.)
void TypeName(QFileDialog* fd, const QString& name) {
    // The object name belongs to Qt's own file dialog, so this works only while the native dialog
    // is off. If the field is missing, the ASSERT leaves just this function and the caller goes
    // on.
    auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
}

// The entries of the list of file types, as the user reads them.
QStringList FileTypesShown(QFileDialog* fd) {
    // Without the combo box the list stays empty, which then fails the caller's comparison.
    QStringList shown;
    if (auto* combo = fd->findChild<QComboBox*>("fileTypeCombo"))
        for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
    return shown;
}

// The names the dialog lists in its folder once it has read it, sorted.
std::vector<std::string> NamesListed(QFileDialog* fd, std::size_t expected) {
    // The expected count only tells how long to wait; it does not trim the result, so surplus
    // names still reach the caller's comparison.
    auto* view = fd->findChild<QListView*>("listView");
    if (!view) return {};
    auto names = [view] {
        std::vector<std::string> listed;
        // Fetched on every call, since the folder shown can change while the dialog is still
        // loading.
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            listed.push_back(view->model()->index(row, 0, root).data().toString().toStdString());
        // Sorted by character code, so capitals come first: "README" stands before "a.bmp" in the
        // expected lists.
        std::sort(listed.begin(), listed.end());
        return listed;
    };
    // The folder is read in the background; a wrong filter shows in the
    // count, so wait for it and then a little more for stragglers.
    (void)QTest::qWaitFor([&] { return names().size() >= expected; }, 3000);
    QTest::qWait(50);
    return names();
}

// "All files (*.*)" lists every file, also names without a dot; the other
// entries still list only their own.
TEST(PictureDialogs, AllFilesEntryListsNamesWithoutADot) {
    FormFixture form;
    TempFolder dir;
    ASSERT_FALSE(dir.Path().empty());
    // Empty files will do, as only the names matter; two of them have no dot.
    for (const char* name : {"README", "sunset", "a.bmp", "notes.txt"}) WriteFileBytes(dir.Path(name), {});
    TOpenPictureDialog* open = form->OpenPictureDialog1;
    open->SetInitialDir(dir.Path());
    const struct {
        int entry;
        QString shown;
        std::vector<std::string> listed;
    } cases[] = {
        {3, "All files (*.*)", {"README", "a.bmp", "notes.txt", "sunset"}},
        {1, "BMP files (*.bmp)", {"a.bmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ModalWatcher watcher;
        std::vector<std::string> listed;
        QString shown;
        watcher.onDialog = [&](QWidget* w, const SeenDialog&) {
            QFileDialog* fd = AsFileDialog(w);
            ASSERT_NE(fd, nullptr);
            // Chosen as the keyboard does in the list of file types.
            auto* combo = fd->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(combo, nullptr);
            // Home goes to the first entry whatever was selected before, then entry - 1 presses of
            // Down reach the wanted one: two for entry 3, none for entry 1.
            QTest::keyClick(combo, Qt::Key_Home);
            for (int i = 1; i < c.entry; ++i) QTest::keyClick(combo, Qt::Key_Down);
            shown = combo->currentText();
            listed = NamesListed(fd, c.listed.size());
        };
        // The callback accepts nothing, so the dialog ends as cancelled.
        EXPECT_FALSE(open->Execute());
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(listed, c.listed);
    }
}

// The user's home folder for the time of a test.
class HomeFolder {
public:
    // Sets HOME for the whole process until the object goes out of scope, when the destructor puts
    // the saved value back, also after a failed ASSERT.
    explicit HomeFolder(const std::string& path) : before_(qgetenv("HOME")) {
        qputenv("HOME", QByteArray::fromStdString(path));
    }
    ~HomeFolder() { qputenv("HOME", before_); }

private:
    QByteArray before_;
};

TEST(PictureDialogs, OpenDialogStartsInTheHomeFolderWithTheBmpEntryAndKeepsTheLastChoice) {
    FormFixture form;
    TempFolder dir, home;
    ASSERT_FALSE(dir.Path().empty());
    ASSERT_FALSE(home.Path().empty());
    // Needs a name, since a temporary would restore HOME at the end of this line. It is declared
    // after home, so HOME is put back before that folder object is destroyed.
    const HomeFolder homeFolder(home.Path());
    TOpenPictureDialog* open = form->OpenPictureDialog1;

    // First use: the home folder, the three entries, the BMP entry. Cancel.
    {
        ModalWatcher watcher;
        watcher.onDialog = [&](QWidget* w, const SeenDialog&) {
            QFileDialog* fd = AsFileDialog(w);
            ASSERT_NE(fd, nullptr);
            // The tests depend on this option: they find the name field, the lists and the buttons
            // as child widgets, which a native dialog does not offer.
            EXPECT_TRUE(fd->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptOpen);
            EXPECT_EQ(fd->directory().absolutePath().toStdString(), home.Path());
            EXPECT_EQ(FileTypesShown(fd), QStringList({"BMP files (*.bmp)", "JPG(*.jpg)", "All files (*.*)"}));
            EXPECT_EQ(fd->selectedNameFilter(), "BMP files (*.bmp)");
            EXPECT_TRUE(fd->defaultSuffix().isEmpty());
        };
        EXPECT_FALSE(open->Execute());
        EXPECT_EQ(watcher.Seen().size(), 1u);
        // Cancelling the first use leaves the name empty and the entry at 1; entries count from 1
        // here.
        EXPECT_EQ(open->FileName(), "");
        EXPECT_EQ(open->FilterIndex(), 1);
    }
    // A typed name of a file that does not exist, with the JPG entry: taken
    // as it is, no extension added.
    const QString typed = QtPath(dir, "pic");
    {
        ModalWatcher watcher;
        watcher.onDialog = [&](QWidget* w, const SeenDialog&) {
            QFileDialog* fd = AsFileDialog(w);
            fd->setDirectory(QString::fromStdString(dir.Path()));
            // The list counts from 0 and FilterIndex from 1, so at(1) is the JPG entry that is
            // reported as 2 below.
            fd->selectNameFilter(fd->nameFilters().at(1));
            TypeName(fd, "pic");
            // QFileDialog makes accept protected, but QDialog has it public. The cast gives
            // access, and the virtual call still runs QFileDialog's version.
            static_cast<QDialog*>(fd)->accept();
        };
        EXPECT_TRUE(open->Execute());
        EXPECT_EQ(open->FileName(), typed.toStdString());
        EXPECT_EQ(open->FilterIndex(), 2);
    }
    // The next use proposes both again; cancelling keeps them.
    {
        ModalWatcher watcher;
        watcher.onDialog = [&](QWidget* w, const SeenDialog&) {
            QFileDialog* fd = AsFileDialog(w);
            EXPECT_EQ(fd->selectedNameFilter(), "JPG(*.jpg)");
            EXPECT_EQ(fd->selectedFiles(), QStringList{typed});
        };
        EXPECT_FALSE(open->Execute());
        EXPECT_EQ(open->FileName(), typed.toStdString());
        EXPECT_EQ(open->FilterIndex(), 2);
    }
}

// The first save also starts in the home folder; after a save the dialog
// proposes the name and folder chosen last.
TEST(PictureDialogs, SaveDialogStartsInTheHomeFolderThenProposesTheLastName) {
    FormFixture form;
    TempFolder dir, home;
    ASSERT_FALSE(home.Path().empty());
    const HomeFolder homeFolder(home.Path());
    TSavePictureDialog* save = form->SavePictureDialog1;
    QStringList folders;
    ModalWatcher watcher;
    watcher.onDialog = [&](QWidget* w, const SeenDialog&) {
        QFileDialog* fd = AsFileDialog(w);
        ASSERT_NE(fd, nullptr);
        folders << fd->directory().absolutePath();
        // The callback serves both uses. The first adds one folder and accepts a name; the second
        // only adds its folder, so that use is cancelled.
        if (folders.size() > 1) return;
        fd->setDirectory(QString::fromStdString(dir.Path()));
        TypeName(fd, "pic");
        static_cast<QDialog*>(fd)->accept();
    };
    EXPECT_TRUE(save->Execute());
    EXPECT_FALSE(save->Execute());
    EXPECT_EQ(folders, QStringList({QString::fromStdString(home.Path()), QString::fromStdString(dir.Path())}));
    // Still the name from the first use, as the cancelled second one must not clear it.
    EXPECT_EQ(save->FileName(), dir.Path("pic"));
}

// The window speaks Traditional Chinese, and so do Qt's own texts in it: the
// file dialogs say 開啟, 取消 and the rest in Chinese whatever the user's
// language, and so does their preview. The message dialog and the error box keep their "OK".
TEST(PictureDialogs, QtsOwnTextsAreTraditionalChinese) {
    FormFixture form;
    struct Shown {
        QString title, lookIn, fileName, fileType, accept, cancel, preview;
    };
    std::vector<Shown> shown;
    ModalWatcher watcher;
    watcher.onDialog = [&](QWidget* w, const SeenDialog&) {
        QFileDialog* fd = AsFileDialog(w);
        ASSERT_NE(fd, nullptr);
        // A label that is missing gives an empty string. No expected text below is empty, so this
        // shows as a failure instead of a crash.
        auto text = [fd](const char* name) {
            auto* label = fd->findChild<QLabel*>(name);
            return label ? label->text() : QString();
        };
        Shown s{fd->windowTitle(), text("lookInLabel"), text("fileNameLabel"), text("fileTypeLabel"), {}, {}, {}};
        if (auto* box = fd->findChild<QDialogButtonBox*>("buttonBox")) {
            // The open dialog and the save dialog differ in their accepting button, so accept
            // takes the text of whichever is there.
            if (QPushButton* b = box->button(QDialogButtonBox::Open)) s.accept = b->text();
            if (QPushButton* b = box->button(QDialogButtonBox::Save)) s.accept = b->text();
            if (QPushButton* b = box->button(QDialogButtonBox::Cancel)) s.cancel = b->text();
        }
        // The picture dialogs' own preview, with no file selected.
        if (auto* preview = fd->findChild<QWidget*>(kPreviewName))
            for (QLabel* label : preview->findChildren<QLabel*>())
                if (label->objectName() != kPreviewSizeName) s.preview = label->text();
        shown.push_back(s);
    };
    // The open dialog has to come first: the checks read shown[0] as open and shown[1] as save.
    form->OpenPictureDialog1->Execute();
    form->SavePictureDialog1->Execute();
    ASSERT_EQ(shown.size(), 2u);
    const struct {
        const char* what;
        // A pointer to member picks the same field out of both records, so one row checks a text
        // in both dialogs.
        QString Shown::*text;
        std::string open, save;
    } expected[] = {
        {"title", &Shown::title, "開啟", "另存新檔"},
        {"look in", &Shown::lookIn, "尋找於：", "尋找於："},
        {"file name", &Shown::fileName, "檔名(&N)：", "檔名(&N)："},
        {"file type", &Shown::fileType, "檔案型態：", "檔案型態："},
        {"accept button", &Shown::accept, "開啟(&O)", "儲存(&S)"},
        {"cancel button", &Shown::cancel, "取消", "取消"},
        {"empty preview", &Shown::preview, "(無)", "(無)"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.what);
        EXPECT_EQ((shown[0].*e.text).toStdString(), e.open);
        EXPECT_EQ((shown[1].*e.text).toStdString(), e.save);
    }
}

TEST(PictureDialogs, SaveDialogReplacesAnExistingFileWithoutAsking) {
    FormFixture form;
    TempFolder dir;
    QFile existing(QtPath(dir, "old.bmp"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    ModalWatcher watcher;
    watcher.onDialog = [&](QWidget* w, const SeenDialog& seen) {
        // A question about replacing the file would also reach this callback. It is left alone
        // here and shows up as a second entry in Seen().
        if (seen.kind != "file") return;
        QFileDialog* fd = AsFileDialog(w);
        EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
        fd->setDirectory(QString::fromStdString(dir.Path()));
        TypeName(fd, "old.bmp");
        static_cast<QDialog*>(fd)->accept();
    };
    EXPECT_TRUE(form->SavePictureDialog1->Execute());
    // One dialog, the file dialog itself, means that no question was asked.
    EXPECT_EQ(watcher.Seen().size(), 1u);
    EXPECT_EQ(form->SavePictureDialog1->FileName(), dir.Path("old.bmp"));
    EXPECT_EQ(form->SavePictureDialog1->FilterIndex(), 1);
}

TEST(PictureDialogs, PreviewShowsTheSelectedPicturesSize) {
    FormFixture form;
    TempFolder dir;
    for (const char* name : {"empty.bmp", "notes.txt", "bad.bmp"}) {
        // The file closes at the end of each pass, so its contents are written before the dialog
        // opens. Only bad.bmp gets any bytes, a bitmap's first two letters followed by text.
        QFile f(QtPath(dir, name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (std::string(name) == "bad.bmp") f.write("BM not really");
    }
    ModalWatcher watcher;
    std::vector<std::string> sizes;
    watcher.onDialog = [&](QWidget* w, const SeenDialog&) {
        QFileDialog* fd = AsFileDialog(w);
        auto* size = fd->findChild<QLabel*>(kPreviewSizeName);
        ASSERT_NE(size, nullptr);
        for (const char* name : {"empty.bmp", "notes.txt", "bad.bmp", "missing.bmp"}) {
            // Sends the signal that Qt emits when the selection changes, without waiting for the
            // file list to load. The label is read straight after, so the preview must have
            // updated by the time this returns.
            emit fd->currentChanged(QtPath(dir, name));
            sizes.push_back(size->text().toStdString());
        }
    };
    form->OpenPictureDialog1->Execute();
    // A bitmap file of no bytes counts as an empty picture, "0 x 0". Coming first, it also shows
    // that the size is cleared for the next file; the text file, the broken bitmap and the missing
    // file show none.
    EXPECT_EQ(sizes, (std::vector<std::string>{"0 x 0", "", "", ""}));
}

}  // namespace
