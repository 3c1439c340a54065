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
#include <stdexcept>

#include "GuiTestSupport.h"
#include "support/BmpBytes.h"
#include "support/Files.h"
#include "support/LittleEndian.h"
#include "support/TestData.h"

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

inline Pixels MakePixels(int w, int h, const std::function<TColor(int, int)>& pixel) {
    Pixels p{w, h, std::vector<TColor>(std::size_t(w) * std::size_t(h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = pixel(x, y);
    return p;
}

// The plainest BMP file: 14-byte file header, 40-byte information header,
// 24 bits per pixel, rows bottom first, each padded to 4 bytes.
inline Bytes Bmp24(const Pixels& p) {
    std::vector<std::uint32_t> rgb;
    for (const TColor c : p.colors)
        rgb.push_back((std::uint32_t(RedOf(c)) << 16) | (std::uint32_t(GreenOf(c)) << 8) | BlueOf(c));
    BmpBytes f;
    f.width = p.width;
    f.height = p.height;
    f.pixels = PackRows(p.width, p.height, 24, rgb);
    f.imageSize = std::uint32_t(f.pixels.size());
    return f.Build();
}

// Reads a BMP file of 24 bits per pixel with the 40-byte header, as a
// program that knows nothing of ours would; anything else fails the test.
inline Pixels ReadBmp24(const Bytes& b) {
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') throw std::runtime_error("not a BMP file");
    if (Get32(b, 2) != b.size()) throw std::runtime_error("file size field is wrong");
    if (Get32(b, 14) != 40) throw std::runtime_error("not the 40-byte header");
    if (Get16(b, 26) != 1 || Get16(b, 28) != 24 || Get32(b, 30) != 0)
        throw std::runtime_error("not uncompressed 24 bits per pixel");
    const auto width = std::int32_t(Get32(b, 18)), height = std::int32_t(Get32(b, 22));
    const bool topDown = height < 0;
    Pixels p{width, topDown ? -height : height, {}};
    p.colors.resize(std::size_t(p.width) * std::size_t(p.height));
    const std::size_t stride = (std::size_t(p.width) * 3 + 3) / 4 * 4, offset = Get32(b, 10);
    if (offset + stride * std::size_t(p.height) > b.size()) throw std::runtime_error("pixel data cut short");
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* row = b.data() + offset + stride * std::size_t(topDown ? y : p.height - 1 - y);
        for (int x = 0; x < p.width; ++x) p.at(x, y) = RGBColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    return p;
}

// How the user answers one picture dialog: picks a file type from the list
// (0 keeps the one selected), types a name and presses Return; or cancels.
struct DialogAnswer {
    int entry = 0;
    QString name;
    bool cancel = false;
    // Called with the dialog before it is answered.
    std::function<void(QFileDialog*)> look;
};

inline DialogAnswer Type(const QString& name, int entry = 0) { return DialogAnswer{entry, name, false, nullptr}; }
inline DialogAnswer Cancel() { return DialogAnswer{0, {}, true, nullptr}; }

// Picks file type `entry` (from 1) the way the keyboard does in the type
// list: Home, then Down until it is reached. Each step applies the filter
// as a choice with the mouse would.
inline void ChooseFileType(QFileDialog* dialog, int entry) {
    auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(combo, nullptr);
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 1; i < entry; ++i) QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentIndex(), entry - 1);
}

// Types into the name field over whatever it proposes.
inline void TypeIntoNameField(QFileDialog* dialog, const QString& name) {
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    // The field must hold the focus as it does under the user's typing:
    // without it the dialog writes the name of whatever file the typed text
    // selects in its list over the field.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!dialog->isActiveWindow())
                dialog->activateWindow();
            else if (!edit->hasFocus())
                edit->setFocus();
            return edit->hasFocus();
        },
        2000));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, name);
    ASSERT_EQ(edit->text(), name);
}

