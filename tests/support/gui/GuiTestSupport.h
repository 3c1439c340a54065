#pragma once

// What the window's tests share: the main window as the application makes
// it, the modal dialogs it opens, and what it shows on the screen.

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "form/Unit1.h"
#include "support/Files.h"
#include "support/TempFolder.h"

// A name in a test's folder as the dialogs and Qt take it.
QString QtPath(const TempFolder& folder, const std::string& name);

// A modal dialog as the user saw it.
struct SeenDialog {
    std::string kind;  // "message", "error", "file" or "other"
    std::string title;
    std::string text;
    bool operator==(const SeenDialog&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SeenDialog& d);

// Watches for modal dialogs while it lives, every 10 ms: records each one,
// lets the test look at it (`onDialog`), and closes it, so that a dialog the
// test did not expect can never leave it waiting. Message dialogs and error
// boxes are closed with Return (their default button); every other dialog
// is rejected unless `onDialog` closed it.
class ModalWatcher {
public:
    std::function<void(QWidget* dialog, const SeenDialog& seen)> onDialog;

    ModalWatcher();

    const std::vector<SeenDialog>& Seen() const { return seen_; }

private:
    void Poll();

    QTimer timer_;
    std::vector<SeenDialog> seen_;
};

SeenDialog Message(const std::string& text);
SeenDialog ErrorBox(const std::string& text);

// A main window as the application makes it: built, FormCreate run, shown.
class FormFixture {
public:
    FormFixture();
    TForm1* operator->() const { return form_.get(); }
    TForm1& operator*() const { return *form_; }

private:
    std::unique_ptr<TForm1> form_;
};

// Gives the picture of the view a bitmap of `w` x `h` with the pixels from
// `pixel(x, y)`, and lets the window catch up.
void SetPicture(TForm1& form, int w, int h, const std::function<TColor(int, int)>& pixel);

// Lets pending repaints happen.
void LetPendingRepaintsHappen();

// What the window shows on the screen once pending repaints are done, in
// client coordinates.
QImage ClientOnScreen(TForm& form);

TColor ColorAt(const QImage& image, int x, int y);
