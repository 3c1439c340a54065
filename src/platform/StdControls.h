#pragma once

#include <string>

#include "platform/Controls.h"

class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QCheckBox;

// A text drawn on its parent; transparent unless it has a colour of its
// own. With AutoSize on it takes the size of its text, its left edge fixed.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);

private:
    void AdjustSize();
    QLabel* QtLabel() const;

    bool autoSize_ = true;
};

class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* owner);
    std::string Text() const;
    void SetText(const std::string& text);

private:
    QPlainTextEdit* QtEdit() const;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
};

// Radio buttons with the same parent form one group: checking one unchecks
// the others.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool Checked() const;
    void SetChecked(bool on);

private:
    QRadioButton* QtRadioButton() const;
};

enum TCheckBoxState { cbUnchecked, cbChecked };

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool Checked() const;
    void SetChecked(bool on);
    TCheckBoxState State() const { return Checked() ? cbChecked : cbUnchecked; }
    void SetState(TCheckBoxState state) { SetChecked(state == cbChecked); }

private:
    QCheckBox* QtCheckBox() const;
};
