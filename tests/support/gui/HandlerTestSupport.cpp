/*
 * Plays the user for the handler tests and supplies BMP bytes to compare with. A DialogUser has to
 * exist before the action that opens a dialog: the action blocks while the dialog is up, and the
 * watcher's timer calls AnswerDialog from inside that wait, taking one queued answer for each
 * picture dialog. Message and error boxes fall through to ModalWatcher, which closes them.
 * Readout::Of collects what the form shows and Readout::For builds what it should show, so a test
 * compares the two with ==.
 */
#include "support/gui/HandlerTestSupport.h"

namespace handlertest {

Pixels MakePixels(int w, int h, const std::function<TColor(int, int)>& pixel) {
    Pixels p{w, h, std::vector<TColor>(std::size_t(w) * std::size_t(h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = pixel(x, y);
    return p;
}

Bytes Bmp24(const Pixels& p) {
    std::vector<std::uint32_t> rgb;
    // Each colour is repacked as 0xRRGGBB: red 0x12, green 0x34, blue 0x56 become 0x123456.
    for (const TColor c : p.colors)
        rgb.push_back((std::uint32_t(RedOf(c)) << 16) | (std::uint32_t(GreenOf(c)) << 8) | BlueOf(c));
    BmpBytes f;
    f.width = p.width;
    f.height = p.height;
    f.pixels = PackRows(p.width, p.height, 24, rgb);
    f.imageSize = std::uint32_t(f.pixels.size());
    return f.Build();
}

Pixels ReadBmp24(const Bytes& b) {
    // 54 is the 14-byte file header plus the 40-byte information header. Checking it first keeps
    // the fixed-offset reads below inside the data.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') throw std::runtime_error("not a BMP file");
    if (Get32(b, 2) != b.size()) throw std::runtime_error("file size field is wrong");
    if (Get32(b, 14) != 40) throw std::runtime_error("not the 40-byte header");
    if (Get16(b, 26) != 1 || Get16(b, 28) != 24 || Get32(b, 30) != 0)
        throw std::runtime_error("not uncompressed 24 bits per pixel");
    const auto width = std::int32_t(Get32(b, 18)), height = std::int32_t(Get32(b, 22));
    const bool topDown = height < 0;
    Pixels p{width, topDown ? -height : height, {}};
    p.colors.resize(std::size_t(p.width) * std::size_t(p.height));
    // Rows are rounded up to a multiple of 4 bytes: a width of 3 needs 9 bytes and takes (9 + 3) /
    // 4 * 4 = 12.
    const std::size_t stride = (std::size_t(p.width) * 3 + 3) / 4 * 4, offset = Get32(b, 10);
    if (offset + stride * std::size_t(p.height) > b.size()) throw std::runtime_error("pixel data cut short");
    for (int y = 0; y < p.height; ++y) {
        // A positive height means the bottom row is stored first, so with 4 rows, y = 0 reads
        // stored row 3. With a negative height the rows are taken as they come.
        const std::uint8_t* row = b.data() + offset + stride * std::size_t(topDown ? y : p.height - 1 - y);
        // The file stores each pixel as blue, green, red, hence the offsets 2, 1, 0.
        for (int x = 0; x < p.width; ++x) p.at(x, y) = RGBColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    return p;
}

DialogAnswer Type(const QString& name, int entry) { return DialogAnswer{entry, name, false, nullptr}; }

DialogAnswer Cancel() { return DialogAnswer{0, {}, true, nullptr}; }

void ChooseFileType(QFileDialog* dialog, int entry) {
    auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(combo, nullptr);
    // Home selects the first entry, so entry 3 takes two Downs and ends at index 2.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 1; i < entry; ++i) QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentIndex(), entry - 1);
}

void TypeIntoNameField(QFileDialog* dialog, const QString& name) {
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    // The field must hold the focus as it does under the user's typing:
    // without it the dialog writes the name of whatever file the typed text
    // selects in its list over the field.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // One step per try: a widget in an inactive window does not count as focused, so the
            // window is activated before the field is given the focus.
            if (!dialog->isActiveWindow())
                dialog->activateWindow();
            else if (!edit->hasFocus())
                edit->setFocus();
            return edit->hasFocus();
        },
        2000));
    // Cleared by key, not just selected: with an empty name nothing is typed, and the proposed
    // text would otherwise stay.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, name);
    ASSERT_EQ(edit->text(), name);
}

void TypeNameAndConfirm(QFileDialog* dialog, const QString& name) {
    TypeIntoNameField(dialog, name);
    // A failed ASSERT only leaves the function it stands in, so the failure is looked up here;
    // otherwise Return would confirm a wrong name. An earlier fatal failure in the same test also
    // holds Return back.
    if (!testing::Test::HasFatalFailure())
        QTest::keyClick(dialog->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
}

void ChooseMenu(TForm& form, const QString& menu, const QString& item) {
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

DialogUser::DialogUser(std::vector<DialogAnswer> answers) : answers_(answers.begin(), answers.end()) {
    watcher_.onDialog = [this](QWidget* w, const SeenDialog& seen) { AnswerDialog(w, seen); };
}

void DialogUser::AnswerDialog(QWidget* w, const SeenDialog& seen) {
    if (seen.kind != "file") return;
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    if (answers_.empty()) {
        // The dialog is left open on return; ModalWatcher::Poll then rejects it, so the test fails
        // without hanging.
        ADD_FAILURE() << "a picture dialog nobody expected";
        return;
    }
    // Copied and removed before use: the look callback and the key clicks may process events, and
    // if another picture dialog is answered meanwhile, it must find its own answer at the front.
    const DialogAnswer a = answers_.front();
    answers_.pop_front();
    if (a.look) a.look(dialog);
    if (a.cancel) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        return;
    }
    if (a.entry > 0) ChooseFileType(dialog, a.entry);
    TypeNameAndConfirm(dialog, a.name);
}

std::vector<SeenDialog> DialogUser::Boxes() const {
    std::vector<SeenDialog> boxes;
    for (const SeenDialog& d : watcher_.Seen())
        if (d.kind != "file") boxes.push_back(d);
    return boxes;
}

int DialogUser::PictureDialogs() const {
    int n = 0;
    // The comparison counts as 1 or 0.
    for (const SeenDialog& d : watcher_.Seen()) n += d.kind == "file";
    return n;
}

// Needs at least one point, since front() and back() are undefined on an empty vector. A single
// point gives a press and a release in place.
void Pointer::Stroke(const std::vector<QPoint>& points, Qt::MouseButton b) {
    Move(points.front().x(), points.front().y());
    Press(b, points.front().x(), points.front().y());
    for (std::size_t i = 1; i < points.size(); ++i) Move(points[i].x(), points[i].y());
    Release(b, points.back().x(), points.back().y());
}

void Pointer::Pause() { QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 10); }

Readout Readout::Of(TForm1& form) {
    TStatusPanels* panels = form.StatusBar1->Panels();
    return {panels->Items(2)->Text(), panels->Items(3)->Text(), form.Label2->Caption(),
            form.Label5->Caption(),   form.Label6->Caption(),   form.Label7->Caption()};
}

Readout Readout::For(int x, int y, int r, int g, int b) {
    // Integer division drops the remainder: (100, 101, 101) adds up to 302 and gives 100.
    const std::string gray = std::to_string((r + g + b) / 3);
    return {"游標 (X,Y)=(" + std::to_string(x) + "," + std::to_string(y) + ")",
            "游標所指的灰階值=" + gray,
            "灰階值=" + gray,
            "R= " + std::to_string(r),
            "G= " + std::to_string(g),
            "B= " + std::to_string(b)};
}

std::ostream& operator<<(std::ostream& os, const Readout& r) {
    return os << "{" << r.position << " | " << r.grayPanel << " | " << r.grayLabel << " | " << r.red << " | " << r.green
              << " | " << r.blue << "}";
}

std::string Panel(TForm1& form, int i) { return form.StatusBar1->Panels()->Items(i)->Text(); }

}  // namespace handlertest
