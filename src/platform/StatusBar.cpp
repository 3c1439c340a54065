#include "platform/StatusBar.h"

#include <QPainter>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOption>

namespace {

class StatusBarWidget : public QWidget {
public:
    explicit StatusBarWidget(TStatusBar& bar) : bar_(bar) {
        grip_ = new QSizeGrip(this);
        setAutoFillBackground(true);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const QSize size = grip_->sizeHint();
        grip_->setGeometry(width() - size.width(), height() - size.height(), size.width(), size.height());
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        TStatusPanels* panels = bar_.Panels();
        for (int i = 0; i < panels->Count(); ++i) {
            const QRect r = bar_.PanelRect(i);
            if (r.isEmpty()) continue;
            // A sunken frame, as the system draws a status panel.
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.setPen(palette().color(QPalette::Light));
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomRight());
            painter.setPen(palette().color(QPalette::WindowText));
            const QRect text = bar_.PanelTextRect(i);
            painter.setClipRect(text);
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             QString::fromStdString(panels->Items(i)->Text()));
            painter.setClipping(false);
        }
    }

private:
    TStatusBar& bar_;
    QSizeGrip* grip_ = nullptr;
};

}  // namespace

void TStatusPanel::SetText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    bar_.PanelsChanged();
}

void TStatusPanel::SetWidth(int width) {
    width_ = width;
    bar_.PanelsChanged();
}

TStatusPanel* TStatusPanels::Add() {
    panels_.push_back(std::make_unique<TStatusPanel>(bar_));
    bar_.PanelsChanged();
    return panels_.back().get();
}

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner, new StatusBarWidget(*this)) {
    // Its texts take the font of the form it is on: Qt's default font is
    // larger than the status font the panels' widths were chosen for.
    SetAlign(alBottom);
}

QRect TStatusBar::PanelRect(int index) const {
    const auto& panels = const_cast<TStatusBar*>(this)->panels_;
    int left = 0;
    for (int i = 0; i < index; ++i) left += panels.Items(i)->Width();
    const bool last = index == panels.Count() - 1;
    const int right = last ? Width() : left + panels.Items(index)->Width();
    // Two pixels above and a pixel's gap between panels, as the system's bar.
    return QRect(QPoint(left, 2), QPoint(right - 3, Height() - 1));
}

QRect TStatusBar::PanelTextRect(int index) const { return PanelRect(index).adjusted(3, 1, -2, -1); }

void TStatusBar::PanelsChanged() {
    if (Widget()) Widget()->update();
}