// Types into the name field over whatever it proposes, then Return.
inline void TypeNameAndConfirm(QFileDialog* dialog, const QString& name) {
    TypeIntoNameField(dialog, name);
    if (!testing::Test::HasFatalFailure())
        QTest::keyClick(dialog->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
}

// Answers the picture dialogs that open while it lives, in order, and closes
// message and error boxes (recording them) like ModalWatcher. A picture
// dialog beyond the answers given is cancelled and fails the test.
class DialogUser {
public:
    explicit DialogUser(std::vector<DialogAnswer> answers = {}) : answers_(answers.begin(), answers.end()) {
        watcher_.onDialog = [this](QWidget* w, const SeenDialog& seen) {
            if (seen.kind != "file") return;
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            if (answers_.empty()) {
                ADD_FAILURE() << "a picture dialog nobody expected";
                return;
            }
            const DialogAnswer a = answers_.front();
            answers_.pop_front();
            if (a.look) a.look(dialog);
            if (a.cancel) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            if (a.entry > 0) ChooseFileType(dialog, a.entry);
            TypeNameAndConfirm(dialog, a.name);
        };
    }

    void Answer(DialogAnswer a) { answers_.push_back(std::move(a)); }

    // Every dialog seen but the picture dialogs.
    std::vector<SeenDialog> Boxes() const {
        std::vector<SeenDialog> boxes;
        for (const SeenDialog& d : watcher_.Seen())
            if (d.kind != "file") boxes.push_back(d);
        return boxes;
    }
    int PictureDialogs() const {
        int n = 0;
        for (const SeenDialog& d : watcher_.Seen()) n += d.kind == "file";
        return n;
    }
    bool AllAnswered() const { return answers_.empty(); }

private:
    ModalWatcher watcher_;
    std::deque<DialogAnswer> answers_;
};

// Chooses a menu command as the user does: a click on the menu's title in
// the bar, then a click on the item in the menu that opens. Returns when the
// command has run.
inline void ChooseMenu(TForm& form, const QString& menu, const QString& item) {
    auto* bar = form.Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == menu) top = a;
    ASSERT_NE(top, nullptr) << menu.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* popup = top->menu();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000)) << menu.toStdString();
    QAction* chosen = nullptr;
    for (QAction* a : popup->actions())
        if (a->text() == item) chosen = a;
    ASSERT_NE(chosen, nullptr) << item.toStdString();
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(chosen).center());
}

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
    void Stroke(const std::vector<QPoint>& points, Qt::MouseButton b = Qt::LeftButton) {
        Move(points.front().x(), points.front().y());
        Press(b, points.front().x(), points.front().y());
        for (std::size_t i = 1; i < points.size(); ++i) Move(points[i].x(), points[i].y());
        Release(b, points.back().x(), points.back().y());
    }
    // Lets the double-click time pass, so that the next press is a single
    // click.
    static void Pause() { QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 10); }

private:
    QWindow* Window() const { return form_.Widget()->windowHandle(); }
    QPoint At(int x, int y) const { return form_.Image1->Widget()->mapTo(form_.Widget(), QPoint(x, y)); }

    TForm1& form_;
};

// The six targets of the pointer readout, in the order they are written.
struct Readout {
    std::string position, grayPanel, grayLabel, red, green, blue;
    bool operator==(const Readout&) const = default;

    static Readout Of(TForm1& form) {
        TStatusPanels* panels = form.StatusBar1->Panels();
        return {panels->Items(2)->Text(), panels->Items(3)->Text(), form.Label2->Caption(),
                form.Label5->Caption(),   form.Label6->Caption(),   form.Label7->Caption()};
    }
    // What the readout must show at (x, y) for a pixel of (r, g, b).
    static Readout For(int x, int y, int r, int g, int b) {
        const std::string gray = std::to_string((r + g + b) / 3);
        return {"游標 (X,Y)=(" + std::to_string(x) + "," + std::to_string(y) + ")",
                "游標所指的灰階值=" + gray,
                "灰階值=" + gray,
                "R= " + std::to_string(r),
                "G= " + std::to_string(g),
                "B= " + std::to_string(b)};
    }
    static Readout For(int x, int y, TColor c) { return For(x, y, RedOf(c), GreenOf(c), BlueOf(c)); }
};

inline std::ostream& operator<<(std::ostream& os, const Readout& r) {
    return os << "{" << r.position << " | " << r.grayPanel << " | " << r.grayLabel << " | " << r.red << " | " << r.green
              << " | " << r.blue << "}";
}

inline std::string Panel(TForm1& form, int i) { return form.StatusBar1->Panels()->Items(i)->Text(); }

}  // namespace handlertest
