#include "platform/StdControls.h"

#include <QCheckBox>
#include <QPainter>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace {
QString ToQString(const std::string& s) { return QString::fromStdString(s); }

// Follows changes of its font (its own or its parent's) so that an
// auto-sized label keeps the size of its text.
class LabelWidget : public QLabel {
public:
    std::function<void()> fontChanged;

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange && fontChanged) fontChanged();
    }
};

LabelWidget* NewLabel() { return new LabelWidget; }

// A frame with its caption set into the top edge, the frame starting half a
// text line down so that the controls inside count from the box's corner.
class GroupBoxWidget : public QWidget {
public:
    QString caption;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const int top = metrics.height() / 2;
        const QRect frame = rect().adjusted(0, top, -1, -1);
        // An etched line: dark, with a light one just inside it.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(frame.adjusted(1, 1, 0, 0));
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        if (caption.isEmpty()) return;
        const QRect text(8, 0, metrics.horizontalAdvance(caption) + 4, metrics.height());
        painter.fillRect(text, palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(text.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
    }
};
}  // namespace

TLabel::TLabel(TComponent* owner) : TControl(owner, NewLabel()) {
    static_cast<LabelWidget*>(Widget())->fontChanged = [this] { AdjustSize(); };
    QLabel* label = QtLabel();
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMargin(0);
    label->setIndent(0);
    label->setWordWrap(false);
    label->setAutoFillBackground(false);
}

QLabel* TLabel::QtLabel() const { return static_cast<QLabel*>(Widget()); }

std::string TLabel::Caption() const { return QtLabel()->text().toStdString(); }

void TLabel::SetCaption(const std::string& caption) {
    QtLabel()->setText(ToQString(caption));
    AdjustSize();
}

void TLabel::SetAutoSize(bool on) {
    autoSize_ = on;
    AdjustSize();
}

void TLabel::AdjustSize() {
    if (!autoSize_ || !Widget()) return;
    const QFontMetrics metrics(QtLabel()->font());
    SetBounds(Left(), Top(), metrics.horizontalAdvance(QtLabel()->text()), metrics.height());
}

TMemo::TMemo(TComponent* owner) : TWinControl(owner, new QPlainTextEdit) {
    QtEdit()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QtEdit()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus on rather than typing a tab.
    QtEdit()->setTabChangesFocus(true);
    SetTabStop(true);
    SetColor(clWhite);
}

QPlainTextEdit* TMemo::QtEdit() const { return static_cast<QPlainTextEdit*>(Widget()); }
std::string TMemo::Text() const { return QtEdit()->toPlainText().toStdString(); }
void TMemo::SetText(const std::string& text) { QtEdit()->setPlainText(ToQString(text)); }

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner, new GroupBoxWidget) {}
std::string TGroupBox::Caption() const { return static_cast<GroupBoxWidget*>(Widget())->caption.toStdString(); }
void TGroupBox::SetCaption(const std::string& caption) {
    static_cast<GroupBoxWidget*>(Widget())->caption = ToQString(caption);
    Widget()->update();
}

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner, new QRadioButton) {}
QRadioButton* TRadioButton::QtRadioButton() const { return static_cast<QRadioButton*>(Widget()); }
std::string TRadioButton::Caption() const { return QtRadioButton()->text().toStdString(); }
void TRadioButton::SetCaption(const std::string& caption) { QtRadioButton()->setText(ToQString(caption)); }
bool TRadioButton::Checked() const { return QtRadioButton()->isChecked(); }
void TRadioButton::SetChecked(bool on) { QtRadioButton()->setChecked(on); }

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner, new QCheckBox) { SetTabStop(true); }
QCheckBox* TCheckBox::QtCheckBox() const { return static_cast<QCheckBox*>(Widget()); }
std::string TCheckBox::Caption() const { return QtCheckBox()->text().toStdString(); }
void TCheckBox::SetCaption(const std::string& caption) { QtCheckBox()->setText(ToQString(caption)); }
bool TCheckBox::Checked() const { return QtCheckBox()->isChecked(); }
void TCheckBox::SetChecked(bool on) { QtCheckBox()->setChecked(on); }
