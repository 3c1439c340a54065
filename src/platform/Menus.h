#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "platform/Classes.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// One item of a menu: a command, or with items of its own, a menu that
// opens. Captions are shown exactly as given: no access letters, no
// shortcuts.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    void Add(TMenuItem* item);
    int Count() const { return int(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(std::size_t(index)); }

    // Runs OnClick as a click of the item does.
    void Click();

    TNotifyEvent OnClick;

    // The Qt action that shows this item, once its menu bar exists.
    QAction* Action() const { return action_; }

private:
    friend class TMainMenu;
    void AttachTo(QWidget* container);

    std::string caption_;
    std::vector<TMenuItem*> items_;
    TMenuItem* parentItem_ = nullptr;
    QPointer<QAction> action_;
    QPointer<QMenu> menu_;
};

class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* owner);
    ~TMainMenu() override;

    // The top-level items.
    TMenuItem* Items() { return items_; }

    // Builds the menu bar's menus from the items.
    void Attach(QMenuBar* bar);

private:
    TMenuItem* items_;
};

// A caption as Qt must be given it to show it literally.
QString LiteralMenuText(const std::string& caption);
