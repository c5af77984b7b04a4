// Line layout of one paragraph: blank runs, words measured in pieces of one font, wrapping with
// hanging blanks, pull-back into the line before, breaking of over-long words, tab stops in pixels or
// columns, and the incremental stop where new breaks meet old ones.
#include "VelaMemo/navigation_layout/Layout.h"

#include "VelaMemo/navigation_layout/MemoLayout.h"

#include <algorithm>
#include <climits>

namespace vela {

namespace {

// Records of the paragraph that lie strictly before offset.
uint32_t DynBefore(const TDynInfoArray& dyn, int32_t offset) {
    auto it = std::lower_bound(dyn.begin(), dyn.end(), offset,
                               [](const DynInfoRec& d, int32_t o) { return d.DynOffset < o; });
    return static_cast<uint32_t>(it - dyn.begin());
}

// Runs over the paragraph text, keeping the static style, the dynamic record in effect and the canvas
// font in step with the position.
class TParLayout {
public:
    TParLayout(IvmTextHost& memo, TVelaMemoLayout& lay, tk::TCanvas* canvas, ParInfo& par, int32_t& rsw,
               int32_t& kern)
        : fMemo(memo), fLay(lay), fCanvas(canvas), fDC(canvas->Handle()), fPar(par),
          fText(par.ParText ? par.ParText : u""), fLen(GetParLength(par)), fDyn(GetDynArray(par)),
          fDynCount(static_cast<int32_t>(fDyn.size())), fStartDyn(GetStartDynAttrib(par)), fRsw(rsw),
          fKern(kern) {
        fStatic = memo.IParList()->StaticFormat();
        fColumns = lay.fColumnWrap > 0;
        fMaxOneShot = std::max(lay.fMaxOneShotChars, 1);
        fTabStops = lay.fTabStops;
        fSpaceWidth = lay.fSpaceWidth;
        const UnicodeString& wc = lay.fWordWrapChars;
        fWrapChar = wc.size() == 1 ? wc[0] : 0;
        fWrapChars = wc.size() > 1 ? wc.c_str() : nullptr;
    }

    void Run(bool setFont, int32_t width, int32_t& firstLine, int32_t& lastLine, bool complete,
             int32_t& linesChange, int32_t& lineCount);

private:
    // Saved state at a word start or before a character, to go back to.
    struct TMark {
        int32_t pos;
        TVelaFontStyles st;
        int32_t dn;
    };

    // The steps of Run.
    struct TBlankRun {
        int32_t start = 0, xBefore = 0, spaces = 0;
        bool innerTab = false; // a tab after the run's first character
    };
    enum class TWordBreak { Fits, Stopped, TooWide };
    void SetWrapLimit(int32_t width);
    // Starts at the first line to lay out again, in its style and record.
    void Begin(int32_t firstLine, bool setFont);
    TBlankRun TakeBlanks();
    // A wrapped line does not start with blanks: they hang at the end of the line before.
    void HangBlanks(const TBlankRun& run);
    // Moves the word into the line before the first line laid out again when it fits there.
    bool PullBack(int32_t wordStart, int32_t wordEnd, int32_t ww);
    // Ends the line before a word that does not fit: TooWide when the word is wider than a line.
    TWordBreak BreakBefore(const TMark& wordMark, const TBlankRun& run, int32_t xAtWord, int32_t ww,
                           bool complete);
    // The last line of the paragraph; returns the last old line replaced.
    int32_t EndParagraph();

    IvmTextHost& fMemo;
    TVelaMemoLayout& fLay;
    tk::TCanvas* fCanvas;
    tk::HDC fDC;
    ParInfo& fPar;
    const char16_t* fText;
    int32_t fLen;
    const TDynInfoArray& fDyn;
    const int32_t fDynCount; // kept: the records are large, so counting them divides
    const DynInfoRec* fStartDyn;
    int32_t& fRsw;
    int32_t& fKern;
    bool fStatic = false;
    bool fColumns = false;
    int32_t fMaxOneShot = 1;
    int32_t fTabStops = 0;
    int32_t fSpaceWidth = 1;
    char16_t fWrapChar = 0;
    const char16_t* fWrapChars = nullptr;
    int32_t fW = 1;

