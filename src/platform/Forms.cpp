#include "platform/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "platform/EventDispatch.h"
#include "platform/Menus.h"

// The widgets behind a form: the top-level window holds the menu bar and a
// scroll area; the scroll area's widget is the client area the controls
// live in, and controls aligned to the bottom sit in a margin below the
// scrolled part.
class ClientArea : public QWidget {
public:
    struct Text {
        QPoint at;
        QString text;
        QFont font;
        QColor color;
        QColor background;
    };

    // Paints `text` at once. Nothing of it is kept for later repaints.
    void PaintOnce(const Text& text) {
        const QFontMetrics metrics(text.font);
        const QRect cell(text.at, QSize(metrics.horizontalAdvance(text.text), metrics.height()));
        pending_.push_back(text);
        repaint(cell);
        pending_.clear();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (pending_.empty()) return;
        QPainter painter(this);
        painter.setClipRegion(event->region());
        for (const Text& t : pending_) {
            const QFontMetrics metrics(t.font);
            painter.fillRect(QRect(t.at, QSize(metrics.horizontalAdvance(t.text), metrics.height())), t.background);
            painter.setFont(t.font);
            painter.setPen(t.color);
            painter.drawText(t.at + QPoint(0, metrics.ascent()), t.text);
        }
    }

private:
    std::vector<Text> pending_;
};

class FormScrollArea : public QScrollArea {
public:
    explicit FormScrollArea(TForm& form) : form_(form) {}
    // Only a real change lays the scroll area out again: doing so repaints
    // its scroll bars, and labels that size themselves ask for a layout on
    // every new caption.
    void SetBottomMargin(int height) {
        if (viewportMargins() != QMargins(0, 0, 0, height)) setViewportMargins(0, 0, 0, height);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        form_.LayoutClient();
    }
    bool viewportEvent(QEvent* event) override {
        const bool handled = QScrollArea::viewportEvent(event);
        if (event->type() == QEvent::Resize) form_.LayoutClient();
        return handled;
    }

private:
    TForm& form_;
};

class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm& form) : form_(form) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        scroll = new FormScrollArea(form);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(false);
        client = new ClientArea;
        client->setAutoFillBackground(true);
        scroll->setWidget(client);
        layout->addWidget(scroll);
    }

    FormScrollArea* scroll = nullptr;
    ClientArea* client = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        form_.CloseRequested();
    }

private:
    TForm& form_;
};

namespace {
FormWindow* WindowOf(const TForm& form) { return static_cast<FormWindow*>(form.Widget()); }
}  // namespace

void TFormCanvas::TextOut(int x, int y, const std::string& text) {
    FormWindow* window = WindowOf(form_);
    if (!window) return;
    // The position counts from the client area's corner, not from the
    // scrolled contents.
    const QPoint at = window->client->mapFrom(window->scroll->viewport(), QPoint(x, y));
    window->client->PaintOnce(
        ClientArea::Text{at, QString::fromStdString(text), ToQFont(Font), ToQColor(Font.Color), ToQColor(Brush.Color)});
}

int TFormCanvas::TextWidth(const std::string& text) const {
    return QFontMetrics(ToQFont(Font)).horizontalAdvance(QString::fromStdString(text));
}

int TFormCanvas::TextHeight(const std::string&) const { return QFontMetrics(ToQFont(Font)).height(); }

TForm::TForm(TComponent* owner) : TWinControl(owner, new FormWindow(*this)) {
    Widget()->setAttribute(Qt::WA_DeleteOnClose, false);
    SetColor(clBtnFace);
}

TForm::~TForm() {
    // The controls go before the window that shows them.
    DestroyComponents();
}

std::string TForm::Caption() const { return Widget()->windowTitle().toStdString(); }
void TForm::SetCaption(const std::string& caption) { Widget()->setWindowTitle(QString::fromStdString(caption)); }

void TForm::SetPosition(int left, int top) { Widget()->move(left, top); }

int TForm::ClientWidth() const { return WindowOf(*this)->scroll->width(); }
int TForm::ClientHeight() const { return WindowOf(*this)->scroll->height(); }

void TForm::SetClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    FormWindow* window = WindowOf(*this);
    const int menuHeight = menu_ ? window->layout()->menuBar()->sizeHint().height() : 0;
    window->resize(width, height + menuHeight);
}

