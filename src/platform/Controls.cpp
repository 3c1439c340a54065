#include "platform/Controls.h"

#include <QApplication>
#include <algorithm>

QFont ToQFont(const TFont& font) {
    QFont f(QString::fromStdString(font.Name));
    f.setStyleHint(QFont::SansSerif);
    if (font.Height < 0)
        f.setPixelSize(-font.Height);
    else if (font.Height > 0)
        f.setPixelSize(font.Height);
    return f;
}

QColor ToQColor(TColor color) { return QColor(RedOf(color), GreenOf(color), BlueOf(color)); }

TControl::TControl(TComponent* owner, QWidget* widget) : TComponent(owner), widget_(widget) {
    // Until it has a parent the control is nowhere to be seen.
    widget_->hide();
}

TControl::~TControl() {
    if (parent_) parent_->RemoveControl(this);
    delete widget_.data();
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) parent_->RemoveControl(this);
    parent_ = parent;
    if (!widget_) return;
    if (parent_) {
        parent_->InsertControl(this);
        widget_->setVisible(visible_);
        parent_->ChildBoundsChanged(this);
    } else {
        widget_->hide();
        widget_->setParent(nullptr);
    }
}

int TControl::Left() const { return widget_ ? widget_->x() : 0; }
int TControl::Top() const { return widget_ ? widget_->y() : 0; }
int TControl::Width() const { return widget_ ? widget_->width() : 0; }
int TControl::Height() const { return widget_ ? widget_->height() : 0; }

void TControl::SetBounds(int left, int top, int width, int height) {
    if (!widget_) return;
    widget_->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
    BoundsChanged();
}

void TControl::BoundsChanged() {
    if (parent_) parent_->ChildBoundsChanged(this);
}

void TControl::SetVisible(bool visible) {
    visible_ = visible;
    if (widget_ && parent_) widget_->setVisible(visible);
    BoundsChanged();
}

bool TControl::Enabled() const { return widget_ && widget_->isEnabled(); }
void TControl::SetEnabled(bool enabled) {
    if (widget_) widget_->setEnabled(enabled);
}

void TControl::SetColor(TColor color) {
    hasOwnColor_ = true;
    color_ = color;
    ColorChanged();
}

void TControl::ColorChanged() {
    if (!widget_) return;
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, ToQColor(color_));
    widget_->setPalette(palette);
    widget_->setAutoFillBackground(hasOwnColor_);
}

void TControl::SetFont(const TFont& font) {
    if (!widget_) return;
    widget_->setFont(ToQFont(font));
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::WindowText, ToQColor(font.Color));
    palette.setColor(QPalette::Text, ToQColor(font.Color));
    widget_->setPalette(palette);
}

TWinControl::~TWinControl() {
    for (TControl* child : controls_) child->parent_ = nullptr;
}

void TWinControl::InsertControl(TControl* control) {
    controls_.push_back(control);
    QWidget* w = control->Widget();
    w->setParent(ParentWidgetFor(control));
    if (control->IsWindowed()) {
        w->raise();
        return;
    }
    // Drawn controls lie under every windowed sibling but above the drawn
    // ones made before them.
    for (TControl* sibling : controls_)
        if (sibling->IsWindowed() && sibling->Widget()) {
            w->stackUnder(sibling->Widget());
            return;
        }
    w->raise();
}

void TWinControl::RemoveControl(TControl* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return Widget() && Widget()->focusPolicy() != Qt::NoFocus;
}

bool TWinControl::Focused() const { return Widget() && Widget()->hasFocus(); }

void TWinControl::SetFocus() {
    if (Widget()) Widget()->setFocus(Qt::OtherFocusReason);
}

std::vector<TWinControl*> TWinControl::TabList() const {
    std::vector<TWinControl*> children;
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) children.push_back(w);
    std::stable_sort(children.begin(), children.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    std::vector<TWinControl*> list;
    for (TWinControl* child : children) {
        list.push_back(child);
        const auto inner = child->TabList();
        list.insert(list.end(), inner.begin(), inner.end());
    }
    return list;
}