    int32_t fPos = 0;
    TVelaFontStyles fSt = 0;
    int32_t fDn = 0;
    TvmExtStyle fFontExt = 0;

    // The line being built.
    LineInfo fLine;
    int32_t fX = 0;
    int32_t fSpaces = 0;
    bool fFirstRelaid = false; // no line emitted yet and the line is not the paragraph's first
    bool fHavePrev = false;    // a line precedes the current one
    bool fPrevOld = false;     // and it is the old record before FirstLine
    LineInfo fPrevOldRec;
    bool fPrevModified = false;

    // Incremental stop.
    int32_t fOldIdx = 0;
    int32_t fOldCount = 0;
    bool fStopped = false;
    int32_t fStopOld = 0;

    std::vector<LineInfo>& Out() { return fLay.fNewLines; }

    const LineInfo& OldLine(int32_t i) const {
        if (i == 0) return fPar.HasExtra() ? fPar.ParExtra->FirstLine : fCompactFirst;
        return fPar.ParExtra->Lines[i - 1];
    }
    LineInfo fCompactFirst;

    bool IsCode(char16_t c) const { return fStatic && IsStyleCode(c); }
    bool EndsWordAfter(char16_t c) const {
        if (fWrapChar) return c == fWrapChar;
        return fWrapChars && c != 0 && vmStrScan(fWrapChars, c) != nullptr;
    }
    uint8_t DynStyle() const { return fDn > 0 ? fDyn[fDn - 1].DynStyle : fStartDyn->DynStyle; }

    void SetFontFor(TvmExtStyle ext) {
        fFontExt = ext;
        if (fColumns) return;
        fLay.SetupFont(fCanvas->Font(), ext);
        tk::TSize one, two;
        if (tk::GetTextExtentPointW(fDC, u" ", 1, &one) && tk::GetTextExtentPointW(fDC, u"  ", 2, &two)) {
            fRsw = two.cx - one.cx;
            fKern = 2 * one.cx - two.cx;
        } else {
            fRsw = 1;
            fKern = 0;
        }
    }
    // Sets the font again when the style changed in anything but highlight.
    void CheckFont() {
        const TvmExtStyle ext = fLay.AttrToExtFontStyles(fSt, DynStyle());
        if ((ext ^ fFontExt) & ~vmesHighlight) SetFontFor(ext);
    }
    // Moves the record index past every record at or before the position.
    void PassDyn() {
        const int32_t n = fDynCount;
        if (fDn >= n || fDyn[fDn].DynOffset > fPos) return;
        while (fDn < n && fDyn[fDn].DynOffset <= fPos) ++fDn;
        CheckFont();
    }
    bool DynAtPos() const { return fDn < fDynCount && fDyn[fDn].DynOffset <= fPos; }
    void TakeCode() {
        XORStyleCode(fSt, fText[fPos]);
        ++fPos;
        CheckFont();
        PassDyn();
    }
    TMark Mark() const { return {fPos, fSt, fDn}; }
    void GoBack(const TMark& m) {
        fPos = m.pos;
        fSt = m.st;
        fDn = m.dn;
        CheckFont();
    }

