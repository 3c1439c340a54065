#include "platform/Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "platform/EventDispatch.h"

QString LiteralMenuText(const std::string& caption) {
    // Qt reads "&x" as an access letter; doubling shows the "&" itself.
    return QString::fromStdString(caption).replace(QLatin1Char('&'), QLatin1String("&&"));
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
    for (TMenuItem* item : items_) item->parentItem_ = nullptr;
    if (parentItem_) {
        auto& siblings = parentItem_->items_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    delete menu_.data();
    delete action_.data();
}

void TMenuItem::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (menu_) menu_->setTitle(LiteralMenuText(caption));
    if (action_) action_->setText(LiteralMenuText(caption));
}

void TMenuItem::Add(TMenuItem* item) {
    items_.push_back(item);
    item->parentItem_ = this;
}

void TMenuItem::Click() {
    if (OnClick) CallHandler([this] { OnClick(this); });
}

void TMenuItem::AttachTo(QWidget* container) {
    if (!items_.empty()) {
        menu_ = new QMenu(LiteralMenuText(caption_), container);
        action_ = menu_->menuAction();
        for (TMenuItem* item : items_) item->AttachTo(menu_);
    } else {
        action_ = new QAction(LiteralMenuText(caption_), container);
        action_->setShortcuts({});
        QObject::connect(action_, &QAction::triggered, action_, [this] { Click(); });
    }
    container->addAction(action_);
}

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {}

TMainMenu::~TMainMenu() = default;

void TMainMenu::Attach(QMenuBar* bar) {
    for (int i = 0; i < items_->Count(); ++i) items_->Items(i)->AttachTo(bar);
}
