// The edit pipeline: the one text-changing operation, the end-of-modification step, layout in the
// three update modes with the background formatting thread, and the notifications.
#include "VelaMemo/control/VelaMemo.h"

#include "VelaMemo/highlighting/KeyEngine.h"
#include "VelaMemo/highlighting/VelaHighlighter.h"
#include "VelaMemo/navigation_layout/Layout.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/rtl/Application.h"

#include <algorithm>

namespace vela {

// Controls destroyed while one of their window procedures runs; only the user-interface thread uses
// it.
std::vector<TVelaMemo*>& DestroyedInMessage() {
    static std::vector<TVelaMemo*> list;
    return list;
}

namespace {

bool ContentDependent(const DynInfoRec& d) {
    return d.Active() && (d.DynStyle & vmdsContentDependent);
}
bool Fixed(const DynInfoRec& d) {
    return d.Active() && !(d.DynStyle & vmdsContentDependent);
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Whether the text holds a break with only blanks before it.
bool StartsWithBlankRow(const char16_t* t) {
    while (IsBlank(*t)) ++t;
    // The text must end with a zero: it is not a blank, so the loop stops there at the latest. A
    // text of blanks alone or an empty one gives false, two blanks and a 13 give true, and blanks
    // before a letter give false.
    return *t == 13 || *t == 10;
}

// Raises the lock count for a scope, also when the scope throws.
struct TLockRaise {
    int32_t& count;
    // While the count is raised, edits made by code called inside the scope skip EndModifications,
    // since SetSelTextBuf runs it only at a count of zero. Scopes nest, because each one takes
    // back just its own step.
    explicit TLockRaise(int32_t& c) : count(c) { ++count; }
    ~TLockRaise() { --count; }
};

} // namespace

// ---- the edit ----

namespace {

// A navigator takes the place of an end of the edit and finds its line and record again.
void TakeFrom(TVelaNavigator& nav, const TVelaNavigator& end) {
    nav.Assign(end);
    nav.fParLine = nav.fDynNb = -1;
}

} // namespace

// Every other navigator follows the edit. A navigator keeps its paragraph where it can: finding a
// paragraph again from a position costs a search through the whole store.
void TVelaMemo::FollowEdit(int32_t oldStart, int32_t oldStop, int32_t oldStopPar, int32_t startPar,
                           int32_t lengthChange, int32_t parChange) {
    TParagraphsList& pars = *fParagraphs;
    for (size_t i = 0; i < fNavigators.size();) {
        TVelaNavigator* nav = fNavigators[i];
        // The two selection ends are skipped because the edit has already placed them, and the
        // branches below copy from them.
        if (nav == fSelStart || nav == fSelStop) {
            ++i;
            continue;
        }
        const int32_t pos = nav->fPos;
        // With an edit of 10 to 15 that inserts 3 characters, the change is -2 and a navigator at
        // 20 goes to 18. One exactly at 15 is not past the edit and takes the branch for touched
        // positions.
        if (pos > oldStop) {
            nav->fPos = pos + lengthChange;
            if (nav->fPar) {
                const bool inStopPar = nav->fParNb == oldStopPar;
                if (inStopPar) nav->fParLine = nav->fDynNb = -1;
                if (parChange != 0) {
                    // Paragraphs below the edit are renumbered, so the pointer is fetched again by
                    // its new number, and the line object of the navigator must point to the same
                    // paragraph.
                    nav->fParNb += parChange;
                    nav->fPar = pars.Par(nav->fParNb);
                    if (nav->fNavLines) nav->fNavLines->LLPar = nav->fPar;
                }
                // Only in the paragraph where the edit ended does the offset change. Further down,
                // the start of the paragraph and the position move by the same amount, so the
                // stored offset still holds.
                if (inStopPar) nav->fOffset = nav->fPos - pars.Par(nav->fParNb)->StartOffset;
            }
        } else if (pos >= oldStart) {
            const bool deleted = oldStop > oldStart;
            // A navigator survives on the edge it leans to: when 10 to 15 is deleted, a
            // right-adjusting one at 15 and a left-adjusting one at 10 stay, while the opposite
            // pairs and those strictly between are freed.
            if (nav->FreeOnDelete() && deleted && (nav->AdjustRight() ? pos < oldStop : pos > oldStart)) {
                delete nav; // leaves the list: the same slot holds the next navigator
                continue;
            }
            TakeFrom(*nav, nav->AdjustRight() ? *fSelStop : *fSelStart);
        } else if (nav->fParNb == startPar) {
            // Before the edit but in its first paragraph, position and offset still hold. The line
            // and the attribute index may not, so both are marked unknown.
            nav->fParLine = nav->fDynNb = -1;
        }
        ++i;
    }
}

// A column block goes paragraph by paragraph, each piece through the one edit; the insertion that
// follows, if any, goes to the block's first position.
bool TVelaMemo::DeleteColumnBlock(bool NothingToInsert) {
    TParagraphsList& pars = *fParagraphs;
    // Cleared before the pieces are deleted: each piece goes through SetSelTextBuf, which would
    // otherwise enter this method again.
    fBlockSelection = false;
    // The columns are sorted because a block may have been selected in either direction. They are
    // turned into offsets for each paragraph separately, since tabs and differing text put the
    // same column at different offsets.
    const int32_t c1 = std::min(fBlockStartCol, fBlockStopCol), c2 = std::max(fBlockStartCol, fBlockStopCol);
    const int32_t p1 = fSelStart->ParNumber(), p2 = fSelStop->ParNumber();
    Updating([&] {
        for (int32_t p = p1; p <= p2; ++p) {
            const ParInfo& par = *pars.getParPointers(p);
            const int32_t o1 = ColToOffset(par, c1, fTabStops, pars.StaticFormat());
            const int32_t o2 = ColToOffset(par, c2, fTabStops, pars.StaticFormat());
            fSelStart->SetParNumber(p);
            fSelStart->SetParOffset(o1);
            fSelStop->SetParNumber(p);
            fSelStop->SetParOffset(o2);
            fSelLen = fSelStop->Pos() - fSelStart->Pos();
            if (fSelLen > 0) SetSelTextBuf(nullptr);
        }
    });
    if (NothingToInsert) return true;
    fSelStop->Assign(*fSelStart);
    fSelLen = 0;
    return false;
}

// The stretch parsed again: the inserted text, widened over keys the edit touched.
void TVelaMemo::ReparseEdit(bool removed, int32_t startPar, int32_t newStart, int32_t newStop) {
    // Works on fformnav1 and fformnav2 as the ends of the stretch, so the selection stays where
    // the edit left it. It relies on fOldFinalDyn, read by SetSelTextBuf before the text changed,
    // to know which attribute was in force behind the edit.
    TParagraphsList& pars = *fParagraphs;
    TakeFrom(*fformnav1, *fSelStart);
    TakeFrom(*fformnav2, *fSelStop);
    const DynInfoRec startDyn = fformnav1->DynAttr();
    bool reparse = true;
    auto widenStart = [&]() {
        DynInfoRec cur = fformnav1->DynAttr();
        if (cur.Level == -1) {
            // An application attribute: its whole run.
            while (fformnav1->DynNb() > 0 &&
                   GetDynArray(*fformnav1->Par())[fformnav1->DynNb() - 1].DynOffset == fformnav1->ParOffset())
                fformnav1->SetDynNb(fformnav1->DynNb() - 1);
            fformnav1->BackToDyn(0);
            fformnav2->RightOfDyn();
            fformnav2->ForwardToDyn(CharCount());
            return;
        }
        // Steps back over attributes that begin within the length of the start key, as the edit
        // may have touched that key. With a StartKlen of 2 and an attribute at offset 4, an edit
        // at 5 moves the start to 4, while an edit at 9 leaves it alone. Each step reads the
        // attribute again, so adjoining keys are taken in too.
        for (;;) {
            const int32_t nb = fformnav1->DynNb();
            if (nb == 0) break;
            const DynInfoRec& e = GetDynArray(*fformnav1->Par())[nb - 1];
            if (fformnav1->ParOffset() - e.DynOffset > cur.StartKlen) break;
            fformnav1->SetParOffset(e.DynOffset);
            // Layout begins at fModStartLine, so it has to go back to the line that holds the key
            // now parsed again.
            const int32_t line = fformnav1->Par()->StartLine + fformnav1->ParLine();
            if (line < pars.fModStartLine) pars.fModStartLine = line;
            cur = fformnav1->DynAttr();
            if (DynToLevel(cur) < 0) break;
        }
    };
    auto widenStop = [&]() {
        // Does for the end what widenStart does for the start. With a StopKLen of 2 and the next
        // attribute at 12, an end at 11 moves to 12, but one at 10 stays, because the distance
        // must be less than the key. fOldFinalDyn then becomes the attribute right of the new end.
        if (!ContentDependent(fOldFinalDyn)) return;
        fformnav2->RightOfDyn();
        const int32_t nb = fformnav2->DynNb();
        const TDynInfoArray& dyn = GetDynArray(*fformnav2->Par());
        if (nb < GetDynCount(*fformnav2->Par()) &&
            dyn[nb].DynOffset - fformnav2->ParOffset() < fOldFinalDyn.StopKLen) {
            fformnav2->SetParOffset(dyn[nb].DynOffset);
            fformnav2->RightOfDyn();
            fOldFinalDyn = fformnav2->DynAttr();
        }
    };
    if (removed) {
        pars.fNoCompleteFormat = false;
        if (ContentDependent(startDyn)) {
            widenStart();
        } else if (Fixed(startDyn)) {
            // A fixed attribute does not come from the text, so parsing could not restore its
            // limits. An entry with no style bits is put at the start, and the other navigator
            // drops what it found, since the attribute array may have changed under it.
            DynInfoRec plain = startDyn;
            plain.DynStyle = 0;
            fformnav1->AddDyn(plain);
            fformnav2->Invalidate();
        }
        if (ContentDependent(fOldFinalDyn)) {
            widenStop();
        } else if (Fixed(fOldFinalDyn) && fformnav2->Pos() < CharCount()) {
            // The text behind the edit gets its fixed attribute back, because the entry that set
            // it may have gone with the removed text. At the end of the text there is nothing left
            // to style.
            fformnav2->RightOfDyn();
            fformnav2->AddDyn(fOldFinalDyn);
        }
    } else if (ContentDependent(startDyn)) {
        pars.fNoCompleteFormat = false;
        widenStart();
        widenStop();
    } else if (Fixed(startDyn)) {
        // Text typed inside a fixed attribute takes that attribute whatever it says, so there is
        // nothing to parse. The vmpParseAll check below can still turn parsing on again.
        reparse = false;
    }
    ParInfo* p1 = fformnav1->Par();
    if (p1->ParState.Contains(vmpParseAll)) {
        p1->ParState.Exclude(vmpParseAll);
        const int32_t pn = fformnav1->ParNumber();
        fformnav1->SetParOffset(0);
        if (fformnav2->ParNumber() == pn) fformnav2->SetParOffset(GetParLength(*p1));
        reparse = true;
    }
    if (reparse) {
        if (OnParse) {
            // Edits made by the handler under the raised count are left for the later
            // EndModifications. The paragraph pointer is read again after the call, since such
            // edits may replace paragraphs.
            TLockRaise lock(fLockedCount);
            pars.Par(startPar)->ParState.Exclude(vmpFormatted);
            OnParse(this, newStart, newStop);
        }
        ParInfo* par = fformnav1->Par();
        if (fLockedCount == 0) {
            // Only the first paragraph is parsed here. When the stretch runs on, its end is pulled
            // back to the end of that paragraph, and the ones below are parsed by EndModifications
            // as far as the window needs them.
            auto narrow = [&] {
                if (fformnav2->ParNumber() > fformnav1->ParNumber()) {
                    fformnav2->SetParNumber(fformnav1->ParNumber());
                    fformnav2->SetParOffset(GetParLength(*fformnav1->Par()));
                }
            };
            if (par->ParState.Contains(vmpSSDone)) {
                narrow();
                if (TVelaHighlighter* hl = Highlighter())
                    hl->FixRange(*fformnav1, *fformnav2, Keywords()->Count(), StartStopKeys()->Count());
                ApplyStartStopKeyListP(*fformnav1, *fformnav2, fOldFinalDyn);
            }
            par = fformnav1->Par();
            if (par->ParState.Contains(vmpKeywDone)) {
                narrow();
                ApplyKeywordsListP(*fformnav1, *fformnav2);
                fformnav1->Par()->ParState.Include(vmpKeywDone);
            }
        } else {
            // Under a lock the parsing is only postponed: with both flags cleared, the paragraph
            // counts as not parsed and is handled when the updates end.
            par->ParState.Exclude(vmpSSDone);
            par->ParState.Exclude(vmpKeywDone);
        }
    }
}

void TVelaMemo::SetSelTextBuf(const char16_t* t) {
    // The handler gets the pointer as the caller passed it, so a plain deletion may reach it as
    // null. Null becomes an empty text only after the notifications.
    if (OnBeforeChange) OnBeforeChange(this, t);
    {
        TvmEvents ev;
        ev.Include(vmeBeforeChange);
        Notify(ev);
    }
    if (!t) t = u"";
    // An end between the two halves of a break goes back to its paragraph's end.
    const int32_t sign = fSelLen < 0 ? -1 : 1;
    // A position on the 10 of a 13 and 10 pair would split the break, so it steps back onto the
    // 13. The length is then taken again from the two ends, keeping its sign, which tells the
    // direction of the selection.
    if (fSelStart->Text() == 10) fSelStart->SetPos(fSelStart->Pos() - 1);
    if (fSelStop->Text() == 10) fSelStop->SetPos(fSelStop->Pos() - 1);
    fSelLen = sign * (fSelStop->Pos() - fSelStart->Pos());
    // Nothing to remove and nothing to insert: leaving here keeps the modified flag, the redo
    // history and the undo list untouched. A block selection goes on, as its extent comes from its
    // columns and not from fSelLen.
    if (fSelLen == 0 && *t == 0 && !fBlockSelection) return;

    if (fBlockSelection && DeleteColumnBlock(*t == 0)) return;

    // Undo and redo put back text exactly as it stood: no trailing blanks are discarded on the way.
    const bool trimSpaces = HasOption(vmoDiscardTrailingSpaces) && !fInUndo;
    if (trimSpaces && StartsWithBlankRow(t)) {
        // A break that follows only blanks ends its paragraph at the last character that is not
        // blank: the blanks before the start are replaced too, and recorded with the rest.
        while (fSelStart->ParOffset() > 0 && IsBlank(fSelStart->Par()->ParText[fSelStart->ParOffset() - 1]))
            fSelStart->SetPos(fSelStart->Pos() - 1);
        // With the paragraph "ab" and two blanks, and a break typed at offset 4, the start goes
        // back to 2 and the length becomes 2, so the two blanks are part of the replaced text.
        fSelLen = sign * (fSelStop->Pos() - fSelStart->Pos());
    }

    TParagraphsList& pars = *fParagraphs;
    fExtraCols.clear();
    fXCaretRunningPos = vmNoRunningPos;
    fModifiedFlag = true;
    // The old ends and paragraph numbers are kept before the text changes, because FollowEdit
    // compares the other navigators, which still hold old positions, against them.
    const int32_t oldStop = fSelStop->Pos();
    const int32_t oldStart = fSelStart->Pos();
    const int32_t oldStopPar = fSelStop->ParNumber();
    const int32_t startPar = fSelStart->ParNumber();
    fSelStop->RightOfDyn();
    fOldFinalDyn = fSelStop->DynAttr();
    const int32_t oldStopLine =
        fMaxLineNumber >= 0 && oldStopPar < pars.Count() ? pars.Par(oldStopPar)->StartLine : -1;
    // The widest line lies in the replaced stretch, so its number is dropped and EndModifications
    // searches for the widest line again.
    if (fMaxLineNumber >= 0 && fMaxLineNumber >= pars.Par(startPar)->StartLine &&
        fMaxLineNumber <= oldStopLine)
        fMaxLineNumber = -1;
    fStartLineSelection = -1;
    // Must come before InsertBuf, because it copies the text about to be replaced, and before the
    // lock is raised, because the record stores the lock count. Undo and Redo join neighbouring
    // records of equal nonzero count, so a count raised here would join separate edits. The result
    // is -1 when nothing was recorded, which FinishUndoRecord ignores.
    const int32_t undoRecord = RecordUndo();

    const int32_t parsBefore = pars.Count(), linesOffsetBefore = pars.fModLinesOffset;
    int32_t lengthChange = 0, linesChange = 0;
    bool removed = false;
    {
        TLockRaise lock(fLockedCount);
        pars.InsertBuf(t, *fSelStart, *fSelStop, trimSpaces, !fNoCheckFormat, lengthChange, linesChange,
                       removed);
    }
    const int32_t parChange = pars.Count() - parsBefore;
    // The last argument is how many paragraphs now stand in place of the old ones: when 3 to 5 are
    // joined into one, parChange is -2 and 5 - 3 + 1 - 2 gives 1.
    fWidestLines.Replaced(startPar, oldStopPar, oldStopPar - startPar + 1 + parChange);
    // The widest line below the edit moves with the lines the edit added or removed.
    if (fMaxLineNumber > oldStopLine) fMaxLineNumber += pars.fModLinesOffset - linesOffsetBefore;
    // The pending range covers the paragraphs the insertion made.
    pars.ExtendMods(startPar, std::max(pars.fModStartLine - pars.Par(startPar)->StartLine, 0),
                    fSelStop->ParNumber());
    const int32_t newStart = fSelStart->Pos(), newStop = fSelStop->Pos();
    // The record was written with its stop equal to its start and learns only now how far the
    // inserted text reaches. A character typed at 10 makes it 10 to 11, so the next one, typed at
    // 11, can extend the same record to 12.
    FinishUndoRecord(undoRecord, newStop);
    if (fLockedCount > 0) pars.Par(startPar)->ParState.Exclude(vmpFormatted);
    if (fUpParNb >= startPar) {
        if (fUpParNb > oldStopPar)
            fUpParNb += parChange;
        else
            DropUpText();
    }

    FollowEdit(oldStart, oldStop, oldStopPar, startPar, lengthChange, parChange);

    ReparseEdit(removed, startPar, newStart, newStop);

    fExtraCols.clear();
    fSelLen = 0;
    fBlockSelection = false;
    // With fInStripCodes set, the edit is a step of a larger operation: the selection is not
    // collapsed and no layout is run, which is left to the caller. This also keeps StripStrayCodes
    // from being started by its own deletions.
    if (fInStripCodes) return;
    if (pars.StaticFormat() && fStripStrayCtrlCodes) StripStrayCodes(startPar, fSelStop->ParNumber());
    fSelStart->Assign(*fSelStop);
    fcp = fSelStart;
    if (fLockedCount == 0) EndModifications();
    pars.fNoCompleteFormat = false;
}

// A style code followed (with only codes between) by the same code styles nothing: both go.
void TVelaMemo::StripStrayCodes(int32_t FromPar, int32_t ToPar) {
    TParagraphsList& pars = *fParagraphs;
    const int32_t caret = fSelStop->Pos();
    // The deletions below move both selection ends, so a separate navigator carries the caret
    // position through them and gives it back at the end.
    TVelaNavigator keep(this);
    keep.SetPos(caret);
    keep.SetAdjustRight(true);
    {
        TCodeFlagsScope flags(*this, true, true);
        for (int32_t p = FromPar; p <= ToPar && p < pars.Count(); ++p) {
            for (int32_t i = 0; i < GetParLength(*pars.Par(p));) {
                const char16_t* s = pars.Par(p)->ParText;
                const int32_t len = GetParLength(*pars.Par(p));
                if (!IsStyleCode(s[i])) {
                    ++i;
                    continue;
                }
                int32_t j = i + 1;
                while (j < len && IsStyleCode(s[j]) && s[j] != s[i]) ++j;
                if (j >= len || s[j] != s[i]) {
                    ++i;
                    continue;
                }
                const int32_t base = pars.Par(p)->StartOffset;
                // The later code goes first, so that the offset of the earlier one still holds.
                // With codes A, B, A before a letter, the entries at 2 and 0 are deleted and B is
                // left. The index does not advance after a removal, so B is then examined itself.
                for (int32_t at : {j, i}) {
                    fSelStart->SetPos(base + at);
                    fSelStop->SetPos(base + at + 1);
                    fSelLen = 1;
                    SetSelTextBuf(nullptr);
                }
            }
        }
    }
    fSelStop->SetPos(keep.Pos());
}

void TVelaMemo::EndUpdate() {
    // A call without a matching lock leaves the count at zero and just runs EndModifications.
    if (fLockedCount > 0) --fLockedCount;
    if (fLockedCount == 0) EndModifications();
}

// ---- layout ----

void TVelaMemo::LayoutPar(int32_t ParNb, int32_t FirstLine, bool Complete, int32_t& First, int32_t& Last,
                          int32_t& LinesChange, int32_t& LineCount, bool& SetFont) {
    tk::TCanvas* canvas =
        TVelaMemoLayout::fCanvas ? TVelaMemoLayout::fCanvas : (LiveDisplay() ? Canvas() : nullptr);
    const int32_t width = TVelaMemoLayout::fCanvas ? fW : (LiveDisplay() ? fLineWidth : Width());
    // First goes in as the line to start from and, like Last, comes back as a changed line counted
    // from the start of the paragraph. Callers add StartLine to get line numbers of the whole
    // text.
    First = FirstLine;
    ReformatParP(*this, canvas, SetFont, width, nullptr, ParNb, First, Last, Complete, fRunningSpaceWidth,
                 fSpaceKern, LinesChange, LineCount);
    // The font is set for the first paragraph of a pass only. A caller that lets other code run in
    // between, as FormatNow does with OnProgress, has to set the flag to true again.
    SetFont = false;
}

template <class More, class Needed, class Before>
TVelaMemo::TRangeLayout TVelaMemo::LayoutRange(int32_t From, int32_t StartLine, int32_t NamedPar,
                                               bool AdvanceUpdate, bool& SetFont, More&& more,
                                               Needed&& needed, Before&& before) {
    TParagraphsList& pars = *fParagraphs;
    TRangeLayout r;
    // One less than From stands for a pass that visited nothing, so the result can be told from a
    // pass over one paragraph.
    r.last = From - 1;
    r.nextLine = StartLine;
    // A pass through the text measures the runs of the widest line on the way.
    const bool widths = !fWordWrap || fColumnWrap != 0;
    if (widths) fWidestLines.Start(pars.Count());
    for (int32_t p = From; more(p, r.nextLine); ++p) {
        ParInfo* par = pars.Par(p);
        // Paragraphs that need no layout are renumbered too, so a change in line count further up
        // is carried through the whole range. The line count read next is the old one and is
        // replaced only when the paragraph is laid out.
        par->StartLine = r.nextLine;
        int32_t n = GetLineCount(*par);
        if (needed(*par)) {
            before(p);
            int32_t a = 0, b = 0, c = 0;
            LayoutPar(p, 0, true, a, b, c, n, SetFont);
            r.trueChange += c;
            // A hidden paragraph adds to the true line count but not to the visible one, and the
            // paragraph after it starts on the same line.
            if (!par->ParState.Contains(vmpHidden)) r.visChange += c;
            r.lastLine = par->StartLine + b;
            r.laidOut = true;
            if (p == NamedPar) r.laidOutPar = true;
        }
        if (widths) fWidestLines.Measured(p, GetFirstLine(*par).TotalWidth);
        if (AdvanceUpdate && p >= pars.fUpdateStartPar) pars.fUpdateStartPar = p + 1;
        if (!par->ParState.Contains(vmpHidden)) r.nextLine += n;
        r.last = p;
    }
    return r;
}

void TVelaMemo::CommitRangeLayout(int32_t From, int32_t Last, int32_t TrueChange, int32_t VisChange) {
    TParagraphsList& pars = *fParagraphs;
    InvalidateNavs(fNavigators, pars.Par(From)->StartOffset, Last);
    pars.fTrueLineCount += TrueChange;
    pars.fVisibleLineCount += VisChange;
    // LayoutRange has already numbered the paragraphs up to Last, so only those behind it are
    // shifted. If a range grows from 3 visible lines to 5, each of them moves down by 2.
    if (VisChange != 0 && Last + 1 < pars.Count()) pars.UpdateLines(Last + 1, VisChange);
}

void TVelaMemo::EndModifications() {
    TParagraphsList& pars = *fParagraphs;
    const bool live = LiveDisplay();
    if (pars.fModStartLine >= 0 && pars.fModStopPar >= 0 && pars.fModStartPar < pars.Count()) {
        const int32_t count = pars.Count();
        pars.fModStopPar = std::min(pars.fModStopPar, count - 1);
        const int32_t modStart = pars.fModStartPar;
        const int32_t lastVisible = fTopOrigin / std::max(fLineHeight, 1) + fDisplayLines;
        // Start/stop keys up to the first paragraph starting below the visible area.
        // Start lines never decrease, so the search halves; hidden paragraphs are not read one by one.
        int32_t parseTo = std::max(fDisplayTop->ParNumber(), modStart);
        for (int32_t hi = count - 1; parseTo < hi;) {
            const int32_t mid = parseTo + (hi - parseTo) / 2;
            if (pars.ParStartLine(mid) <= lastVisible)
                parseTo = mid + 1;
            else
                hi = mid;
        }
        {
            TLockRaise lock(fLockedCount);
            ParseStartStopNow(parseTo);
        }
        // The first modified paragraph, from its first modified line.
        if (pars.fModStopPar < modStart) pars.fModStopPar = modStart;
        ParInfo* first = pars.Par(modStart);
        // A layout that may stop early is allowed only when a single paragraph changed and nothing
        // has cleared fNoCompleteFormat, which ReparseEdit does when attributes were removed or
        // content-dependent ones touched.
        const bool complete = !(modStart == pars.fModStopPar && pars.fNoCompleteFormat);
        int32_t fl = 0, ll = 0, change = 0, lineCount = 0;
        bool setFont = true;
        LayoutPar(modStart, std::max(pars.fModStartLine - first->StartLine, 0), complete, fl, ll, change,
                  lineCount, setFont);
        const int32_t firstChangedLine = first->StartLine + fl;
        int32_t lastChangedLine = first->StartLine + ll;
        int32_t trueChange = change;
        int32_t visChange = first->ParState.Contains(vmpHidden) ? 0 : change;
        const int32_t nextLine = first->StartLine + (first->ParState.Contains(vmpHidden) ? 0 : lineCount);
        // Following paragraphs that are visible and modified or not yet laid out.
        int32_t last = modStart;
        const bool aboveTop = pars.fModStopPar < fDisplayTop->ParNumber();
        if (!aboveTop) {
            const TRangeLayout r = LayoutRange(
                modStart + 1, nextLine, -1, false, setFont,
                [&](int32_t p, int32_t line) {
                    return p < count && line <= lastVisible &&
                           (p <= pars.fModStopPar || !pars.Par(p)->ParState.Contains(vmpFormatted));
                },
                [](const ParInfo&) { return true; },
                [&](int32_t p) {
                    // A paragraph that moved up into the window gets its start/stop keys first.
                    if (pars.Par(p)->ParState.Contains(vmpSSDone)) return;
                    TLockRaise lock(fLockedCount);
                    ParseStartStopNow(p);
                });
            trueChange += r.trueChange;
            visChange += r.visChange;
            if (r.laidOut) {
                last = r.last;
                lastChangedLine = r.lastLine;
            }
        }
        // What was just laid out leaves the pending range. With modStart 5 and last 7, a pending
        // start of 5 or of 20 becomes 8, while a start of 2 stays, as the paragraphs from 2 on are
        // still waiting.
        if (pars.fUpdateStartPar == modStart)
            pars.fUpdateStartPar = last + 1;
        else
            pars.fUpdateStartPar = std::min(pars.fUpdateStartPar, last + 1);
        pars.fUpdateStopPar = std::max(pars.fUpdateStopPar, pars.fModStopPar);
        if (pars.fUpdateStartPar > pars.fUpdateStopPar) {
            pars.ClearUpdateRange();
        }
        if (fMaxLineNumber > pars.Par(last)->StartLine) fMaxLineNumber += visChange;
        CommitRangeLayout(modStart, last, trueChange, visChange);
        // The scrolling below must cover the lines the edit itself added or removed as well. They
        // are added only after CommitRangeLayout, which takes the change made by the layout alone.
        visChange += pars.fModLinesOffset;

        if (live) {
            const int32_t oldOrigin = fTopOrigin;
            if (fTopOrigin >= 0)
                fTopOrigin = fDisplayTop->VisibleLineNumber() * fLineHeight + oldOrigin % fLineHeight;
            bool forced = false;
            if (visChange != 0 || fTopOrigin != oldOrigin) {
                const int32_t fromY = (lastChangedLine + 1) * fLineHeight - oldOrigin;
                tk::TRect area{0, std::max(fromY, 0), fLineWidth, ClientHeight()};
                // Lines below the edit move by the added height less the shift of the view. With
                // two lines of 20 pixels added above the window and the origin going from 200 to
                // 240, dy is 40 + 200 - 240 = 0 and the picture stays.
                const int32_t dy = visChange * fLineHeight + oldOrigin - fTopOrigin;
                if (fBackground->Width() == 0 && area.Bottom > area.Top) {
                    // Lines pushed down start from where the first of them stood before the edit,
                    // so that it moves instead of being painted again.
                    if (dy > 0 && fTopOrigin == oldOrigin) area.Top = std::max(area.Top - dy, 0);
                    tk::ScrollWindow(fHandle, 0, dy, &area, &area);
                } else {
                    if (dy < 0) area.Top += dy;
                    tk::InvalidateRect(fHandle, &area, false);
                }
                forced = SetVScrollParams();
            }
            if ((!fWordWrap || fColumnWrap != 0) && fMaxLineNumber < 0) {
                const int32_t oldWidth = fMaxLineWidth;
                const TvmWidestLines::TWidest widest = fWidestLines.Widest(
                    count, [&pars](int32_t p) { return GetFirstLine(*pars.Par(p)).TotalWidth; });
                fMaxLineWidth = 0;
                if (widest.Width > 0) {
                    fMaxLineWidth = widest.Width;
                    fMaxLineNumber = pars.Par(widest.ParNb)->StartLine;
                }
                if (fMaxLineWidth != oldWidth && !forced) SetHScrollParams();
            }
            // Layout widens the widest line as it goes: the bar follows what it found.
            FollowWidestLine(modStart, last);
            InvalidateLines(firstChangedLine, lastChangedLine, false);
            if (forced || pars.fUpdateStopPar >= pars.fUpdateStartPar) {
                if (fUpdateMode == umImmediate)
                    FormatNow(pars.fUpdateStartPar, pars.fUpdateStopPar, false, false);
                else if (fUpdateMode == umBackground && !Designing())
                    SignalThread();
            }
        }
    }
    // An impossible range, start at the count and stop at -1, means that nothing is pending, so
    // the test at the top skips the layout on the next call.
    pars.fModStartPar = pars.Count();
    pars.fModStopPar = -1;
    pars.fModStartLine = pars.fTrueLineCount;
    pars.fModLinesOffset = 0;
    if (pars.fModified) {
        // Cleared before the notification, so that an edit made by a change handler sets it anew
        // and is reported in its turn.
        pars.fModified = false;
        Change();
    }
    if (live) UpdateCaret();
}

void TVelaMemo::ParLaidOut(int32_t ParNb) {
    fWidestLines.Changed(ParNb);
}

void TVelaMemo::Reformat() {
    fMaxLineWidth = 0;
    fMaxLineNumber = -1;
    fWidestLines.Clear();
    fStartLineSelection = -1;
    if (Loading()) return;
    TParagraphsList& pars = *fParagraphs;
    if (LiveDisplay()) SetHScrollParams();
    if (fLockedCount > 0) {
        pars.MarkUnformatted();
        pars.ExtendMods(0, 0, pars.Count() - 1);
        pars.fModStartLine = 0;
        return;
    }
    if (TVelaMemoLayout::fCanvas || (Designing() && LiveDisplay())) {
        pars.MarkUnformatted();
        FormatNow(0, pars.Count() - 1, true, true);
        return;
    }
    pars.MarkUnformatted();
    if (!LiveDisplay()) return;
    FormatAllForMode();
    Invalidate();
}

void TVelaMemo::FormatAllForMode() {
    // In a mode other than these two nothing is laid out here, and paragraphs get their lines when
    // FormatUpTo or EndModifications reaches them.
    if (fUpdateMode == umImmediate) {
        FormatNow(0, fParagraphs->Count() - 1, true, true);
        fParagraphs->ClearUpdateRange();
    } else if (fUpdateMode == umBackground) {
        SignalThread();
    }
}

void TVelaMemo::FormatNow(int32_t StartPar, int32_t StopPar, bool Full, bool WithProgress) {
    TParagraphsList& pars = *fParagraphs;
    const bool updateDisplay = LiveDisplay() && !(TVelaMemoLayout::fCanvas && Full);
    StopPar = std::min(StopPar, pars.Count() - 1);
    if (!Full) StartPar = std::max(StartPar, pars.fUpdateStartPar);
    StartPar = std::max(StartPar, 0);
    if (StartPar > StopPar) return;
    const bool progress = OnProgress && WithProgress;
    fNoPaint = true;
    const int32_t oldUpdateStart = pars.fUpdateStartPar;
    // Without progress reports all start/stop keys are parsed in one go. With them, each paragraph
    // is parsed just before its layout, so that reports can come in between.
    if (!progress) ParseStartStopNow(StopPar);
    bool setFont = true;
    const TRangeLayout r = LayoutRange(
        StartPar, pars.Par(StartPar)->StartLine, fcp->ParNumber(), true, setFont,
        [&](int32_t p, int32_t) { return p <= StopPar; },
        [&](const ParInfo& par) { return Full || !par.ParState.Contains(vmpFormatted); },
        [&](int32_t p) {
            if (!progress) return;
            ParseStartStopNow(p);
            if (tk::GetTickCount() - fLastProgress > fProgressInterval) {
                fLastProgress = tk::GetTickCount();
                OnProgress(this);
                setFont = true;
            }
        });
    const int32_t visChange = r.visChange;
    const bool caretPar = r.laidOutPar;
    if (r.laidOut) {
        // A line selection below the range moves with its lines; one inside it ends.
        if (fStartLineSelection >= r.nextLine - visChange)
            fStartLineSelection += visChange;
        else
            fStartLineSelection = -1;
        CommitRangeLayout(StartPar, StopPar, r.trueChange, visChange);
        if (updateDisplay) {
            const int32_t oldOrigin = fTopOrigin;
            if (fTopOrigin >= 0)
                fTopOrigin = fDisplayTop->VisibleLineNumber() * fLineHeight + oldOrigin % fLineHeight;
            if ((!fWordWrap || fColumnWrap != 0) && fMaxLineNumber > pars.Par(StopPar)->StartLine)
                fMaxLineNumber += visChange;
            FollowWidestLine(StartPar, StopPar);
            if (!SetVScrollParams()) {
                if (caretPar || visChange != 0) UpdateCaret();
            }
        }
    }
    fNoPaint = false;
    if (StartPar <= oldUpdateStart) {
        if (pars.fUpdateStartPar > pars.fUpdateStopPar) {
            pars.ClearUpdateRange();
            if (progress) OnProgress(this);
        }
    } else {
        // LayoutRange moved the pending start past paragraphs that were never reached. With 3
        // pending and a call for 10 to 12 it would stand at 13, and 3 to 9 would be forgotten, so
        // the old start is put back.
        pars.fUpdateStartPar = oldUpdateStart;
    }
}

void TVelaMemo::FormatUpTo(int32_t ParNb) {
    TParagraphsList& pars = *fParagraphs;
    if (fLockedCount > 0 || ParNb < pars.fUpdateStartPar || pars.fUpdateStopPar < pars.fUpdateStartPar)
        return;
    // With 8 to 12 pending and paragraph 10 asked for, 8 to 10 are laid out and 11 to 12 stay
    // pending.
    FormatNow(pars.fUpdateStartPar, std::min(ParNb, pars.Count() - 1), false, false);
}

void TVelaMemo::DoDynParse(int32_t StartPar, int32_t StopPar, bool SectionsOnly) {
    DynParseKeys(StartPar, StopPar, SectionsOnly);
}

// ---- the background mode ----

void TVelaMemo::VMUpdateBkg() {
    TParagraphsList& pars = *fParagraphs;
    if (fLockedCount > 0 || pars.fUpdateStartPar >= pars.Count()) return;
    const uint32_t started = tk::GetTickCount();
    const int32_t from = pars.fUpdateStartPar;
    bool setFont = true;
    // The time is checked before each paragraph, never within one, so a long paragraph can exceed
    // the limit. Paragraphs already formatted are passed over but still move the pending start
    // forward.
    const TRangeLayout r = LayoutRange(
        from, pars.Par(from)->StartLine, fcp->ParNumber(), true, setFont,
        [&](int32_t p, int32_t) {
            return pars.fUpdateStopPar >= p && p < pars.Count() &&
                   tk::GetTickCount() - started < vmChunkMillis;
        },
        [](const ParInfo& par) { return !par.ParState.Contains(vmpFormatted); },
        [&](int32_t p) {
            if (!pars.Par(p)->ParState.Contains(vmpSSDone)) ParseStartStopNow(p);
        });
    const bool caretDropped = r.laidOutPar;
    if (r.laidOut) {
        const int32_t done = r.last;
        const int32_t visChange = r.visChange;
        // A line selection below the chunk moves with its lines; one inside it ends.
        if (fStartLineSelection >= r.nextLine - visChange)
            fStartLineSelection += visChange;
        else if (fStartLineSelection >= pars.Par(from)->StartLine)
            fStartLineSelection = -1;
        CommitRangeLayout(from, done, r.trueChange, visChange);
        if (visChange != 0) {
            if (fMaxLineNumber > pars.Par(done)->StartLine) fMaxLineNumber += visChange;
            SetVScrollParams();
        }
        if (LiveDisplay()) {
            FollowWidestLine(from, done);
            const int32_t oldOrigin = fTopOrigin;
            fTopOrigin =
                fDisplayTop->VisibleLineNumber() * fLineHeight + oldOrigin % std::max(fLineHeight, 1);
            if (caretDropped) UpdateCaret();
        }
    }
    if (OnProgress && tk::GetTickCount() - fLastProgress > fProgressInterval) {
        fLastProgress = tk::GetTickCount();
        OnProgress(this);
    }
    if (pars.fUpdateStartPar > pars.fUpdateStopPar || pars.fUpdateStartPar >= pars.Count()) {
        pars.ClearUpdateRange();
        if (OnProgress) OnProgress(this);
    } else if (!tk::Application().Terminated()) {
        // The rest waits for another round through the thread, which lets the window handle other
        // messages between two chunks.
        SignalThread();
    }
}

void TVelaMemo::StartThread() {
    if (fFormatThread) return;
    fFormatThread = new TvmFormatThread(this);
    fFormatThread->Start();
}

void TVelaMemo::StopThread(bool Final) {
    TvmFormatThread* t = fFormatThread;
    if (!t) return;
    // The pointer is dropped first, as the thread object may free itself once told to end, and
    // SignalThread must not reach it after that.
    fFormatThread = nullptr;
    t->PutToEnd(Final);
}

void TVelaMemo::SignalThread() {
    if (fFormatThread) fFormatThread->FormatEvent().SetEvent();
}

void TVelaMemo::Finalize() {
    StopThread(true);
}

TvmFormatThread::TvmFormatThread(TVelaMemo* AMemo) : fMemo(AMemo) {}

TvmFormatThread::~TvmFormatThread() {
    if (Started() && !Finished() && !FreeOnTerminate()) {
        Terminate();
        WaitFor();
    }
}

void TvmFormatThread::Execute() {
    while (!Terminated()) {
        // The wait can also end because the thread was told to stop, so the flag is tested again
        // before any formatting is asked for.
        if (fFormatEvent.WaitFor(tk::INFINITE) != tk::wrSignaled || Terminated()) break;
        // Layout touches the text and the window, so it is not done in this thread: Synchronize
        // has the user-interface thread send the message that WndProc hands to VMUpdateBkg.
        Synchronize([this] { UpdateChunck(); });
    }
}

void TvmFormatThread::UpdateChunck() {
    // PutToEnd sets fMemo to null, so a call still queued at that time does nothing.
    if (fMemo && fMemo->HandleAllocated()) tk::SendMessage(fMemo->Handle(), VM_UPDATEBKG, 0, 0);
}

void TvmFormatThread::PutToEnd(bool Final) {
    fMemo = nullptr;
    if (!Final && !tk::Application().Terminated()) {
        // The flag has to be set before Terminate, since the thread may finish at once. Its owner
        // does not wait and must not use the object again.
        SetFreeOnTerminate(true);
        Terminate();
        return;
    }
    Terminate();
    WaitFor();
    delete this;
}

// ---- notifications ----

void TVelaMemo::Change() {
    TvmEvents ev;
    ev.Include(vmeChange);
    Notify(ev);
    if (!fMsgList.empty()) Perform(tk::CM_TEXTCHANGED);
    if (OnChange) OnChange(this);
}

void TVelaMemo::DoSelMove() {
    if (fSelMoveUpdateCount != 0 || !(fsSelLenDirty || fsPosDirty)) return;
    // Cleared before the handler runs, so that a move made by the handler marks the flags again
    // and is not lost.
    fsSelLenDirty = fsPosDirty = false;
    if (OnSelMove) OnSelMove(this);
}

void TVelaMemo::DoNotify(std::vector<IvmsNotify*>& List, TvmEvents Events) {
    bool empty = false;
    // Entries added during the dispatch are reached too; emptied slots are skipped.
    for (size_t i = 0; i < List.size(); ++i) {
        if (IvmsNotify* n = List[i])
            n->Notify(this, Events);
        else
            empty = true;
    }
    // A listener may empty a slot that the first loop has already passed, so the list is scanned
    // once more before it is compacted.
    for (IvmsNotify* n : List)
        if (!n) empty = true;
    if (empty) List.erase(std::remove(List.begin(), List.end(), nullptr), List.end());
}

void TVelaMemo::InvalidateLines(int32_t FromLine, int32_t ToLine, bool Erase) {
    if (!HandleAllocated()) return;
    const int32_t a = std::min(FromLine, ToLine), b = std::max(FromLine, ToLine);
    const int64_t top = int64_t(a) * fLineHeight - fTopOrigin;
    const int64_t bottom = int64_t(b) * fLineHeight - fTopOrigin + fLineHeight;
    const int32_t h = ClientHeight();
    if (bottom <= 0 || top >= h) return;
    tk::TRect r{0, static_cast<int32_t>(std::max<int64_t>(top, 0)), fLineWidth,
                static_cast<int32_t>(std::min<int64_t>(bottom, h))};
    tk::InvalidateRect(fHandle, &r, Erase);
}

// ---- the window procedure ----

void TVelaMemo::WndProc(tk::TMessage& msg) {
    ++fWndProcLevel;
    // Listeners work on this copy. One that sets its Result to vmMsgConsumed stops the normal
    // handling, and that value is passed back as the result of the message.
    WinMsg = msg;
    TvmEvents before;
    before.Include(vmeMessage);
    DoNotify(fMsgList, before);
    if (WinMsg.Result != vmMsgConsumed) {
        if (msg.Msg == VM_UPDATEBKG) {
            VMUpdateBkg();
        } else if (msg.Msg == tk::WM_GETDLGCODE) {
            msg.Result = DialogCode();
        } else if (msg.Msg == tk::CM_DROPTEXT) {
            DropTextMessage(msg);
        } else if (msg.Msg == tk::WM_SETCURSOR && SetCursorMessage(msg)) {
            // The margin's line-selection cursor is shown.
        } else if (!ViewMessage(msg)) {
            // The border depends on the 3-D look: a new look takes a new window.
            if (msg.Msg == tk::CM_CTL3DCHANGED && HandleAllocated()) RecreateWnd();
            if (!EditMessage(msg)) tk::TCustomControl::WndProc(msg);
        }
    } else {
        msg.Result = WinMsg.Result;
    }
    // Looked up before any member is used again, because the handling above may have destroyed
    // this object. The list lies outside the object, so comparing the address is still possible.
    auto& destroyed = DestroyedInMessage();
    if (auto it = std::find(destroyed.begin(), destroyed.end(), this); it != destroyed.end()) {
        // Destroyed while processing: every level still running drops one entry and touches nothing.
        destroyed.erase(it);
        return;
    }
    --fWndProcLevel;
    // Messages processed inside this one have written their own data to WinMsg, so it is set again
    // before the listeners see the finished message.
    WinMsg = msg;
    TvmEvents after;
    after.Include(vmeAfterMessage);
    DoNotify(fMsgList, after);
}

} // namespace vela