    int32_t NextTab(int32_t x) const {
        int32_t step;
        if (fColumns)
            step = fTabStops > 0 ? fTabStops : 0;
        else
            step = fTabStops > 0 ? fTabStops * fSpaceWidth : -fTabStops;
        if (step <= 0) return x;
        return (x / step + 1) * step;
    }
    int32_t Measure(int32_t from, int32_t to) const {
        if (to <= from) return 0;
        return fColumns ? to - from : GetTextWidth(fDC, fText + from, to - from, fMaxOneShot);
    }
    int32_t WordEnd(int32_t i) const {
        if (!fWrapChar && !fWrapChars) {
            while (i < fLen && fText[i] != u' ' && fText[i] != u'\t') ++i;
            return i;
        }
        while (i < fLen) {
            const char16_t c = fText[i];
            if (c == u' ' || c == u'\t') break;
            ++i;
            if (EndsWordAfter(c)) break;
        }
        return i;
    }
    // Where the font may change next from the position on, at most end: a dynamic record's start or
    // a style code.
    int32_t NextFontChange(int32_t end) const {
        if (fDn < fDynCount) {
            const int32_t next = fDyn[fDn].DynOffset; // by value: the records are packed
            end = std::min(end, std::max(next, fPos));
        }
        if (fStatic)
            for (int32_t i = fPos; i < end; ++i)
                if (IsStyleCode(fText[i])) return i;
        return end;
    }
    // Measures the word up to end in pieces of one font; the position ends at end.
    int32_t MeasureWord(int32_t end) {
        int32_t w = 0;
        int32_t piece = fPos;
        while ((fPos = NextFontChange(end)) < end) {
            if (DynAtPos()) {
                w += Measure(piece, fPos);
                PassDyn();
                piece = fPos;
            }
            if (IsCode(fText[fPos])) {
                w += Measure(piece, fPos);
                XORStyleCode(fSt, fText[fPos]);
                ++fPos;
                CheckFont();
                piece = fPos;
            }
        }
        w += Measure(piece, fPos);
        if (!fColumns) w -= fKern;
        return w;
    }

