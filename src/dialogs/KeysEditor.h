// What the keys editor does to its private copy of a key list, apart from the window that shows it.
#pragma once

#include "VelaMemo/dialogs/KeyListFiles.h"

#include <array>

namespace vela {

// The option check boxes, in the order of the window.
enum TKeyCheck {
    kcMatchCase,
    kcWholeWords,
    kcBold,
    kcItalic,
    kcUnderline,
    kcStrikeOut,
    kcHighlight,
    kcAltFont,
    kcCrossPar, // ticked when the range does not stop at the paragraph end
    kcEndAtDel,
    kcCollapsible,
    kcCount
};
enum class TTriState : uint8_t { Off, On, Grey };
using TKeyChecks = std::array<TTriState, kcCount>;
enum TKeyNumber { knContext, knScope, knPriority };

bool KeyCheck(const TKeyWorkRecord& r, TKeyCheck c);
void SetKeyCheck(TKeyWorkRecord& r, TKeyCheck c, bool on);
// 0 none, 1 first word of paragraph, 2 first non blank item, 3 start of paragraph.
int32_t PosInfoOf(TWordOptions options);

// What the option panel shows for a selection: the focused selected key (else the first selected) and,
// for each control, whether the other selected keys differ from it.
struct TKeySelectionView {
    int32_t Shown = -1; // -1: nothing selected
    TKeyWorkRecord Rec;
    TKeyChecks Checks{};
    bool PosInfoDiffers = false;
    bool ForegndDiffers = false, BackgndDiffers = false;
    std::array<bool, 3> NumberDiffers{};
    bool CursorDiffers = false;
    // Both swatches are hidden when both colours are 0; otherwise each shows unless it has no colour.
    bool ForegndShown() const { return !(Rec.Foregnd == 0 && Rec.Backgnd == 0) && Rec.Foregnd != -1; }
    bool BackgndShown() const { return !(Rec.Foregnd == 0 && Rec.Backgnd == 0) && Rec.Backgnd != -1; }
};

class TKeysEditorLogic {
public:
    explicit TKeysEditorLogic(TKeywordList& list);
    explicit TKeysEditorLogic(TStartStopKeyList& list);

    bool StartStop() const { return fStartStop != nullptr; }
    const TKeyListFiles& Files() const { return fFiles; }
    TKeyItems Items;
    bool Modified = false;

    // Before focused (at 0 without one, appended past the end), or appended; the index of the new key.
    int32_t InsertKey(int32_t focused, bool append);
    void DeleteKeys(std::vector<int32_t> selected);
    // Exchanges the key with its neighbour; the key's new index, or -1 at the ends.
    int32_t MoveKey(int32_t index, bool up);
    void SetKeyText(int32_t index, const UnicodeString& key, const UnicodeString& stopKey);
    void Append(TKeyItems items);

    TKeySelectionView View(const std::vector<int32_t>& selected, int32_t focused) const;
    // Every check that is not grey sets or clears its bit in each selected key.
    void ApplyChecks(const std::vector<int32_t>& selected, const TKeyChecks& checks);
    void ApplyPosInfo(const std::vector<int32_t>& selected, int32_t index);
    // The text as an integer reduced to 16 bits (70000 becomes 4464); bad text raises EConvertError.
    void ApplyNumber(const std::vector<int32_t>& selected, TKeyNumber which, const UnicodeString& text);
    void ApplyCursor(const std::vector<int32_t>& selected, TKeyCursor cursor);
    void ApplyColor(const std::vector<int32_t>& selected, bool foreground, TKeyColor color);

    // Rebuilds the edited list from the items when anything changed; answers whether it did.
    bool Commit();

private:
    template <class Fn> void ForSelected(const std::vector<int32_t>& selected, Fn&& fn);
    TKeywordList* fKeywords = nullptr;
    TStartStopKeyList* fStartStop = nullptr;
    TKeyListFiles fFiles;
};

} // namespace vela
