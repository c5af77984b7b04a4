/*
 * Packs keyboard shortcuts into 16-bit values, turns them into text and back, and keeps the tree
 * of menu items behind a popup menu. Both text directions rely on KeyName, so a key it cannot name
 * has no text form. Items are linked by raw pointers both ways, and the parent pointer and the
 * parent's list must change together, which Insert and Remove see to. A popup menu owns an unseen
 * root item and leaves the display to the window host.
 */
#include "VelaMemo/toolkit/controls/Menus.h"
#include "VelaMemo/toolkit/controls/WindowHost.h"

#include <algorithm>

namespace tk {

// ---- shortcuts ----

TShortCut ShortCut(WORD key, TShiftState shift) {
    // Higher bits would collide with the modifier flags. For example, VK_F3 (0x72) with Ctrl gives
    // 0x4072.
    if (key & 0xFF00) return 0;
    TShortCut s = key;
    if (shift.Contains(ssShift)) s |= scShift;
    if (shift.Contains(ssCtrl)) s |= scCtrl;
    if (shift.Contains(ssAlt)) s |= scAlt;
    return s;
}

void ShortCutToKey(TShortCut shortCut, WORD& key, TShiftState& shift) {
    key = shortCut & 0xFF;
    shift = TShiftState();
    if (shortCut & scShift) shift.Include(ssShift);
    if (shortCut & scCtrl) shift.Include(ssCtrl);
    if (shortCut & scAlt) shift.Include(ssAlt);
}

namespace {

struct TKeyName {
    WORD Key;
    const char16_t* Name;
};
// TextToShortCut searches by these names too, so each must stay unique; with a duplicate, the
// lowest key code would win.
constexpr TKeyName kKeyNames[] = {
    {VK_BACK, u"BkSp"},   {VK_TAB, u"Tab"},    {VK_RETURN, u"Enter"}, {VK_ESCAPE, u"Esc"},
    {VK_SPACE, u"Space"}, {VK_PRIOR, u"PgUp"}, {VK_NEXT, u"PgDn"},    {VK_END, u"End"},
    {VK_HOME, u"Home"},   {VK_LEFT, u"Left"},  {VK_UP, u"Up"},        {VK_RIGHT, u"Right"},
    {VK_DOWN, u"Down"},   {VK_INSERT, u"Ins"}, {VK_DELETE, u"Del"},
};

UnicodeString KeyName(WORD key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return UnicodeString(1, char16_t(key));
    if (key >= VK_F1 && key <= VK_F24) {
        UnicodeString name = u"F";
        // VK_F3 is 0x72, so 0x72 - 0x70 + 1 gives "F3".
        return name += IntToStr(key - VK_F1 + 1);
    }
    for (const auto& k : kKeyNames)
        if (k.Key == key) return k.Name;
    return {};
}

} // namespace

UnicodeString ShortCutToText(TShortCut shortCut) {
    UnicodeString name = KeyName(shortCut & 0xFF);
    // Modifiers without a nameable key give an empty text, not a dangling "Ctrl+".
    if (name.empty()) return {};
    UnicodeString s;
    if (shortCut & scShift) s += u"Shift+";
    if (shortCut & scCtrl) s += u"Ctrl+";
    if (shortCut & scAlt) s += u"Alt+";
    return s + name;
}

TShortCut TextToShortCut(const UnicodeString& text) {
    TShortCut mods = 0;
    UnicodeString rest = text;
    // Strips prefixes until a pass finds none, so they may come in any order. "ctrl+shift+f3"
    // loses "ctrl+" in the first pass and "shift+" in the second, leaving "f3" and the result
    // 0x6072.
    for (;;) {
        bool matched = false;
        for (auto [prefix, flag] :
             {std::pair{u"Shift+", scShift}, std::pair{u"Ctrl+", scCtrl}, std::pair{u"Alt+", scAlt}}) {
            UnicodeString p(prefix);
            // The strict comparison leaves at least one character for the key, so a bare "Ctrl+"
            // stays whole, matches no key name and gives 0.
            if (rest.size() > p.size() && SameText(rest.substr(0, p.size()), p)) {
                mods |= flag;
                rest = rest.substr(p.size());
                matched = true;
            }
        }
        if (!matched) break;
    }
    if (rest.empty()) return 0;
    for (int key = 1; key < 256; ++key)
        if (UnicodeString n = KeyName(static_cast<WORD>(key)); !n.empty() && SameText(n, rest))
            return static_cast<TShortCut>(key | mods);
    return 0;
}

// ---- menu items ----

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
    // Leaves the parent's list first, so that it keeps no pointer to a freed item.
    if (fParent) fParent->Remove(this);
    while (!fItems.empty()) {
        TMenuItem* item = fItems.back();
        // Unlinked before the delete; otherwise the sub-item's destructor would call Remove on the
        // list being emptied here.
        fItems.pop_back();
        item->fParent = nullptr;
        // An item with an owner is freed by it; unowned sub-items belong to their parent item.
        if (!item->Owner()) delete item;
    }
}

TMenuItem* TMenuItem::Items(int i) const {
    if (i < 0 || i >= Count()) throw ERangeError();
    return fItems[static_cast<size_t>(i)];
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item) return;
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count()) throw ERangeError();
    // An item has one parent at a time; to move it, call Remove on the old parent first.
    if (item->fParent) throw EInvalidOperation(std::string_view("Menu inserted twice"));
    item->fParent = this;
    fItems.insert(fItems.begin() + index, item);
}

void TMenuItem::Delete(int index) {
    // Items throws ERangeError for a bad index before anything changes. Unlike the destructor,
    // this frees the item even if it has an owner.
    TMenuItem* item = Items(index);
    Remove(item);
    delete item;
}

void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(fItems.begin(), fItems.end(), item);
    // An item from another parent is left untouched, its fParent included.
    if (it == fItems.end()) return;
    fItems.erase(it);
    item->fParent = nullptr;
}

void TMenuItem::Clear() {
    while (Count() > 0) Delete(Count() - 1);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    // Searches direct sub-items only, not deeper levels.
    auto it = std::find(fItems.begin(), fItems.end(), item);
    return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

void TMenuItem::Click() {
    if (fEnabled && OnClick) OnClick(this);
}

// ---- popup menus ----

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), fItems(std::make_unique<TMenuItem>(nullptr)) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int x, int y) {
    // Runs before the host gets the menu, so the handler can still change the items about to be
    // shown. It runs even when there is no host.
    if (OnPopup) OnPopup(this);
    if (IWindowHost* host = WindowHost()) host->Popup(this, x, y);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Forgets the component once it is reported removed, so PopupComponent does not return a stale
    // pointer.
    if (operation == opRemove && component == fPopupComponent) fPopupComponent = nullptr;
}

} // namespace tk
