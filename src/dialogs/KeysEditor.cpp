/*
 * Turns edits of a selection of keys into changes of their records, working on Items, a copy of
 * the list taken when the object is built. View merges the selected records into one picture for
 * the option controls, and the Apply methods write a control's value into each selected record
 * through ForSelected. Commit stores Items back into the list only when Modified is set, so a
 * session without changes leaves the list alone.
 */
#include "VelaMemo/dialogs/KeysEditor.h"

#include <algorithm>

namespace vela {

namespace {

struct CheckBit {
    uint8_t TKeyWorkRecord::*field;
    uint8_t mask;
    // True where the box is ticked while the bit is clear, as for kcCrossPar with ssoParStop.
    bool inverted;
};

CheckBit BitOf(TKeyCheck c) {
    switch (c) {
    case kcMatchCase:
        return {&TKeyWorkRecord::Options, WordOpt(woMatchCase), false};
    case kcWholeWords:
        return {&TKeyWorkRecord::Options, WordOpt(woWholeWordsOnly), false};
    case kcCrossPar:
        return {&TKeyWorkRecord::ssOptions, SSOpt(ssoParStop), true};
    case kcEndAtDel:
        return {&TKeyWorkRecord::ssOptions, SSOpt(ssoDelStop), false};
    case kcCollapsible:
        return {&TKeyWorkRecord::ssOptions, SSOpt(ssoCollapsible), false};
    default:
        // The style checks run from kcBold to kcAltFont in bit order: kcStrikeOut is 3 past kcBold
        // and gives mask 8. Reordering TKeyCheck would move the bits.
        return {&TKeyWorkRecord::Style, static_cast<uint8_t>(1u << (c - kcBold)), false};
    }
}

} // namespace

bool KeyCheck(const TKeyWorkRecord& r, TKeyCheck c) {
    const CheckBit b = BitOf(c);
    return ((r.*b.field & b.mask) != 0) != b.inverted;
}

void SetKeyCheck(TKeyWorkRecord& r, TKeyCheck c, bool on) {
    const CheckBit b = BitOf(c);
    // Ticking kcCrossPar makes on equal to inverted, so the bit is cleared and the range runs past
    // the paragraph end.
    if (on != b.inverted)
        r.*b.field |= b.mask;
    else
        r.*b.field &= static_cast<uint8_t>(~b.mask);
}

int32_t PosInfoOf(TWordOptions options) {
    // The first match wins, so a record with several of these bits shows the highest index.
    if (HasWordOpt(options, woStartPar)) return 3;
    if (HasWordOpt(options, woFirstNonBlank)) return 2;
    if (HasWordOpt(options, woFirstParWord)) return 1;
    return 0;
}

TKeysEditorLogic::TKeysEditorLogic(TKeywordList& list)
    : Items(ItemsOf(list)), fKeywords(&list), fFiles(KeywordListClassOf(list)) {}

TKeysEditorLogic::TKeysEditorLogic(TStartStopKeyList& list)
    : Items(ItemsOf(list)), fStartStop(&list), fFiles(StartStopListClassOf(list)) {}

int32_t TKeysEditorLogic::InsertKey(int32_t focused, bool append) {
    const int32_t n = static_cast<int32_t>(Items.size());
    // With four keys, focused -1 gives 0 and focused 9 is cut to 4, so the position fits the list
    // even when it is empty.
    int32_t at = append ? n : std::max(focused, 0);
    if (at > n) at = n;
    Items.insert(Items.begin() + at, TKeyItem{});
    return at;
}

void TKeysEditorLogic::DeleteKeys(std::vector<int32_t> selected) {
    std::sort(selected.begin(), selected.end());
    // A repeated index would erase the key that slid into the freed place. Going from the highest
    // index down keeps the lower ones valid: {4, 1, 1} erases 4, then 1.
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        if (*it >= 0 && *it < static_cast<int32_t>(Items.size())) Items.erase(Items.begin() + *it);
    Modified = true;
}

int32_t TKeysEditorLogic::MoveKey(int32_t index, bool up) {
    const int32_t other = up ? index - 1 : index + 1;
    if (index < 0 || other < 0 || index >= static_cast<int32_t>(Items.size()) ||
        other >= static_cast<int32_t>(Items.size()))
        return -1;
    std::swap(Items[index], Items[other]);
    Modified = true;
    return other;
}

void TKeysEditorLogic::SetKeyText(int32_t index, const UnicodeString& key, const UnicodeString& stopKey) {
    TKeyItem& it = Items.at(index);
    if (it.Key == key && it.StopKey == stopKey) return;
    it.Key = key;
    it.StopKey = stopKey;
    Modified = true;
}

void TKeysEditorLogic::Append(TKeyItems items) {
    if (items.empty()) return;
    for (TKeyItem& it : items) Items.push_back(std::move(it));
    Modified = true;
}

TKeySelectionView TKeysEditorLogic::View(const std::vector<int32_t>& selected, int32_t focused) const {
    TKeySelectionView v;
    if (selected.empty()) return v;
    // With rows 2 and 5 selected, focus on 5 shows 5, while focus on 3 shows 2.
    v.Shown =
        std::find(selected.begin(), selected.end(), focused) != selected.end() ? focused : selected.front();
    v.Rec = Items.at(v.Shown).Rec;
    for (int c = 0; c < kcCount; ++c)
        v.Checks[c] = KeyCheck(v.Rec, TKeyCheck(c)) ? TTriState::On : TTriState::Off;
    for (int32_t i : selected) {
        const TKeyWorkRecord& r = Items.at(i).Rec;
        // One difference from the shown key is enough to turn a check grey; the shown key is in
        // the loop too and compares equal to itself.
        for (int c = 0; c < kcCount; ++c)
            if (KeyCheck(r, TKeyCheck(c)) != KeyCheck(v.Rec, TKeyCheck(c))) v.Checks[c] = TTriState::Grey;
        v.PosInfoDiffers |= PosInfoOf(r.Options) != PosInfoOf(v.Rec.Options);
        v.ForegndDiffers |= r.Foregnd != v.Rec.Foregnd;
        v.BackgndDiffers |= r.Backgnd != v.Rec.Backgnd;
        v.NumberDiffers[knContext] |= r.ContextNumber != v.Rec.ContextNumber;
        v.NumberDiffers[knScope] |= r.Scope != v.Rec.Scope;
        v.NumberDiffers[knPriority] |= r.Priority != v.Rec.Priority;
        v.CursorDiffers |= r.Cursor != v.Rec.Cursor;
    }
    return v;
}

template <class Fn> void TKeysEditorLogic::ForSelected(const std::vector<int32_t>& selected, Fn&& fn) {
    for (int32_t i : selected) fn(Items.at(i).Rec);
    Modified = true;
}

void TKeysEditorLogic::ApplyChecks(const std::vector<int32_t>& selected, const TKeyChecks& checks) {
    ForSelected(selected, [&](TKeyWorkRecord& r) {
        for (int c = 0; c < kcCount; ++c)
            if (checks[c] != TTriState::Grey) SetKeyCheck(r, TKeyCheck(c), checks[c] == TTriState::On);
    });
}

void TKeysEditorLogic::ApplyPosInfo(const std::vector<int32_t>& selected, int32_t index) {
    static constexpr uint8_t kBits[] = {0, WordOpt(woFirstParWord), WordOpt(woFirstNonBlank),
                                        WordOpt(woStartPar)};
    const uint8_t bits = index >= 1 && index <= 3 ? kBits[index] : 0;
    // Only the two low bits of Options are kept, so the old position bits go before the new one is
    // added; index 0 adds none.
    ForSelected(selected,
                [&](TKeyWorkRecord& r) { r.Options = static_cast<TWordOptions>((r.Options & 3) + bits); });
}

void TKeysEditorLogic::ApplyNumber(const std::vector<int32_t>& selected, TKeyNumber which,
                                   const UnicodeString& text) {
    // Converted before any record is touched: if the text is rejected, the keys and Modified stay
    // as they were.
    const int32_t value = static_cast<int16_t>(tk::StrToInt(text));
    ForSelected(selected, [&](TKeyWorkRecord& r) {
        (which == knContext ? r.ContextNumber : which == knScope ? r.Scope : r.Priority) = value;
    });
}

void TKeysEditorLogic::ApplyCursor(const std::vector<int32_t>& selected, TKeyCursor cursor) {
    ForSelected(selected, [&](TKeyWorkRecord& r) { r.Cursor = cursor; });
}

void TKeysEditorLogic::ApplyColor(const std::vector<int32_t>& selected, bool foreground, TKeyColor color) {
    ForSelected(selected, [&](TKeyWorkRecord& r) { (foreground ? r.Foregnd : r.Backgnd) = color; });
}

bool TKeysEditorLogic::Commit() {
    if (!Modified) return false;
    // Each constructor sets just one of the two list pointers, so this picks the list the items
    // came from.
    if (fKeywords)
        StoreItems(Items, *fKeywords);
    else
        StoreItems(Items, *fStartStop);
    return true;
}

} // namespace vela
