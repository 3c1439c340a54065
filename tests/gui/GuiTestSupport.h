#pragma once

#include <QApplication>
#include <QDialog>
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
#include <string>
#include <vector>

#include "form/Unit1.h"
#include "support/Files.h"
#include "support/TempFolder.h"

// A name in a test's folder as the dialogs and Qt take it.
inline QString QtPath(const TempFolder& folder, const std::string& name) {
    return QString::fromStdString(folder.Path(name));
}

// A modal dialog as the user saw it.
struct SeenDialog {
    std::string kind;  // "message", "error", "file" or "other"
    std::string title;
    std::string text;
    bool operator==(const SeenDialog&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const SeenDialog& d) {
    return os << "{" << d.kind << ", \"" << d.title << "\", \"" << d.text << "\"}";
}

// Watches for modal dialogs while it lives, every 10 ms: records each one,
// lets the test look at it (`onDialog`), and closes it, so that a dialog the
// test did not expect can never leave it waiting. Message dialogs and error
// boxes are closed with Return (their default button); every other dialog
// is rejected unless `onDialog` closed it.
class ModalWatcher {
public:
    std::function<void(QWidget* dialog, const SeenDialog& seen)> onDialog;

    ModalWatcher() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    const std::vector<SeenDialog>& Seen() const { return seen_; }

private:
    void Poll() {
        QWidget* dialog = QApplication::activeModalWidget();
        // Marked on the dialog itself: one dialog after another made at the
        // same place (ShowErrorBox's box lives on the stack) is a new one.
        if (!dialog || dialog->property(kSeenProperty).toBool()) return;
        dialog->setProperty(kSeenProperty, true);
        SeenDialog seen{"other", dialog->windowTitle().toStdString(), ""};
        if (dialog->objectName() == kMessageDialogName) {
            seen.kind = "message";
            if (auto* label = dialog->findChild<QLabel*>(kMessageTextName)) seen.text = label->text().toStdString();
        } else if (auto* box = qobject_cast<QMessageBox*>(dialog); box && dialog->objectName() == kErrorBoxName) {
            seen.kind = "error";
            seen.text = box->text().toStdString();
        } else if (dialog->objectName() == kPictureDialogName) {
            seen.kind = "file";
        }
        seen_.push_back(seen);
        QPointer<QWidget> guard(dialog);
        if (onDialog) onDialog(dialog, seen);
        if (!guard || !guard->isVisible()) return;
        if (seen.kind == "message" || seen.kind == "error")
            QTest::keyClick(dialog, Qt::Key_Return);
        else if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
        else
            dialog->close();
    }

    static constexpr const char* kSeenProperty = "modalWatcherSeen";
    QTimer timer_;
    std::vector<SeenDialog> seen_;
};

inline SeenDialog Message(const std::string& text) { return {"message", Application->Title(), text}; }
inline SeenDialog ErrorBox(const std::string& text) { return {"error", Application->Title(), text}; }

// A main window as the application makes it: built, FormCreate run, shown.
class FormFixture {
public:
    FormFixture() : form_(std::make_unique<TForm1>(nullptr)) {
        form_->AfterConstruction();
        form_->Show();
        if (!QTest::qWaitForWindowExposed(form_->Widget())) ADD_FAILURE() << "the window was not shown";
    }
    TForm1* operator->() const { return form_.get(); }
    TForm1& operator*() const { return *form_; }

private:
    std::unique_ptr<TForm1> form_;
};

// Gives the picture of the view a bitmap of `w` x `h` with the pixels from
// `pixel(x, y)`, and lets the window catch up.
inline void SetPicture(TForm1& form, int w, int h, const std::function<TColor(int, int)>& pixel) {
    TBitmap* bitmap = form.Image1->Picture()->Bitmap();
    bitmap->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bitmap->SetPixel(x, y, pixel(x, y));
    QApplication::processEvents();
}

// Lets pending repaints happen.
inline void LetPendingRepaintsHappen() {
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// What the window shows on the screen once pending repaints are done, in
// client coordinates.
inline QImage ClientOnScreen(TForm& form) {
    LetPendingRepaintsHappen();
    QWidget* window = form.Widget();
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    const QPoint client = form.ScrollArea()->mapTo(window, QPoint(0, 0));
    return shot.toImage().copy(QRect(client, QSize(form.ClientWidth(), form.ClientHeight())));
}

inline TColor ColorAt(const QImage& image, int x, int y) {
    const QRgb c = image.pixel(x, y);
    return RGBColor(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c)));
}
