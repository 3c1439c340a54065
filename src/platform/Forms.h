#pragma once

#include <functional>
#include <string>

#include "picture/Canvas.h"
#include "platform/Controls.h"

class QScrollArea;
class TMainMenu;
class TForm;

// The canvas of a form's client area. What it draws goes straight onto the
// window and is kept nowhere: it stays until that part of the window is
// next repainted, and is not drawn again then.
class TFormCanvas {
public:
    explicit TFormCanvas(TForm& form) : form_(form) {}
    TFormCanvas(const TFormCanvas&) = delete;
    TFormCanvas& operator=(const TFormCanvas&) = delete;

    TFont Font;
    TBrush Brush{clBtnFace};

    // Draws `text` (UTF-8) with its top-left corner at (x, y) of the client
    // area, its character cells filled with the brush colour.
    void TextOut(int x, int y, const std::string& text);
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;

private:
    TForm& form_;
};

// A top-level window with a menu bar, a client area that scrolls when its
// controls reach beyond it, and controls aligned to its bottom edge that do
// not scroll.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    // The outer top-left corner on the screen.
    void SetPosition(int left, int top);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientSize(int width, int height);

    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* menu);

    void SetFont(const TFont& font) override;
    const TFont& Font() const { return font_; }

    TFormCanvas* Canvas() { return &canvas_; }

    QWidget* ClientWidget() const override;
    QScrollArea* ScrollArea() const;

    // Shows and activates the window; the first control in tab order that
    // can take the focus gets it.
    void Show();
    void Hide();
    bool Showing() const;
    // Closes the form; closing the application's main form ends the
    // application.
    void Close();
    // Made the application's main form: closing it calls `endApplication`.
    void SetClosingEndsApplication(std::function<void()> endApplication) {
        endApplication_ = std::move(endApplication);
    }

    // Runs OnCreate once the whole form is built; a failure in it is
    // reported like one in any handler.
    void AfterConstruction();

    TNotifyEvent OnCreate;

    // Handles a close request from the window system (close box, Alt+F4).
    void CloseRequested();

protected:
    QWidget* ParentWidgetFor(TControl* control) const override;
    void ChildBoundsChanged(TControl* control) override;
    void ColorChanged() override;

private:
    friend class TFormCanvas;
    friend class FormScrollArea;
    void LayoutClient();

    TFont font_;
    TFormCanvas canvas_{*this};
    TMainMenu* menu_ = nullptr;
    std::function<void()> endApplication_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
};
