/*
 * Drives the main window for the GUI tests: shows the form, fills its picture, grabs what is on
 * the screen and deals with modal dialogs. ModalWatcher polls from a timer because a modal
 * dialog's exec() holds up the test's own code while its nested event loop still runs timers. Each
 * dialog goes into seen_ before the test's hook gets it, and is closed afterwards if it is still
 * open.
 */
#include "support/gui/GuiTestSupport.h"

QString QtPath(const TempFolder& folder, const std::string& name) { return QString::fromStdString(folder.Path(name)); }

std::ostream& operator<<(std::ostream& os, const SeenDialog& d) {
    return os << "{" << d.kind << ", \"" << d.title << "\", \"" << d.text << "\"}";
}

namespace {
// Marked on the dialog itself: one dialog after another made at the same
// place (ShowErrorBox's box lives on the stack) is a new one.
constexpr const char* kSeenProperty = "modalWatcherSeen";
}  // namespace

ModalWatcher::ModalWatcher() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
}

void ModalWatcher::Poll() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || dialog->property(kSeenProperty).toBool()) return;
    // Marked before the hook runs: the hook may process events, and a nested Poll must then return
    // here rather than record the same dialog twice.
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
    // The hook may close the dialog or even delete it. QPointer turns null on deletion, so the
    // dialog is not touched after that.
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

// The expected entry for a message dialog, to be compared whole with what Seen() holds; the title
// must match too.
SeenDialog Message(const std::string& text) { return {"message", Application->Title(), text}; }
SeenDialog ErrorBox(const std::string& text) { return {"error", Application->Title(), text}; }

FormFixture::FormFixture() : form_(std::make_unique<TForm1>(nullptr)) {
    form_->AfterConstruction();
    form_->Show();
    if (!QTest::qWaitForWindowExposed(form_->Widget())) ADD_FAILURE() << "the window was not shown";
}

void SetPicture(TForm1& form, int w, int h, const std::function<TColor(int, int)>& pixel) {
    TBitmap* bitmap = form.Image1->Picture()->Bitmap();
    bitmap->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bitmap->SetPixel(x, y, pixel(x, y));
    QApplication::processEvents();
}

void LetPendingRepaintsHappen() {
    // Handling one round of events can post new ones, such as a layout change that asks for a
    // repaint, so a single pass may not be enough.
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

QImage ClientOnScreen(TForm& form) {
    LetPendingRepaintsHappen();
    QWidget* window = form.Widget();
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    // The grab covers the whole window, so the scroll area's corner in window coordinates is where
    // client (0, 0) lies in it.
    const QPoint client = form.ScrollArea()->mapTo(window, QPoint(0, 0));
    return shot.toImage().copy(QRect(client, QSize(form.ClientWidth(), form.ClientHeight())));
}

TColor ColorAt(const QImage& image, int x, int y) {
    const QRgb c = image.pixel(x, y);
    return RGBColor(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c)));
}
