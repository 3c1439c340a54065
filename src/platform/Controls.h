#pragma once

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "picture/Color.h"
#include "platform/Classes.h"

class TWinControl;

// A font as a form description gives it. A negative height is the height of
// the characters in pixels, without the internal leading.
struct TFont {
    std::string Name;
    int Height = 0;
    TColor Color = clWindowText;
};
QFont ToQFont(const TFont& font);
QColor ToQColor(TColor color);

enum TAlign { alNone, alBottom };

// A control: something with a place in its parent, shown by one Qt widget.
// Positions count from the top-left corner of the parent's client area.
class TControl : public TComponent {
public:
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    virtual void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);

    // A control without a colour of its own shows its parent's.
    bool HasOwnColor() const { return hasOwnColor_; }
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    virtual void SetFont(const TFont& font);

    TAlign Align() const { return align_; }

    // Controls that are windows of their own lie above those that are not.
    virtual bool IsWindowed() const { return false; }

    QWidget* Widget() const { return widget_; }

protected:
    // `widget` becomes this control's; it is deleted with the control unless
    // its Qt parent went first.
    TControl(TComponent* owner, QWidget* widget);
    void SetAlign(TAlign align) { align_ = align; }
    // Called after the control's place or size changed.
    void BoundsChanged();
    virtual void ColorChanged();

private:
    friend class TWinControl;

    TWinControl* parent_ = nullptr;
    QPointer<QWidget> widget_;
    bool visible_ = true;
    bool hasOwnColor_ = false;
    TColor color_ = clBtnFace;
    TAlign align_ = alNone;
};

// A control that is a window of its own: it can hold other controls and
// take the keyboard focus.
class TWinControl : public TControl {
public:
    ~TWinControl() override;
    bool IsWindowed() const override { return true; }

    // Where the children's widgets live; their positions count from its
    // top-left corner.
    virtual QWidget* ClientWidget() const { return Widget(); }

    const std::vector<TControl*>& Controls() const { return controls_; }

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order) { tabOrder_ = order; }
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool on) { tabStop_ = on; }

    bool CanFocus() const;
    bool Focused() const;
    void SetFocus();

    // The windowed controls inside this one, in tab order, depth first.
    std::vector<TWinControl*> TabList() const;

protected:
    using TControl::TControl;
    friend class TControl;
    virtual void InsertControl(TControl* control);
    // The Qt widget a child's widget goes into.
    virtual QWidget* ParentWidgetFor(TControl*) const { return ClientWidget(); }
    virtual void RemoveControl(TControl* control);
    // A child's place, size or visibility changed.
    virtual void ChildBoundsChanged(TControl*) {}

private:
    std::vector<TControl*> controls_;
    int tabOrder_ = 0;
    bool tabStop_ = false;
};
