#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Controls.h"

class TStatusBar;

class TStatusPanel {
public:
    explicit TStatusPanel(TStatusBar& bar) : bar_(bar) {}
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);
    int Width() const { return width_; }
    void SetWidth(int width);

private:
    TStatusBar& bar_;
    std::string text_;
    int width_ = 50;
};

class TStatusPanels {
public:
    explicit TStatusPanels(TStatusBar& bar) : bar_(bar) {}
    TStatusPanel* Add();
    int Count() const { return int(panels_.size()); }
    TStatusPanel* Items(int index) const { return panels_.at(std::size_t(index)).get(); }

private:
    TStatusBar& bar_;
    std::vector<std::unique_ptr<TStatusPanel>> panels_;
};

// A bar of text panels, aligned to its parent's bottom edge. Each panel
// begins where the one before it ends; the last one reaches to the bar's
// right end whatever its width says. The texts are in the form's font.
class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent* owner);
    TStatusPanels* Panels() { return &panels_; }

    // The rectangle panel `index` takes in the bar, and the part of it its
    // text is drawn in (and cut at).
    QRect PanelRect(int index) const;
    QRect PanelTextRect(int index) const;

private:
    friend class TStatusPanel;
    friend class TStatusPanels;
    void PanelsChanged();

    TStatusPanels panels_{*this};
};
