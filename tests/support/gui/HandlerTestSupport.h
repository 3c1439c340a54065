#pragma once

// Helpers for the tests of the form's handlers: picture files written and
// read by the tests themselves (so that what a test expects never comes from
// the program's own readers and writers), the picture dialogs answered as a
// user answers them, the pointer over the view, and the six readout targets.

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <cstdint>
#include <deque>
#include <ostream>
#include <stdexcept>

#include "support/BmpBytes.h"
#include "support/Files.h"
#include "support/LittleEndian.h"
#include "support/TestData.h"
#include "support/gui/GuiTestSupport.h"

namespace handlertest {

using Bytes = std::vector<std::uint8_t>;

// A picture as rows of colours, top row first.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<TColor> colors;
    TColor& at(int x, int y) { return colors[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    TColor at(int x, int y) const { return colors[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

Pixels MakePixels(int w, int h, const std::function<TColor(int, int)>& pixel);

// The plainest BMP file: 14-byte file header, 40-byte information header,
// 24 bits per pixel, rows bottom first, each padded to 4 bytes.
Bytes Bmp24(const Pixels& p);

// Reads a BMP file of 24 bits per pixel with the 40-byte header, as a
// program that knows nothing of ours would; anything else fails the test.
Pixels ReadBmp24(const Bytes& b);

// How the user answers one picture dialog: picks a file type from the list
// (0 keeps the one selected), types a name and presses Return; or cancels.
struct DialogAnswer {
    int entry = 0;
    QString name;
    bool cancel = false;
    // Called with the dialog before it is answered.
    std::function<void(QFileDialog*)> look;
};

DialogAnswer Type(const QString& name, int entry = 0);
DialogAnswer Cancel();

// Picks file type `entry` (from 1) the way the keyboard does in the type
// list: Home, then Down until it is reached. Each step applies the filter
// as a choice with the mouse would.
void ChooseFileType(QFileDialog* dialog, int entry);

// Types into the name field over whatever it proposes.
void TypeIntoNameField(QFileDialog* dialog, const QString& name);
// Types into the name field over whatever it proposes, then Return.
void TypeNameAndConfirm(QFileDialog* dialog, const QString& name);

// Answers the picture dialogs that open while it lives, in order, and closes
// message and error boxes (recording them) like ModalWatcher. A picture
// dialog beyond the answers given is cancelled and fails the test.
class DialogUser {
public:
    explicit DialogUser(std::vector<DialogAnswer> answers = {});

    void Answer(DialogAnswer a) { answers_.push_back(std::move(a)); }

    // Every dialog seen but the picture dialogs.
    std::vector<SeenDialog> Boxes() const;
    int PictureDialogs() const;
    bool AllAnswered() const { return answers_.empty(); }

private:
    void AnswerDialog(QWidget* w, const SeenDialog& seen);

    ModalWatcher watcher_;
    std::deque<DialogAnswer> answers_;
};

// Chooses a menu command as the user does: a click on the menu's title in
// the bar, then a click on the item in the menu that opens. Returns when the
// command has run.
void ChooseMenu(TForm& form, const QString& menu, const QString& item);

// The pointer over the main window, at positions given in the view's own
// coordinates (they may lie outside the view). Events go to the window as
// the window system delivers them, so the platform's routing and capture
// rules apply.
class Pointer {
public:
    explicit Pointer(TForm1& form) : form_(form) {}

    void Move(int x, int y) { QTest::mouseMove(Window(), At(x, y)); }
    void Press(Qt::MouseButton b, int x, int y) { QTest::mousePress(Window(), b, {}, At(x, y)); }
    void Release(Qt::MouseButton b, int x, int y) { QTest::mouseRelease(Window(), b, {}, At(x, y)); }
    void DoubleClick(Qt::MouseButton b, int x, int y) { QTest::mouseDClick(Window(), b, {}, At(x, y)); }
    // A left-button stroke through `points`: press at the first, move to
    // each of the others, release at the last.
    void Stroke(const std::vector<QPoint>& points, Qt::MouseButton b = Qt::LeftButton);
    // Lets the double-click time pass, so that the next press is a single
    // click.
    static void Pause();

private:
    QWindow* Window() const { return form_.Widget()->windowHandle(); }
    QPoint At(int x, int y) const { return form_.Image1->Widget()->mapTo(form_.Widget(), QPoint(x, y)); }

    TForm1& form_;
};

// The six targets of the pointer readout, in the order they are written.
struct Readout {
    std::string position, grayPanel, grayLabel, red, green, blue;
    bool operator==(const Readout&) const = default;

    static Readout Of(TForm1& form);
    // What the readout must show at (x, y) for a pixel of (r, g, b).
    static Readout For(int x, int y, int r, int g, int b);
    static Readout For(int x, int y, TColor c) { return For(x, y, RedOf(c), GreenOf(c), BlueOf(c)); }
};

std::ostream& operator<<(std::ostream& os, const Readout& r);

std::string Panel(TForm1& form, int i);

}  // namespace handlertest