    void StartLine(int32_t start) {
        fLine = LineInfo{};
        fLine.Start = start;
        fLine.JustifyStart = start;
        fLine.StartAttrib = fSt;
        fLine.StartDynNb = DynBefore(fDyn, start);
        fX = 0;
        fSpaces = 0;
    }
    LineInfo& Prev() { return fPrevOld ? fPrevOldRec : Out().back(); }
    void NoteWidest(const LineInfo& line) {
        if (line.LineWidth <= fLay.fMaxLineWidth) return;
        fLay.fMaxLineWidth = line.LineWidth;
        if (!fMemo.WordWrap() || fLay.fColumnWrap > 0) fLay.fMaxLineNumber = fPar.StartLine;
    }
    // Ends the current line; true when the incremental stop was reached. nextSt is the static style
    // the next line starts with.
    bool Emit(const LineInfo& line, bool complete, TVelaFontStyles nextSt) {
        Out().push_back(line);
        NoteWidest(line);
        fFirstRelaid = false;
        fHavePrev = true;
        fPrevOld = false;
        if (complete) return false;
        while (fOldIdx < fOldCount && OldLine(fOldIdx).Stop < line.Stop) ++fOldIdx;
        if (fOldIdx < fOldCount - 1 && OldLine(fOldIdx).Stop == line.Stop &&
            OldLine(fOldIdx + 1).StartAttrib == nextSt) {
            fStopped = true;
            fStopOld = fOldIdx;
            return true;
        }
        return false;
    }
    // Breaks a word that starts the line and is wider than the limit character by character; false
    // when the paragraph ended first (the line is then its last line, x holding its width).
    bool BreakWord(bool complete, bool& stopped);
    void Store(int32_t firstLine, int32_t lastOld, int32_t& linesChange, int32_t& lineCount,
               int32_t& lastLine);
};

bool TParLayout::BreakWord(bool complete, bool& stopped) {
    int32_t bx = 0;
    int32_t placed = 0; // characters other than style codes taken so far
    TMark before = Mark();
    int32_t bxBefore = 0;
    while (fPos < fLen && bx <= fW) {
        PassDyn();
        const char16_t c = fText[fPos];
        if (IsCode(c)) {
            TakeCode();
            continue;
        }
        before = Mark();
        bxBefore = bx;
        if (c == u'\t')
            bx = NextTab(bx);
        else if (c >= 26)
            bx += Measure(fPos, fPos + 1);
        ++fPos;
        ++placed;
    }
    // The character that went past the limit starts the next line, unless it is the only one.
    if (bx > fW && placed > 1) {
        GoBack(before);
        bx = bxBefore;
    }
    if (fPos >= fLen) {
        fX = bx; // the paragraph ends on this line: it is the last one
        return false;
    }
    PassDyn();
    LineInfo line = fLine;
    line.Stop = fPos;
    line.LineWidth = line.TotalWidth = bx;
    line.Spaces = 0;
    line.JustifyStart = fPos;
    stopped = Emit(line, complete, fSt);
    StartLine(fPos);
    return true;
}

void TParLayout::Run(bool setFont, int32_t width, int32_t& firstLine, int32_t& lastLine, bool complete,
                     int32_t& linesChange, int32_t& lineCount) {
    SetWrapLimit(width);
    if (!fPar.HasExtra()) fCompactFirst = GetFirstLine(fPar);
    fOldCount = GetLineCount(fPar);
    firstLine = std::clamp(firstLine, 0, fOldCount - 1);
    Begin(firstLine, setFont);

    bool stopped = false;
    while (!stopped && fPos < fLen) {
        const TBlankRun run = TakeBlanks();
        HangBlanks(run);
        if (fPos >= fLen) break;

        // Word.
        const TMark wordMark = Mark();
        const int32_t xAtWord = fX;
        const int32_t wordEnd = WordEnd(fPos);
        const int32_t ww = MeasureWord(wordEnd);
        if (PullBack(wordMark.pos, wordEnd, ww)) continue;

        fX += ww;
        if (fX <= fW) continue;
        const TWordBreak brk = BreakBefore(wordMark, run, xAtWord, ww, complete);
        if (brk == TWordBreak::Stopped) break;
        if (brk == TWordBreak::Fits) continue;
        // The word alone is wider than a line: break it by characters.
        GoBack(wordMark);
        if (!BreakWord(complete, stopped)) break;
    }

    const int32_t lastOld = EndParagraph();
    Store(firstLine, lastOld, linesChange, lineCount, lastLine);
    if (fPrevModified) --firstLine;
}

void TParLayout::SetWrapLimit(int32_t width) {
    if (fPar.ParState.Contains(vmpNoWrap))
        fW = INT_MAX;
    else if (fMemo.WordWrap() || fMemo.Alignment() != taLeftJustify)
        fW = fLay.fColumnWrap > 0   ? fLay.fColumnWrap
             : fLay.fColumnWrap < 0 ? -fLay.fColumnWrap
                                    : width - fLay.fLeftMargin - fLay.fRightMargin;
    else
        fW = INT_MAX - fLay.fRightMargin;
    fW = std::max(fW, 1);
}

void TParLayout::Begin(int32_t firstLine, bool setFont) {
    fOldIdx = firstLine;
    Out().clear();
    const LineInfo& start = OldLine(firstLine);
    fPos = std::clamp(start.Start, 0, fLen);
    fSt = start.StartAttrib;
    fDn = std::min(static_cast<int32_t>(start.StartDynNb), fDynCount);
    while (fDn < fDynCount && fDyn[fDn].DynOffset <= fPos) ++fDn;
    const TvmExtStyle ext = fLay.AttrToExtFontStyles(fSt, DynStyle());
    if (setFont)
        SetFontFor(ext);
    else
        fFontExt = ext;

    StartLine(fPos);
    fLine.StartAttrib = start.StartAttrib;
    if (firstLine > 0) {
        fFirstRelaid = true;
        fHavePrev = true;
        fPrevOld = true;
        fPrevOldRec = OldLine(firstLine - 1);
    }
}

TParLayout::TBlankRun TParLayout::TakeBlanks() {
    TBlankRun run;
    run.start = fPos;
    run.xBefore = fX;
    while (fPos < fLen) {
        PassDyn();
        const char16_t c = fText[fPos];
        if (c == u' ') {
            fX += fColumns ? 1 : fRsw;
            ++fSpaces;
            ++run.spaces;
        } else if (c == u'\t') {
            if (fPos != run.start) run.innerTab = true;
            fX = NextTab(fX);
            fSpaces = run.spaces = 0;
            fLine.JustifyStart = fPos;
        } else if (IsCode(c)) {
            TakeCode();
            continue;
        } else {
            break;
        }
        ++fPos;
    }
    return run;
}

void TParLayout::HangBlanks(const TBlankRun& run) {
    if (!fHavePrev || run.start != fLine.Start || fPos <= run.start || run.innerTab) return;
    LineInfo& prev = Prev();
    prev.Stop = fPos;
    prev.TotalWidth += fX - run.xBefore;
    if (fPrevOld) fPrevModified = true;
    StartLine(fPos);
}

bool TParLayout::PullBack(int32_t wordStart, int32_t wordEnd, int32_t ww) {
    if (!fFirstRelaid || wordStart != fLine.Start || !fPrevOld || int64_t(fPrevOldRec.TotalWidth) + ww > fW)
        return false;
    LineInfo& prev = fPrevOldRec;
    int32_t k = prev.Stop;
    int32_t trailing = 0;
    while (k > prev.Start && k > prev.JustifyStart && (fText[k - 1] == u' ' || IsCode(fText[k - 1]))) {
        if (fText[k - 1] == u' ') ++trailing;
        --k;
    }
    prev.Spaces += trailing;
    prev.Stop = wordEnd;
    prev.TotalWidth += ww;
    prev.LineWidth = prev.TotalWidth;
    fPrevModified = true;
    NoteWidest(prev); // the line before grew: it may be the widest now
    StartLine(wordEnd);
    return true;
}

TParLayout::TWordBreak TParLayout::BreakBefore(const TMark& wordMark, const TBlankRun& run, int32_t xAtWord,
                                               int32_t ww, bool complete) {
    if (wordMark.pos <= fLine.Start) return TWordBreak::TooWide;
    LineInfo line = fLine;
    line.Stop = wordMark.pos;
    line.LineWidth = run.xBefore;
    line.TotalWidth = xAtWord;
    line.Spaces = fSpaces - run.spaces;
    // The word after the break is measured already: the next line starts with the style before it.
    if (Emit(line, complete, wordMark.st)) return TWordBreak::Stopped;
    const TVelaFontStyles endSt = fSt;
    fSt = wordMark.st;
    StartLine(wordMark.pos);
    fSt = endSt;
    fX = ww;
    return ww <= fW ? TWordBreak::Fits : TWordBreak::TooWide;
}

int32_t TParLayout::EndParagraph() {
    if (fStopped) return fStopOld;
    if (fHavePrev && fLine.Start >= fLen) {
        // Everything after the line before went into it (pulled back or hanging): that line ends
        // the paragraph, as a full layout would make it, and no empty line follows.
        LineInfo& prev = Prev();
        prev.Stop = fLen;
        prev.LineWidth = prev.TotalWidth;
        prev.Spaces = 0;
        prev.JustifyStart = fLen;
        if (fPrevOld) fPrevModified = true;
        NoteWidest(prev);
    } else {
        LineInfo line = fLine;
        line.Stop = fLen;
        line.LineWidth = line.TotalWidth = fX;
        line.Spaces = 0;
        line.JustifyStart = fLen;
        Out().push_back(line);
        NoteWidest(line);
    }
    return fOldCount - 1;
}

void TParLayout::Store(int32_t firstLine, int32_t lastOld, int32_t& linesChange, int32_t& lineCount,
                       int32_t& lastLine) {
    std::vector<LineInfo>& out = Out();
    int32_t first = firstLine;
    if (fPrevModified) {
        out.insert(out.begin(), fPrevOldRec);
        --first;
    }
    const int32_t replaced = lastOld - first + 1;
    linesChange = static_cast<int32_t>(out.size()) - replaced;
    lineCount = fOldCount + linesChange;
    lastLine = lastOld + linesChange;

    if (lineCount == 1 && !fPar.HasExtra()) {
        SetFirstLine(fPar, out[0]);
        return;
    }
    SetParExtras(fPar);
    ParExtraInfo& ex = *fPar.ParExtra;
    // Lines 1.. live in ex.Lines: old lines after lastOld shift by the count difference.
    std::vector<LineInfo>& lines = ex.Lines;
    const int32_t tailFrom = lastOld + 1; // old index of the first kept line after the range
    const int32_t tail = fOldCount - tailFrom;
    std::vector<LineInfo> kept;
    kept.reserve(static_cast<size_t>(tail));
    for (int32_t i = tailFrom; i < fOldCount; ++i) kept.push_back(OldLine(i));
    lines.resize(static_cast<size_t>(std::max(lineCount - 1, 0)));
    auto put = [&](int32_t idx, const LineInfo& li) {
        if (idx == 0)
            ex.FirstLine = li;
        else
            lines[static_cast<size_t>(idx - 1)] = li;
    };
    for (size_t i = 0; i < out.size(); ++i) put(first + static_cast<int32_t>(i), out[i]);
    for (int32_t i = 0; i < tail; ++i) put(first + static_cast<int32_t>(out.size()) + i, kept[i]);
}

} // namespace

void ReformatParP(IvmTextHost& Memo, tk::TCanvas* Canvas, bool SetFont, int32_t Width, ParInfo* Par,
                  int32_t ParNb, int32_t& FirstLine, int32_t& LastLine, bool Complete,
                  int32_t& RunningSpaceWidth, int32_t& SpaceKern, int32_t& LinesChange, int32_t& LineCount) {
    TParagraphsList& list = *Memo.IParList();
    if (!Par) Par = list.getParPointers(ParNb);
    TVelaMemoLayout* lay = Memo.HostLayout();
    if (!lay) throw tk::Exception(u"Internal VelaMemo error");
    lay->ParLaidOut(ParNb);

    // Keywords first: they may change the fonts of the text.
    if (!Par->ParState.Contains(vmpKeywDone)) Memo.KeywordsBeforeLayout(ParNb);
    Par->ParState.Include(vmpFormatted);
    Par->ParState.Include(vmpKeywDone);

    if (!Canvas || !Canvas->Handle()) {
        // No canvas: one unmeasured line covering the paragraph.
        FirstLine = 0;
        LinesChange = 0;
        if (Par->HasExtra()) {
            ParExtraInfo& ex = *Par->ParExtra;
            LinesChange = -static_cast<int32_t>(ex.Lines.size());
            ex.Lines.clear();
            ex.FirstLine.Stop = ex.ParLength;
            ex.FirstLine.LineWidth = ex.FirstLine.TotalWidth = 0;
            ex.FirstLine.Spaces = ex.FirstLine.JustifyStart = 0;
        }
        LastLine = 0;
        LineCount = 1;
        return;
    }
    TParLayout run(Memo, *lay, Canvas, *Par, RunningSpaceWidth, SpaceKern);
    run.Run(SetFont, Width, FirstLine, LastLine, Complete, LinesChange, LineCount);
}

// ---- columns -------------------------------------------------------------------------------------

namespace {

// The column after character c standing at column col.
int32_t NextCol(char16_t c, int32_t col, int32_t tabStops, bool staticFormat) {
    if (staticFormat && IsStyleCode(c)) return col;
    if (c == u'\t' && tabStops > 0) return (col / tabStops + 1) * tabStops;
    return col + 1;
}

} // namespace

int32_t ColToOffset(const ParInfo& Par, int32_t Col, int32_t TabStops, bool StaticFormat) {
    const int32_t len = GetParLength(Par);
    const char16_t* s = Par.ParText;
    int32_t col = 0;
    for (int32_t i = 0; i < len; ++i) {
        const int32_t next = NextCol(s[i], col, TabStops, StaticFormat);
        if (next > Col) return i;
        col = next;
    }
    return len;
}

int32_t OffsetToCol(const ParInfo& Par, int32_t Offset, int32_t TabStops, bool StaticFormat) {
    if (TabStops == 0) TabStops = 1;
    const int32_t to = std::clamp(Offset, 0, GetParLength(Par));
    int32_t col = 0;
    for (int32_t i = 0; i < to; ++i) col = NextCol(Par.ParText[i], col, TabStops, StaticFormat);
    return col;
}

int32_t ColToExtra(const ParInfo& Par, int32_t Col, int32_t TabStops, bool StaticFormat) {
    return Col - OffsetToCol(Par, ColToOffset(Par, Col, TabStops, StaticFormat), TabStops, StaticFormat);
}

} // namespace vela
