// Popup menus, menu items and keyboard shortcuts.
#pragma once

#include "VelaMemo/toolkit/controls/Messages.h"
#include "VelaMemo/toolkit/rtl/Component.h"

#include <functional>
#include <memory>
#include <vector>

namespace tk {

// A shortcut: the virtual key in the low byte, scShift/scCtrl/scAlt above.
using TShortCut = uint16_t;
enum : TShortCut { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0 };

TShortCut ShortCut(WORD key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, WORD& key, TShiftState& shift);
// "Ctrl+Shift+F3"-style text: modifiers in the order Shift, Ctrl, Alt, then the key's name
// (letters and digits as themselves, "F1".."F12", "Ins", "Del", "Home", "End", "PgUp", "PgDn",
// "Left", "Up", "Right", "Down", "BkSp", "Tab", "Enter", "Esc", "Space"). An empty or unknown text
// gives 0; modifiers are matched without case.
UnicodeString ShortCutToText(TShortCut shortCut);
TShortCut TextToShortCut(const UnicodeString& text);

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    const UnicodeString& Caption() const { return fCaption; }
    void SetCaption(const UnicodeString& c) { fCaption = c; }
    // A caption of "-" makes a separator line.
    bool IsLine() const { return fCaption == u"-"; }
    TShortCut ShortCut() const { return fShortCut; }
    void SetShortCut(TShortCut s) { fShortCut = s; }
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool v) { fEnabled = v; }
    bool Checked() const { return fChecked; }
    void SetChecked(bool v) { fChecked = v; }
    bool Visible() const { return fVisible; }
    void SetVisible(bool v) { fVisible = v; }

    // Sub-items. Add and Insert take the item over (it is freed with its parent item unless it has
    // an owner of its own that frees it first); Delete frees it.
    int Count() const { return static_cast<int>(fItems.size()); }
    TMenuItem* Items(int i) const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Delete(int index);
    // Takes the item out without freeing it.
    void Remove(TMenuItem* item);
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    TMenuItem* Parent() const { return fParent; }

    // Runs the item's action: OnClick when enabled.
    virtual void Click();
    std::function<void(TObject* sender)> OnClick;

private:
    UnicodeString fCaption;
    TShortCut fShortCut = 0;
    bool fEnabled = true, fChecked = false, fVisible = true;
    std::vector<TMenuItem*> fItems;
    TMenuItem* fParent = nullptr;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;
    // The root item whose sub-items the menu shows.
    TMenuItem* Items() const { return fItems.get(); }
    bool AutoPopup() const { return fAutoPopup; }
    void SetAutoPopup(bool v) { fAutoPopup = v; }
    // The component the menu was last popped up for.
    TComponent* PopupComponent() const { return fPopupComponent; }
    void SetPopupComponent(TComponent* c) { fPopupComponent = c; }
    // Raises OnPopup, then shows the menu at a screen point through the window backend; the backend
    // calls the chosen item's Click.
    virtual void Popup(int x, int y);
    std::function<void(TObject* sender)> OnPopup;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::unique_ptr<TMenuItem> fItems;
    bool fAutoPopup = true;
    TComponent* fPopupComponent = nullptr;
};

} // namespace tk
