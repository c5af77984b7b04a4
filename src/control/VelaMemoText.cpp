// The text, selection and style interface: the selection with its signed length and virtual columns,
// column blocks, reading and writing text, paragraph accessors, loading and saving, static and dynamic
// styles, the attribute transfer string and the collapse operations.
#include "VelaMemo/control/VelaMemo.h"

#include "VelaMemo/highlighting/KeyEngine.h"
#include "VelaMemo/navigation_layout/Layout.h"

#include <algorithm>
#include <cstring>

namespace vela {

namespace {

// One entry of the attribute transfer string.
constexpr int32_t kEntryBytes = 124;
// The 32-bit offset takes bytes 116 to 119 of an entry, so the attribute record, copied to the
// front of the entry, must not grow past 116 bytes or the two would overlap.
constexpr int32_t kEntryOffsetAt = 116;
// In 16-bit units the header is 4 and an entry 62, which is where the expression 4 + 62 * n in
// DynText and SetDynText comes from. All three constants must change together with it.
constexpr int32_t kHeaderBytes = 8;

// The position counts bytes, not UTF-16 units, and nothing is checked here: the caller must have
// sized the string to hold byteAt + n bytes.
void PutBytes(UnicodeString& s, size_t byteAt, const void* data, size_t n) {
    std::memcpy(reinterpret_cast<char*>(s.data()) + byteAt, data, n);
}
void GetBytes(const UnicodeString& s, size_t byteAt, void* data, size_t n) {
    std::memcpy(data, reinterpret_cast<const char*>(s.data()) + byteAt, n);
}

// A position between the two halves of a break stands for the start of the next paragraph.
void OutOfBreak(TVelaNavigator& nav) {
    // Steps over the line feed, so that an attribute boundary never falls inside the pair.
    if (nav.Text() == 10) nav.SetPos(nav.Pos() + 1);
}

} // namespace

// ---- selection ----

int32_t TVelaMemo::SelStart() const {
    // This is the caret, not the lower end of the selection. With 5 to 9 selected and a length of
    // -4 the caret is at the right end, and the result is 9.
    return fcp->Pos();
}

// Brings the selection back to one plain caret: both ends on the same position, no column block,
// no virtual columns and no remembered horizontal position. It neither repaints nor reports a
// move, so callers do that themselves, and whatever they want to keep of the old selection they
// must read first or assign afterwards.
void TVelaMemo::CollapseTo(int32_t pos) {
    pos = std::clamp(pos, 0, CharCount());
    fBlockSelection = false;
    fSelLen = 0;
    fExtraCols.clear();
    fXCaretRunningPos = vmNoRunningPos;
    fSelStart->SetPos(pos);
    fSelStop->SetPos(pos);
    fcp = fSelStart;
}

void TVelaMemo::SetSelStart(int32_t v) {
    // The old ends are read before the collapse overwrites them, because a full repaint is needed
    // only when some text was selected.
    const int32_t oldA = fSelStart->Pos(), oldB = fSelStop->Pos();
    CollapseTo(v);
    fUndoBreak = true;
    if (LiveDisplay()) {
        if (oldA != oldB) Invalidate();
        UpdateCaret();
    }
}

// The caret stays where it is and the selection grows away from it: to the right for a positive
// length, to the left for a negative one. With the caret at 10, a length of -4 puts fSelStart at 6
// and fSelStop at 10, and fcp becomes fSelStop.
void TVelaMemo::SetSelLength(int32_t v) {
    fBlockSelection = false;
    if (v == fSelLen) return;
    fsSelLenDirty = true;
    fUndoBreak = true;
    const int32_t caret = fcp->Pos();
    // Keeps the far end inside the text. In 20 characters with the caret at 15, a length of 10
    // becomes 5 and a length of -30 becomes -15.
    v = std::clamp(v, -caret, CharCount() - caret);
    fSelLen = v;
    if (v >= 0) {
        fSelStart->SetPos(caret);
        fSelStop->SetPos(caret + v);
        fcp = fSelStart;
    } else {
        fSelStart->SetPos(caret + v);
        fSelStop->SetPos(caret);
        fcp = fSelStop;
    }
    if (LiveDisplay()) Invalidate();
    DoSelMove();
}

// For a column block each paragraph gives one row ended by CR LF, the last one included. A
// paragraph too short to reach the block still gives its empty row, so the number of rows equals
// the number of paragraphs and InsertBlock can lay them out again.
UnicodeString TVelaMemo::SelText() const {
    if (fBlockSelection) {
        UnicodeString out;
        const int32_t c1 = std::min(fBlockStartCol, fBlockStopCol),
                      c2 = std::max(fBlockStartCol, fBlockStopCol);
        for (int32_t p = fSelStart->ParNumber(); p <= fSelStop->ParNumber(); ++p) {
            const ParInfo& par = *fParagraphs->Par(p);
            // Columns are turned into offsets for each paragraph separately, since tabs and static
            // format codes can put the same column at different offsets.
            const int32_t o1 = ColToOffset(par, c1, fTabStops, StaticFormat());
            const int32_t o2 = ColToOffset(par, c2, fTabStops, StaticFormat());
            if (o2 > o1) out.append(par.ParText + o1, static_cast<size_t>(o2 - o1));
            out += u"\r\n";
        }
        return out;
    }
    return GetTextPart(fSelStart->Pos(), fSelStop->Pos());
}

void TVelaMemo::SetSelText(const UnicodeString& s) {
    // A caret standing in virtual columns turns them into real spaces before the text: with three
    // columns past the line end, inserting "x" writes three spaces and then "x". A column block
    // with a length is left out of this, as its virtual columns describe the corner of the block.
    if (!fExtraCols.empty() && HasOption(vmoPutExtraSpaces) && !(fBlockSelection && fSelLen != 0)) {
        const UnicodeString t = fExtraCols + s;
        SetSelTextBuf(t.c_str());
    } else {
        SetSelTextBuf(s.c_str());
    }
}

int32_t TVelaMemo::SelPar() const {
    return fcp->ParNumber();
}

void TVelaMemo::SetSelPar(int32_t v) {
    // The range is valid only while there is at least one paragraph, which ReadStore guarantees
    // even after a failed load.
    v = std::clamp(v, 0, ParagraphCount() - 1);
    SetSelStart(fParagraphs->Par(v)->StartOffset);
}

int32_t TVelaMemo::SelLine() const {
    // With word wrap a line number depends on how many lines the earlier paragraphs take, so the
    // text is formatted up to the caret before the number is read.
    if (fWordWrap) OnDemand().FormatUpTo(fcp->ParNumber());
    return fcp->TrueLineNumber();
}

void TVelaMemo::SetSelLine(int32_t v) {
    if (Parent()) HandleNeeded();
    v = std::clamp(v, 0, std::max(LineCount() - 1, 0));
    if (!fWordWrap) {
        SetSelPar(v);
        return;
    }
    ftmpnav1->SetTrueLineNumber(v);
    // The line found may lie in or after paragraphs that still wait for formatting, and formatting
    // them can change which paragraph holds line v. So the loop formats up to the paragraph found,
    // drops the navigator's cached place and looks the line up again, until it lands ahead of the
    // pending range.
    while (ftmpnav1->ParNumber() >= fParagraphs->fUpdateStartPar &&
           fParagraphs->fUpdateStopPar >= fParagraphs->fUpdateStartPar && fLockedCount == 0 &&
           LiveDisplay()) {
        FormatUpTo(ftmpnav1->ParNumber());
        ftmpnav1->Invalidate();
        // The line count may have shrunk during formatting, so v is limited anew on each round.
        ftmpnav1->SetTrueLineNumber(std::clamp(v, 0, LineCount() - 1));
    }
    SetSelStart(ftmpnav1->Pos());
}

int32_t TVelaMemo::SelCol() const {
    return fcp->Col() + static_cast<int32_t>(fExtraCols.size());
}

// The column counts characters within the caret's own visual line, so in a wrapped paragraph it
// starts from the beginning of that line and not of the paragraph.
void TVelaMemo::SetSelCol(int32_t v) {
    v = std::max(v, 0);
    TVelaNavigator& nav = *fcp;
    const int32_t line = nav.ParLine();
    TLinesList& lines = nav.NavLines();
    const LineInfo li = lines.GetItem(line);
    const int32_t lineLen = li.Stop - li.Start;
    const int32_t base = nav.Par()->StartOffset + li.Start;
    const int32_t col = std::min(v, lineLen);
    // The collapse has to come before the virtual columns are assigned, because it clears them. On
    // a line of 10 characters, asking for column 14 puts the caret at 10 and adds four virtual
    // columns if the option is on and wrapping is off; otherwise the caret just stops at 10.
    CollapseTo(base + col);
    if (HasOption(vmoKeepColumnPos) && !fWordWrap && v > col)
        fExtraCols.assign(static_cast<size_t>(v - col), u' ');
    if (LiveDisplay()) UpdateCaret();
}

TvmExtStyle TVelaMemo::getCurrentStyle() const {
    // The start and stop keys are applied up to the caret's paragraph first, since the dynamic
    // attribute read below may otherwise not be there yet.
    OnDemand().ParseStartStopNow(fcp->ParNumber());
    return OnDemand().AttrToExtFontStyles(fcp->Style(), fcp->DynAttr().DynStyle);
}

int32_t TVelaMemo::SelContext() const {
    const DynInfoRec d = fcp->DynAttr();
    return d.Active() ? DynToContext(d) : 0;
}

UnicodeString TVelaMemo::CurrentWord() const {
    return fcp->Word();
}

// Left and right are columns, top and bottom are paragraph numbers, and the bottom paragraph
// belongs to the block. The columns are put in order here because a block may be drawn from right
// to left.
tk::TRect TVelaMemo::ColumnBlockXY() const {
    if (!fBlockSelection) return tk::TRect{0, 0, 0, 0};
    return tk::TRect{std::min(fBlockStartCol, fBlockStopCol), fSelStart->ParNumber(),
                     std::max(fBlockStartCol, fBlockStopCol), fSelStop->ParNumber()};
}

// The caret ends up at the end of the text with a negative length: 100 characters give a SelStart
// of 100 and a SelLength of -100.
void TVelaMemo::SelectAll() {
    ++fSelMoveUpdateCount;
    SetSelStart(CharCount());
    SetSelLength(-CharCount());
    --fSelMoveUpdateCount;
    // Set by hand because in an empty text SetSelLength finds the length unchanged at 0 and
    // returns before it marks anything.
    fsSelLenDirty = true;
    DoSelMove();
}

// The start corner is the fixed one and the stop corner takes the caret. Does nothing under word
// wrap, where a paragraph no longer matches one row of the block.
void TVelaMemo::SelectBlock(int32_t StartCol, int32_t StartLine, int32_t StopCol, int32_t StopLine) {
    if (fWordWrap) return;
    const int32_t last = ParagraphCount() - 1;
    StartLine = std::clamp(StartLine, 0, last);
    StopLine = std::clamp(StopLine, 0, last);
    StartCol = std::max(StartCol, 0);
    StopCol = std::max(StopCol, 0);
    const ParInfo& a = *fParagraphs->Par(StartLine);
    const ParInfo& b = *fParagraphs->Par(StopLine);
    const int32_t startPos = a.StartOffset + ColToOffset(a, StartCol, fTabStops, StaticFormat());
    const int32_t stopPos = b.StartOffset + ColToOffset(b, StopCol, fTabStops, StaticFormat());
    ++fSelMoveUpdateCount;
    // The caret goes to the stop corner first, and the length then reaches back to the start
    // corner. It is negative when the block was drawn downwards and positive when it was drawn
    // upwards.
    SetSelStart(stopPos);
    SetSelLength(startPos - stopPos);
    --fSelMoveUpdateCount;
    // Virtual columns and the block flag are assigned only after the two setters, because both
    // setters clear the flag and SetSelStart clears the columns as well.
    fExtraCols.assign(static_cast<size_t>(std::max(ColToExtra(b, StopCol, fTabStops, StaticFormat()), 0)),
                      u' ');
    fBlockSelection = true;
    fBlockStartCol = StartCol;
    fBlockStopCol = StopCol;
    if (LiveDisplay()) UpdateCaret();
    DoSelMove();
}

// Only the caret moves here: fcp is switched to a navigator of its own, so the two selection ends
// and fSelLen stay as they were. The next CollapseTo or effective SetSelLength puts fcp back on a
// selection end.
void TVelaMemo::MoveCp(int32_t Position) {
    fIndependantCpNav->SetPos(std::clamp(Position, 0, CharCount()));
    fcp = fIndependantCpNav;
    if (LiveDisplay()) UpdateCaret();
}

// ---- text ----

void TVelaMemo::SetTextBuf(const char16_t* t) {
    // One bracket, so that the caret is placed once, at the start: placing it at the end of the new
    // text first would apply the start/stop keys over the whole text to learn the style there.
    const bool outer = fLockedCount == 0;
    Updating([&] {
        SelectAll();
        SetSelTextBuf(t);
        SetSelStart(0);
        // If the memo was already locked on entry, the scroll position is left alone.
        if (outer) fTopOrigin = 0;
    });
}

// Returns the half-open range from Start up to but not including Stop, after limiting both to the
// text. A reversed or empty range gives an empty string; the ends are not swapped.
UnicodeString TVelaMemo::GetTextPart(int32_t Start, int32_t Stop) const {
    Start = std::max(Start, 0);
    Stop = std::min(Stop, CharCount());
    if (Start >= Stop) return UnicodeString();
    // The buffer is one unit longer than the text, leaving room for a terminator, and the resize
    // below takes that unit off again.
    UnicodeString out(static_cast<size_t>(Stop - Start) + 1, u'\0');
    // A local navigator does the reading, so the caret, the selection ends and the shared scratch
    // navigators do not move.
    TVelaNavigator nav(&OnDemand());
    nav.SetPos(Start);
    nav.GetTextBuf(out.data(), Stop - Start);
    out.resize(static_cast<size_t>(Stop - Start));
    return out;
}

namespace {

// A zero-terminated copy the caller owns.
std::unique_ptr<char16_t[]> OwnedCopy(const UnicodeString& s) {
    auto buf = std::make_unique<char16_t[]>(s.size() + 1); // zero-filled: the terminator is in place
    std::copy(s.begin(), s.end(), buf.get());
    return buf;
}

} // namespace

std::unique_ptr<char16_t[]> TVelaMemo::GetTextPartBuf(int32_t Start, int32_t Stop) const {
    Start = std::max(Start, 0);
    Stop = std::min(Stop, CharCount());
    // Only a reversed range gives null. Equal ends, such as 5 and 5, give a buffer that holds just
    // the terminator.
    if (Stop < Start) return nullptr;
    return OwnedCopy(GetTextPart(Start, Stop));
}

int32_t TVelaMemo::GetTextBuf(char16_t* Buffer, int32_t BufSize) const {
    if (!Buffer || BufSize <= 0) return 0;
    // BufSize includes the terminator: a size of 10 takes at most 9 characters. The result is the
    // number of characters copied, without the terminator.
    const int32_t n = std::min(CharCount(), BufSize - 1);
    const UnicodeString s = GetTextPart(0, n);
    std::copy(s.begin(), s.end(), Buffer);
    Buffer[n] = 0;
    return n;
}

int32_t TVelaMemo::GetSelTextBuf(char16_t* Buffer, int32_t BufSize) const {
    if (!Buffer || BufSize <= 0) return 0;
    // The sign of the length only tells the caret's side, so it is dropped here and the copy
    // starts at fSelStart, the lower end.
    const int32_t n = std::min(std::abs(fSelLen), BufSize - 1);
    const UnicodeString s = GetTextPart(fSelStart->Pos(), fSelStart->Pos() + n);
    std::copy(s.begin(), s.end(), Buffer);
    Buffer[s.size()] = 0;
    return static_cast<int32_t>(s.size());
}

// Going through a load of nothing means that Clear also drops the undo history, resets every
// registered navigator and raises the same events as loading. ReadStore makes sure one empty
// paragraph remains.
void TVelaMemo::Clear() {
    tk::TMemoryStream empty;
    LoadFromStream(empty, false);
}

// Writes the rows one below the other, each into its own paragraph and all at the same column,
// starting at the paragraph of fSelStart.
void TVelaMemo::InsertBlock(const UnicodeString& Block) {
    // Split into rows at CR, LF or both.
    std::vector<UnicodeString> rows(1);
    for (size_t i = 0; i < Block.size(); ++i) {
        const char16_t c = Block[i];
        if (c == 13 || c == 10) {
            // A CR and an LF side by side, in either order, count as one break, while two equal
            // codes count as two. So "a\r\nb" gives two rows and "a\n\nb" gives three, the middle
            // one empty.
            if (i + 1 < Block.size() && (Block[i + 1] == 13 || Block[i + 1] == 10) && Block[i + 1] != c) ++i;
            rows.emplace_back();
        } else {
            rows.back().push_back(c);
        }
    }
    // A break at the very end closes the last row and does not open another, which matches the
    // form SelText gives a column block.
    if (rows.size() > 1 && rows.back().empty()) rows.pop_back();
    // The selection is kept around the paste unless a caller (a paste) keeps it already.
    const bool keep = HasOption(vmoNoOverwriteBlocks) && !fKeptStart;
    if (keep) KeepBlock();
    // The column comes from the caret's pixel position, so it includes virtual columns: at x 82
    // with no scrolling, a margin of 2 and spaces 8 wide, it is 10. It is worked out once, before
    // the first row is written, because each row moves the caret.
    const int32_t col = std::max((fCaretX + fDisplayLeft - fLeftMargin) / std::max(fSpaceWidth, 1), 0);
    const int32_t firstPar = fSelStart->ParNumber();
    auto paste = [&] {
        for (size_t i = 0; i < rows.size(); ++i) {
            const int32_t p = firstPar + static_cast<int32_t>(i);
            // Rows that run past the last paragraph make their own: a break is added at the end of
            // the text, and the paragraph it opens takes the row.
            if (p >= ParagraphCount()) {
                CollapseTo(CharCount());
                SetSelTextBuf(u"\r\n");
            }
            const ParInfo& par = *fParagraphs->Par(p);
            const int32_t off = ColToOffset(par, col, fTabStops, StaticFormat());
            // A paragraph that ends before the column is filled up with spaces: for column 10 in a
            // line of 6 columns, four spaces go in ahead of the row.
            const int32_t extra = std::max(col - OffsetToCol(par, off, fTabStops, StaticFormat()), 0);
            CollapseTo(par.StartOffset + off);
            const UnicodeString t = UnicodeString(static_cast<size_t>(extra), u' ') + rows[i];
            SetSelTextBuf(t.c_str());
        }
    };
    if (keep) {
        try {
            Updating(paste);
        } catch (...) {
            // The kept selection is put back on failure too, so each KeepBlock is matched by a
            // RestoreBlock on both ways out.
            RestoreBlock();
            throw;
        }
        RestoreBlock();
    } else {
        Updating(paste);
    }
    if (fLockedCount == 0 && HandleAllocated()) ScrollInView();
}

void TVelaMemo::CleanUp() {
    fParagraphs->CleanUp();
    for (TVelaNavigator* nav :
         {fSelStart, fSelStop, fIndependantCpNav, ftmpnav1, ftmpnav2, fformnav1, fformnav2}) {
        // The navigators may still refer to paragraphs that have just been dropped, so their
        // cached place is thrown away. The position is then written directly instead of being
        // looked up in a store that has just been emptied.
        nav->Invalidate();
        nav->fPos = 0;
    }
    DropUpText();
    ClearUndo();
}

// A read error does not leave at once: it is held until the store, the navigators and the display
// agree again, and only then thrown on. A failed load therefore leaves a usable memo with whatever
// was read, but raises neither the change nor the new-content event.
void TVelaMemo::LoadFromStream(tk::TStream& Stream, bool Ascii) {
    TParagraphsList& pars = *fParagraphs;
    fModifiedFlag = true;
    ++fLockedCount;
    // Read before CleanUp resets the count; ShowLoaded needs it to tell by how many lines the text
    // grew or shrank.
    const int32_t oldLines = pars.fTrueLineCount;
    CleanUp();
    std::exception_ptr failure = ReadStore(Stream, Ascii);
    ResetAfterLoad();
    // The handler runs while the memo is still locked, after the positions were reset and before
    // the text is formatted for display.
    if (OnParse) OnParse(this, 0, CharCount());
    --fLockedCount;
    fTopOrigin = 0;
    fDisplayLeft = 0;
    if (OnProgress) OnProgress(this);
    ShowLoaded(oldLines);
    // From here on the load is known to have succeeded; the store's modified flag is cleared only
    // on this path.
    if (failure) std::rethrow_exception(failure);
    pars.fModified = false;
    Change();
    TvmEvents ev;
    ev.Include(vmeNewContent);
    Notify(ev);
}

// Hands an exception back instead of throwing it, so that LoadFromStream can finish its resets
// first.
std::exception_ptr TVelaMemo::ReadStore(tk::TStream& Stream, bool Ascii) {
    TParagraphsList& pars = *fParagraphs;
    fLoadingContent = true;
    // The stream size is 64 bits wide and the field 32, so a larger stream is recorded as
    // INT32_MAX instead of wrapping round.
    fLoadStreamSize = static_cast<int32_t>(std::min<int64_t>(Stream.Size(), INT32_MAX));
    std::exception_ptr failure;
    try {
        TvmsLineBreak found = static_cast<TvmsLineBreak>(fLineBreak);
        pars.LoadFromStream(
            Stream, Ascii, fNullReplacement, HasOption(vmoDiscardTrailingSpaces), found,
            // The store reports as itself.
            [this](tk::TObject* store) {
                if (OnProgress) OnProgress(store);
            },
            fProgressInterval);
        // The break style found in the stream replaces the memo's own only with this option. It
        // starts out as the current style, so a load that reports nothing new changes nothing.
        if (HasOption(vmoAutoLineBreak)) fLineBreak = static_cast<TVelaLineBreak>(found);
    } catch (...) {
        failure = std::current_exception();
    }
    if (pars.Count() == 0) {
        // A failed load leaves at least one empty paragraph.
        ParInfo par{};
        par.ParState.Include(vmpOwnTextBuffer);
        pars.Add(&par);
        // The totals are written by hand to describe one empty paragraph: no characters and one
        // line, true and visible alike.
        pars.fTextLen = 0;
        pars.fTrueLineCount = pars.fVisibleLineCount = 1;
    }
    fLoadingContent = false;
    return failure;
}

// Clears what still describes the old text. It covers all of fNavigators, where CleanUp handled
// only the memo's fixed set, and it runs after a failed read as well.
void TVelaMemo::ResetAfterLoad() {
    fMaxLineWidth = 0;
    fMaxLineNumber = -1;
    fWidestLines.Clear();
    fStartLineSelection = -1;
    fSelLen = 0;
    fBlockSelection = false;
    fExtraCols.clear();
    fcp = fSelStart;
    fXCaretRunningPos = vmNoRunningPos;
    for (TVelaNavigator* nav : fNavigators) {
        nav->Invalidate();
        nav->fPos = 0;
    }
    fParagraphs->MarkUnformatted();
}

void TVelaMemo::ShowLoaded(int32_t OldLines) {
    TParagraphsList& pars = *fParagraphs;
    if (fLockedCount > 0) {
        // Under an outer lock nothing is formatted yet. The whole text is noted as changed, with
        // the difference in lines, for whoever ends the lock: 120 lines replaced by 80 give an
        // offset of -40.
        pars.fModLinesOffset = pars.fTrueLineCount - OldLines;
        pars.ExtendMods(0, 0, pars.Count() - 1);
        pars.fModStartLine = 0;
    } else {
        // A start past the last paragraph together with a stop of -1 is the empty range, meaning
        // that no modification is pending.
        pars.fModStartPar = pars.Count();
        pars.fModStopPar = -1;
        pars.fModStartLine = pars.fTrueLineCount;
        pars.fModLinesOffset = 0;
    }
    if (Loading() || fLockedCount > 0) return;
    // With a drawing canvas set, or at design time, the whole text is formatted at once. Otherwise
    // the view is invalidated and the amount of formatting is left to the current mode.
    if (TVelaMemoLayout::fCanvas || (Designing() && LiveDisplay())) {
        FormatNow(0, pars.Count() - 1, true, true);
    } else if (LiveDisplay()) {
        Invalidate();
        FormatAllForMode();
    }
    if (LiveDisplay()) {
        ++fLockedCount;
        SetVScrollParams();
        --fLockedCount;
        SetHScrollParams();
        UpdateCaret();
    }
}

void TVelaMemo::SaveToStream(tk::TStream& Stream, bool Ascii) {
    fSavingContent = true;
    try {
        fParagraphs->SaveToStream(
            Stream, Ascii, fStripStrayCtrlCodes, HasOption(vmoDiscardTrailingSpaces),
            static_cast<TvmsLineBreak>(fLineBreak),
            // The store reports as itself.
            [this](tk::TObject* store) {
                if (OnProgress) OnProgress(store);
            },
            fProgressInterval);
    } catch (...) {
        // The flag is dropped on failure as well, before the exception goes on to the caller, or
        // the memo would go on counting as being saved.
        fSavingContent = false;
        throw;
    }
    fSavingContent = false;
}

// ---- paragraph and line accessors ----

char16_t TVelaMemo::getChar(int32_t i) const {
    if (i < 0 || i >= CharCount()) return 0;
    // ftmpnav1 is shared scratch: this method, getLineString, GetParFromOffset and SetSelLine all
    // move it, so its position must not be relied on across calls to them.
    ftmpnav1->SetPos(i);
    return ftmpnav1->Text();
}

UnicodeString TVelaMemo::getLineString(int32_t i) const {
    if (i < 0 || i >= LineCount()) return UnicodeString();
    if (!fWordWrap) return i < ParagraphCount() ? getParString(i) : UnicodeString();
    ftmpnav1->SetTrueLineNumber(i);
    while (ftmpnav1->ParNumber() >= fParagraphs->fUpdateStartPar &&
           fParagraphs->fUpdateStopPar >= fParagraphs->fUpdateStartPar && fLockedCount == 0 &&
           LiveDisplay()) {
        OnDemand().FormatUpTo(ftmpnav1->ParNumber());
        // Formatting can merge lines and leave fewer than before, so the index is checked again
        // before it is looked up.
        if (i >= LineCount()) return UnicodeString();
        ftmpnav1->Invalidate();
        ftmpnav1->SetTrueLineNumber(i);
    }
    return ftmpnav1->Line();
}

std::unique_ptr<char16_t[]> TVelaMemo::getLinesBuf(int32_t i) const {
    // Null means there is no such line; a line that exists but is empty gives a buffer with only
    // the terminator.
    if (i < 0 || i >= LineCount()) return nullptr;
    return OwnedCopy(getLineString(i));
}

UnicodeString TVelaMemo::getParString(int32_t i) const {
    const ParInfo& par = *fParagraphs->getParPointers(i);
    // An empty paragraph may have no buffer at all, and a string must not be built from a null
    // pointer.
    return par.ParText ? UnicodeString(par.ParText, static_cast<size_t>(GetParLength(par))) : UnicodeString();
}

std::unique_ptr<char16_t[]> TVelaMemo::getParsBuf(int32_t i) const {
    return OwnedCopy(getParString(i));
}

// Replaces paragraph i whole by selecting it and writing over the selection, then puts the caret
// and the old selection back. If the caret was in that paragraph it goes to the paragraph's start,
// and the selection is dropped.
void TVelaMemo::setParsBuf(int32_t i, const char16_t* p) {
    if (i < 0) throw tk::ERangeError();
    const int32_t caretPar = fcp->ParNumber();
    if (i == caretPar) CollapseTo(fParagraphs->Par(i)->StartOffset);
    const int32_t caret = fcp->Pos();
    const int32_t selLen = fSelLen;
    int32_t lengthChange = 0;
    Updating([&] {
        // An index past the end adds breaks until the paragraph exists: with 3 paragraphs and i =
        // 5, three breaks are added.
        while (i >= ParagraphCount()) {
            CollapseTo(CharCount());
            SetSelTextBuf(u"\r\n");
        }
        const ParInfo& par = *fParagraphs->Par(i);
        const int32_t oldLen = GetParLength(par);
        // The ends are set directly and not through SetSelStart and SetSelLength, so this
        // temporary selection is not reported as a move.
        fSelStart->SetPos(par.StartOffset);
        fSelStop->SetPos(par.StartOffset + oldLen);
        fSelLen = oldLen;
        // The paragraph is replaced whole, whatever column block was selected.
        fBlockSelection = false;
        SetSelTextBuf(p);
        lengthChange = GetParLength(*fParagraphs->Par(i)) - oldLen;
    });
    int32_t pos = caret;
    // Only a change ahead of the caret moves it: if paragraph 2 grows from 5 to 8 characters, a
    // caret at 40 in paragraph 4 goes to 43.
    if (i < caretPar) pos += lengthChange;
    CollapseTo(pos);
    // The signed length extends from the caret, which keeps its end of the selection.
    if (i != caretPar && selLen != 0) SetSelLength(selLen);
    if (LiveDisplay()) UpdateCaret();
}

const char16_t* TVelaMemo::getParBuffers(int32_t i) const {
    // This is the store's own buffer and not a copy, and it may be null. Its length has to be
    // taken from the paragraph, as getParString does.
    return fParagraphs->getParPointers(i)->ParText;
}

int32_t TVelaMemo::getParsOffset(int32_t i) const {
    return fParagraphs->getParPointers(i)->StartOffset;
}

int32_t TVelaMemo::GetParFromOffset(int32_t pos) const {
    // Offsets outside the text are limited to its ends, so they give the first or the last
    // paragraph.
    ftmpnav1->SetPos(std::clamp(pos, 0, CharCount()));
    return ftmpnav1->ParNumber();
}

tk::TColor TVelaMemo::getParBackgnd(int32_t i) const {
    return static_cast<tk::TColor>(vmsGetParBackgnd(*fParagraphs->getParPointers(i)));
}

tk::TColor TVelaMemo::getParForegnd(int32_t i) const {
    return static_cast<tk::TColor>(vmsGetParForegnd(*fParagraphs->getParPointers(i)));
}

void TVelaMemo::setParBackgnd(int32_t i, tk::TColor c) {
    ParInfo& par = *fParagraphs->getParPointers(i);
    vmsSetParBackgnd(par, static_cast<int32_t>(c));
    InvalidateLines(par.StartLine, par.StartLine + GetLineCount(par) - 1, false);
}

void TVelaMemo::setParForegnd(int32_t i, tk::TColor c) {
    ParInfo& par = *fParagraphs->getParPointers(i);
    vmsSetParForegnd(par, static_cast<int32_t>(c));
    InvalidateLines(par.StartLine, par.StartLine + GetLineCount(par) - 1, false);
}

bool TVelaMemo::getParWrapable(int32_t i) const {
    return !fParagraphs->getParPointers(i)->ParState.Contains(vmpNoWrap);
}

void TVelaMemo::setParWrapable(int32_t i, bool b) {
    ParInfo& par = *fParagraphs->getParPointers(i);
    if (getParWrapable(i) == b) return;
    // The stored flag has the opposite sense, so it is set when wrapping is turned off. Without
    // word wrap the flag is just remembered; with it, the paragraph has to be formatted again.
    par.ParState.Set(vmpNoWrap, !b);
    if (!fWordWrap) return;
    par.ParState.Exclude(vmpFormatted);
    fParagraphs->ExtendMods(i, 0, i);
    if (fLockedCount == 0) EndModifications();
}

// ---- styles ----

void TVelaMemo::SetSelAttrib(char16_t code) {
    if (!StaticFormat()) return;
    // A column block has no one run of text for the codes to enclose: the codes go around the text
    // between its ends, and no column is deleted.
    fBlockSelection = false;
    // An end between the two halves of a break stands at its paragraph's end, where the edit below
    // takes it: the codes enclose the text up to there, and no half break is copied into them.
    if (fSelStart->Text() == 10) fSelStart->SetPos(fSelStart->Pos() - 1);
    if (fSelStop->Text() == 10) fSelStop->SetPos(fSelStop->Pos() - 1);
    // The ends may just have moved, so the length is worked out again from them, keeping its sign
    // and with it the caret's side.
    fSelLen = (fSelLen < 0 ? -1 : 1) * (fSelStop->Pos() - fSelStart->Pos());
    const int32_t start = fSelStart->Pos();
    const int32_t len = fSelLen;
    const int32_t n = std::abs(len);
    UnicodeString t(1, code);
    t += GetTextPart(start, start + n);
    t += code;
    {
        // An empty pair must survive the stray-code stripping.
        TCodeFlagsScope flags(*this, true, fInStripCodes || len == 0);
        SetSelTextBuf(t.c_str());
    }
    if (len == 0) {
        // Typing goes on between the two codes.
        CollapseTo(start + 1);
        if (fLockedCount == 0) EndModifications();
        return;
    }
    // The new selection takes in both codes, hence n + 2: characters 10 to 14 become 10 to 16. The
    // caret is placed at the left end here and at the right end below.
    if (len > 0) {
        SetSelStart(start);
        SetSelLength(n + 2);
    } else {
        SetSelStart(start + n + 2);
        SetSelLength(-(n + 2));
    }
}

void TVelaMemo::SetDynStyle(int32_t Start, int32_t Stop, uint8_t Style, bool ContentDependant,
                            int32_t Context, int16_t Cursor, tk::TColor Backgnd, tk::TColor Foregnd,
                            bool Collapsible) {
    // The navigators are local, so setting a style by offsets does not disturb the caret or the
    // selection.
    TVelaNavigator a(this), b(this);
    a.SetPos(std::clamp(Start, 0, CharCount()));
    b.SetPos(std::clamp(Stop, 0, CharCount()));
    SetDynStyle(a, b, Style, ContentDependant, Context, Cursor, Backgnd, Foregnd, Collapsible);
}

void TVelaMemo::SetDynStyle(TVelaNavigator& Start, TVelaNavigator& Stop, uint8_t Style, bool ContentDependant,
                            int32_t Context, int16_t Cursor, tk::TColor Backgnd, tk::TColor Foregnd,
                            bool Collapsible) {
    DynInfoRec rec = DefaultDynInfo;
    // An attribute the application sets is always active.
    rec.DynStyle = static_cast<uint8_t>(Style | vmdsActive | (ContentDependant ? vmdsContentDependent : 0));
    rec.Level = -1;
    if (Collapsible) rec.CollpsState.Include(vmdCollapsible);
    rec.Context = Context;
    rec.Cursor = Cursor;
    rec.Backgnd = static_cast<int32_t>(Backgnd);
    rec.Foregnd = static_cast<int32_t>(Foregnd);
    rec.Klen = 0;
    // Both ends are moved out of a break before the lower offset is taken, so the invalidation
    // below starts from the same place as the attribute.
    OutOfBreak(Start);
    OutOfBreak(Stop);
    const int32_t from = std::min(Start.Pos(), Stop.Pos());
    SetDynStyleP(*fParagraphs, Start, Stop, rec, true, true);
    InvalidateNavs(fNavigators, from, std::max(Start.ParNumber(), Stop.ParNumber()));
    if (fLockedCount == 0) EndModifications();
}

// Clears the whole attribute run around Pos, not just one character: the run goes from the nearest
// attribute change before Pos to the next one after it.
void TVelaMemo::ClearStyle(int32_t Pos) {
    Pos = std::clamp(Pos, 0, CharCount());
    TVelaNavigator a(this), b(this);
    a.SetPos(Pos);
    a.RightOfDyn();
    if (!a.DynAttr().Active()) return;
    Updating([&] {
        // Collapsed levels are opened while the attribute that marks them is still there.
        // Expanding can move the navigator, so the position is looked up again afterwards.
        a.ExpandAllLevels();
        a.SetPos(Pos);
        a.RightOfDyn();
        // With no change before Pos the run starts at the beginning of the text; likewise, with
        // none after it, the run goes to the end.
        if (!a.BackToDyn(0)) a.SetPos(0);
        b.SetPos(Pos);
        b.RightOfDyn();
        if (!b.ForwardToDyn(CharCount())) b.SetPos(CharCount());
        const int32_t from = a.Pos();
        SetDynStyleP(*fParagraphs, a, b, DefaultDynInfo, false, true);
        InvalidateNavs(fNavigators, from, b.ParNumber());
    });
}

void TVelaMemo::ClearStyleRange(int32_t FromRange, int32_t ToRange) {
    FromRange = std::clamp(FromRange, 0, CharCount());
    ToRange = std::clamp(ToRange, 0, CharCount());
    if (ToRange < FromRange) std::swap(FromRange, ToRange);
    Updating([&] {
        TVelaNavigator a(this), b(this);
        a.SetPos(FromRange);
        a.ExpandAllLevels();
        a.SetPos(FromRange);
        a.RightOfDyn();
        // Visits each attribute change inside the range and opens its levels before the styles are
        // cleared below, since afterwards nothing would mark those blocks any more.
        while (a.ForwardToDyn(ToRange - 1)) {
            a.ExpandAllLevels();
            a.RightOfDyn();
        }
        a.SetPos(FromRange);
        b.SetPos(ToRange);
        OutOfBreak(a);
        OutOfBreak(b);
        SetDynStyleP(*fParagraphs, a, b, DefaultDynInfo, false, true);
        InvalidateNavs(fNavigators, FromRange, b.ParNumber());
    });
}

// The transfer string: a 32-bit entry count, 4 unused bytes, 124-byte entries (the attribute record,
// unused bytes, its 32-bit offset from the range start, unused bytes), then the text of the range.
UnicodeString TVelaMemo::DynText(int32_t Start, int32_t Stop) const {
    Start = std::clamp(Start, 0, CharCount());
    Stop = std::clamp(Stop, 0, CharCount());
    if (Start == Stop) return UnicodeString();
    if (Stop < Start) std::swap(Start, Stop);
    struct Entry {
        DynInfoRec rec;
        int32_t offset;
    };
    std::vector<Entry> entries;
    TVelaNavigator nav(&OnDemand());
    nav.SetPos(Start);
    nav.RightOfDyn();
    // The first entry is the attribute in force at Start, wherever that attribute began, and its
    // offset is 0. SetDynText insists on this entry.
    entries.push_back({nav.DynAttr(), 0});
    while (nav.ForwardToDyn(Stop - 1)) {
        nav.RightOfDyn();
        // A change that lies exactly at Start is already covered by the first entry.
        if (nav.Pos() > Start) entries.push_back({nav.DynAttr(), nav.Pos() - Start});
    }
    const UnicodeString text = GetTextPart(Start, Stop);
    const int32_t n = static_cast<int32_t>(entries.size());
    // Sizes are in 16-bit units: two entries and 5 characters of text make 4 + 124 + 5 = 133
    // units.
    UnicodeString out(static_cast<size_t>(4 + 62 * n) + text.size(), u'\0');
    PutBytes(out, 0, &n, 4);
    for (int32_t k = 0; k < n; ++k) {
        const size_t at = kHeaderBytes + static_cast<size_t>(kEntryBytes) * k;
        PutBytes(out, at, &entries[k].rec, sizeof(DynInfoRec));
        PutBytes(out, at + kEntryOffsetAt, &entries[k].offset, 4);
    }
    std::copy(text.begin(), text.end(), out.begin() + 4 + 62 * n);
    return out;
}

void TVelaMemo::SetDynText(int32_t Start, int32_t Stop, const UnicodeString& DText) {
    if (DText.empty()) return;
    // Everything is checked before anything changes.
    auto bad = [] { throw tk::Exception(u"Invalid attribute transfer text"); };
    if (DText.size() < 4) bad();
    int32_t n = 0;
    GetBytes(DText, 0, &n, 4);
    // The product is formed in 64 bits, because a large count read from the string would overflow
    // 32 bits and could then pass the size check.
    if (n < 1 || static_cast<int64_t>(n) * 62 + 4 > static_cast<int64_t>(DText.size())) bad();
    const int32_t textLen = static_cast<int32_t>(DText.size()) - 4 - 62 * n;
    struct Entry {
        DynInfoRec rec;
        int32_t offset;
    };
    std::vector<Entry> entries(static_cast<size_t>(n));
    int32_t prev = 0;
    for (int32_t k = 0; k < n; ++k) {
        const size_t at = kHeaderBytes + static_cast<size_t>(kEntryBytes) * k;
        GetBytes(DText, at, &entries[k].rec, sizeof(DynInfoRec));
        GetBytes(DText, at + kEntryOffsetAt, &entries[k].offset, 4);
        const int32_t off = entries[k].offset;
        // Offsets must start at 0, must not go backwards and must stay within the text. Equal
        // neighbours are allowed, and the later entry then wins.
        if (off < prev || off > textLen || (k == 0 && off != 0)) bad();
        if (entries[k].rec.Level < -1 || entries[k].rec.Level > vmMaxKeyLevel) bad();
        prev = off;
    }
    const UnicodeString text = DText.substr(static_cast<size_t>(4 + 62 * n));
    // The text is handed on as a zero-terminated string, so a zero inside it would cut it short
    // while the lengths used below still counted the rest.
    if (text.find(u'\0') != UnicodeString::npos) bad();

    Start = std::clamp(Start, 0, CharCount());
    Stop = std::clamp(Stop, 0, CharCount());
    if (Stop < Start) std::swap(Start, Stop);
    const int32_t oldStart = fSelStart->Pos(), oldStop = fSelStop->Pos(), oldLen = fSelLen;
    Updating([&] {
        fSelStart->SetPos(Start);
        fSelStop->SetPos(Stop);
        fSelLen = Stop - Start;
        fBlockSelection = false;
        // The edit takes a start between CR and LF back to the paragraph end.
        const int32_t editStart = fSelStart->Text() == 10 ? Start - 1 : Start;
        SetSelTextBuf(text.c_str());
        const int32_t end = fSelStop->Pos();
        // Under static format the new text's codes may be balanced or merged away, so it can land
        // shorter or longer than it came: its attributes stay inside what the edit put in.
        const int32_t at = std::min(std::max(end - static_cast<int32_t>(text.size()), editStart), end);
        TVelaNavigator a(this), b(this);
        // Each entry is applied from its offset to the end of the new text, and the next one
        // overwrites the rest. With offsets 0, 4 and 7 the first ends up on characters 0 to 3 and
        // the second on 4 to 6, so the entries must be applied in order.
        for (const Entry& e : entries) {
            if (at + e.offset >= end) continue;
            DynInfoRec rec = e.rec;
            if (rec.Active()) {
                // An active attribute arrives like one set by the application, with level -1 and
                // no tie to the content, whatever it was at its source.
                rec.Level = -1;
                rec.DynStyle = static_cast<uint8_t>(rec.DynStyle & ~vmdsContentDependent);
            }
            rec.Klen = 0;
            a.SetPos(at + e.offset);
            b.SetPos(end);
            OutOfBreak(a);
            OutOfBreak(b);
            SetDynStyleP(*fParagraphs, a, b, rec, rec.Active(), false);
        }
        InvalidateNavs(fNavigators, at, fSelStop->ParNumber());
        // The old selection comes back, moved by the edit when it lay after it.
        const int32_t shift = static_cast<int32_t>(text.size()) - (Stop - Start);
        // Positions at or after the replaced range shift with it, and those inside it fall back to
        // its start. When 10 to 14 is replaced by 6 characters, 20 becomes 22 and 12 becomes 10.
        auto moved = [&](int32_t p) { return p >= Stop ? p + shift : std::min(p, Start); };
        const int32_t s1 = moved(oldStart), s2 = moved(oldStop);
        // The caret goes back to the end it was on, the right one for a negative length, and the
        // signed length then reaches towards the other end.
        CollapseTo(oldLen < 0 ? s2 : s1);
        if (s2 > s1) SetSelLength(oldLen < 0 ? s1 - s2 : s2 - s1);
    });
}

// ---- collapsing ----

bool TVelaMemo::CollapseBlock(int32_t ParNumber, int32_t Level) {
    bool r = false;
    Updating([&] { r = fParagraphs->CollapseExpandBlock(ParNumber, Level, true); });
    return r;
}

bool TVelaMemo::ExpandBlock(int32_t ParNumber, int32_t Level) {
    bool r = false;
    Updating([&] { r = fParagraphs->CollapseExpandBlock(ParNumber, Level, false); });
    return r;
}

namespace {

// The innermost static block holding a paragraph: its level (0 for none) and its first paragraph.
int32_t BlockAround(const TParagraphsList& pars, int32_t p, int32_t& first) {
    // A paragraph whose start level is already at this level continues a block opened further up,
    // so the walk goes back until it meets the paragraph that opens it. If paragraph 7 is at level
    // 2 and paragraph 5 is the nearest one with a start level below 2, first becomes 5.
    const int32_t level = BlockLevel(pars.Par(p)->BlockState);
    first = p;
    while (level > 0 && first > 0 && vmsGetParBlockStartLevel(*pars.Par(first)) >= level) --first;
    return level;
}

} // namespace

void TVelaMemo::CollapseSel() {
    int32_t first = 0;
    // A static block around the caret takes precedence; only where there is none is the dynamic
    // range at the caret collapsed. ExpandSel chooses in the same way, so the two undo each other.
    if (const int32_t level = BlockAround(*fParagraphs, fcp->ParNumber(), first); level > 0) {
        CollapseBlock(first, level);
        return;
    }
    Updating([&] { fcp->Collapse(false); });
}

void TVelaMemo::ExpandSel() {
    int32_t first = 0;
    if (const int32_t level = BlockAround(*fParagraphs, fcp->ParNumber(), first); level > 0) {
        ExpandBlock(first, level);
        return;
    }
    Updating([&] { fcp->Expand(false); });
}

namespace {

void AllBlocks(TVelaMemo& m, bool Collapse, bool Inners, bool StaticBlocks, bool DynamicBlocks) {
    TParagraphsList& pars = *m.IParList();
    if (StaticBlocks) {
        int32_t prev = 0;
        for (int32_t p = 0; p < pars.Count(); ++p) {
            const ParInfo& par = *pars.Par(p);
            const int32_t own = BlockLevel(par.BlockState);
            const int32_t top = Inners ? own : std::min(own, 1);
            // Only the levels that open at this paragraph are handled, which are those above the
            // level the previous paragraph ended on. With 0 before and 2 here, levels 1 and 2 are
            // switched, or level 1 alone when inner blocks are left out.
            for (int32_t l = prev + 1; l <= top; ++l) pars.CollapseExpandBlock(p, l, Collapse);
            prev = vmsGetParBlockEndLevel(*pars.Par(p));
        }
    }
    if (DynamicBlocks) {
        // Collapsing needs the dynamic ranges of the whole text, so all of it is parsed first.
        // Expanding works with the attributes that are already there.
        if (Collapse) m.DoDynParse(0, pars.Count() - 1, true);
        TVelaNavigator nav(&m);
        nav.SetPos(0);
        int32_t prev = 0;
        while (nav.ForwardToDyn(m.CharCount())) {
            const DynInfoRec rec = GetDynArray(*nav.Par())[nav.DynNb()];
            nav.RightOfDyn();
            const int32_t level = DynToCollapseLevel(rec);
            // A block opens where the collapse level rises above that of the attribute before it;
            // an equal or lower level continues or closes one. Without inner blocks only level 1
            // counts.
            if (level > prev && (Inners || level == 1)) {
                if (Collapse)
                    nav.Collapse(false);
                else
                    nav.Expand(false);
            }
            prev = level;
        }
    }
}

} // namespace

void TVelaMemo::CollapseAll(bool CollapseInners, bool StaticBlocks, bool DynamicBlocks) {
    Updating([&] { AllBlocks(*this, true, CollapseInners, StaticBlocks, DynamicBlocks); });
}

void TVelaMemo::ExpandAll(bool ExpandInners, bool StaticBlocks, bool DynamicBlocks) {
    Updating([&] { AllBlocks(*this, false, ExpandInners, StaticBlocks, DynamicBlocks); });
}

void TVelaMemo::MakeCollapsibleBlock(int32_t StartPar, int32_t StopPar) {
    Updating([&] { fParagraphs->MakeCollapsibleBlock(StartPar, StopPar); });
}

void TVelaMemo::MakeSelCollapsible() {
    MakeCollapsibleBlock(fSelStart->ParNumber(), fSelStop->ParNumber());
}

void TVelaMemo::RemoveCollapsibleBlock(int32_t ParNumber) {
    Updating([&] { fParagraphs->RemoveCollapsibleBlock(ParNumber); });
}

void TVelaMemo::RemoveSelCollapsible() {
    RemoveCollapsibleBlock(fcp->ParNumber());
}

std::vector<bool> TVelaMemo::GetBlocksStates(int32_t ParNumber) const {
    const ParInfo& par = *fParagraphs->getParPointers(ParNumber);
    const int32_t n = BlockLevel(par.BlockState);
    std::vector<bool> out(static_cast<size_t>(n));
    // Element i holds the state of level i + 1, since block levels count from 1. A paragraph
    // outside any block gives an empty vector.
    for (int32_t i = 0; i < n; ++i) out[static_cast<size_t>(i)] = vmsGetParCollapsed(par, i + 1);
    return out;
}

// Throws at the first broken rule. The store is checked first, because the selection checks rely
// on its character count.
void TVelaMemo::CheckIntegrity() {
    CheckStoreIntegrity(*fParagraphs, Version());
    CheckStoreInvariants(*fParagraphs);
    const int32_t a = fSelStart->Pos(), b = fSelStop->Pos();
    if (a < 0 || b > CharCount() || a > b) throw tk::Exception(u"Error 7 in selection");
    // A column block is exempt here: its extent is given by its columns, not by the signed length
    // alone.
    if (!fBlockSelection && std::abs(fSelLen) != b - a) throw tk::Exception(u"Error 7 in selection length");
    // The caret must be one of these four navigators, so code that points fcp at another one has
    // to put it back before this check.
    if (fcp != fSelStart && fcp != fSelStop && fcp != fIndependantCpNav && fcp != fMouseNav)
        throw tk::Exception(u"Error 7 in caret");
    if (fLockedCount < 0) throw tk::Exception(u"Error 7 in update count");
    CheckUndoIntegrity();
}

} // namespace vela