void TForm::SetMenu(TMainMenu* menu) {
    menu_ = menu;
    FormWindow* window = WindowOf(*this);
    QWidget* old = window->layout()->menuBar();
    window->layout()->setMenuBar(nullptr);
    delete old;
    if (menu) {
        auto* bar = new QMenuBar(window);
        // Menus keep the system's font.
        bar->setFont(QApplication::font("QMenuBar"));
        menu->Attach(bar);
        window->layout()->setMenuBar(bar);
    }
    if (clientWidth_ > 0) SetClientSize(clientWidth_, clientHeight_);
}

void TForm::SetFont(const TFont& font) {
    // The client area, the controls in it and the bars along its bottom (a
    // status bar's panels are measured for it) take the window's font; the
    // menu bar keeps the system's.
    font_ = font;
    canvas_.Font = font;
    FormWindow* window = WindowOf(*this);
    window->scroll->setFont(ToQFont(font));
    window->client->setFont(ToQFont(font));
    QPalette palette = window->client->palette();
    palette.setColor(QPalette::WindowText, ToQColor(font.Color));
    window->client->setPalette(palette);
}

void TForm::ColorChanged() {
    FormWindow* window = WindowOf(*this);
    QPalette palette = window->client->palette();
    palette.setColor(QPalette::Window, ToQColor(Color()));
    window->client->setPalette(palette);
    canvas_.Brush.Color = Color();
}

QWidget* TForm::ClientWidget() const { return WindowOf(*this)->client; }
QScrollArea* TForm::ScrollArea() const { return WindowOf(*this)->scroll; }

QWidget* TForm::ParentWidgetFor(TControl* control) const {
    if (control->Align() == alBottom) return WindowOf(*this)->scroll;
    return ClientWidget();
}

void TForm::ChildBoundsChanged(TControl*) { LayoutClient(); }

void TForm::LayoutClient() {
    FormWindow* window = WindowOf(*this);
    if (!window || !window->scroll) return;
    FormScrollArea* scroll = window->scroll;

    // Bottom-aligned controls stack upwards from the bottom edge, outside the
    // scrolled part.
    int bottomHeight = 0;
    for (TControl* c : Controls())
        if (c->Align() == alBottom && c->Visible()) bottomHeight += c->Height();
    scroll->SetBottomMargin(bottomHeight);
    const QRect viewport = scroll->viewport()->geometry();
    int y = viewport.bottom() + 1;
    for (TControl* c : Controls()) {
        if (c->Align() != alBottom || !c->Visible()) continue;
        c->Widget()->setGeometry(viewport.left(), y, viewport.width(), c->Height());
        y += c->Height();
    }

    // The scrolled part reaches as far as the farthest visible control.
    QSize extent = viewport.size();
    for (TControl* c : Controls()) {
        if (c->Align() != alNone || !c->Visible()) continue;
        extent = extent.expandedTo(QSize(c->Left() + c->Width(), c->Top() + c->Height()));
    }
    if (window->client->size() != extent) window->client->resize(extent);
}

void TForm::Show() {
    QWidget* window = Widget();
    const bool first = !window->isVisible();
    // Qt's tab chain follows the tab order.
    QWidget* previous = nullptr;
    for (TWinControl* c : TabList()) {
        if (!c->TabStop()) continue;
        if (previous) QWidget::setTabOrder(previous, c->Widget());
        previous = c->Widget();
    }
    window->show();
    window->raise();
    window->activateWindow();
    if (!first) return;
    for (TWinControl* c : TabList())
        if (c->TabStop() && c->CanFocus()) {
            c->SetFocus();
            break;
        }
}

void TForm::Hide() { Widget()->hide(); }
bool TForm::Showing() const { return Widget()->isVisible(); }

void TForm::Close() {
    // Nothing asks whether to close; the main form takes the application
    // with it, any other form is hidden.
    if (endApplication_)
        endApplication_();
    else
        Hide();
}

void TForm::CloseRequested() {
    if (endApplication_) endApplication_();
}

void TForm::AfterConstruction() {
    if (OnCreate) CallHandler([this] { OnCreate(this); });
}
