// The navigator: lazy resolution of a position, its coordinate systems, dynamic-record stepping,
// word motion and text reading.
#include "VelaMemo/navigation_layout/Navigator.h"

#include <algorithm>
#include <climits>

namespace vela {

// Registration goes together with the destructor, which takes the pointer out of the same list
// again. With a null control nothing is registered, and fVMemo has to be set before a call that
// reaches the paragraph list.
TVelaNavigator::TVelaNavigator(IvmTextHost* control) : fVMemo(control) {
    if (fVMemo) fVMemo->INavigators().push_back(this);
}

// A scratch navigator clears fVMemo before this runs, so the list is left alone for it. OnFree
// comes last, when the navigator has left the list and its line view is deleted, so a handler must
// not ask it for lines.
TVelaNavigator::~TVelaNavigator() {
    if (fVMemo) {
        auto& navs = fVMemo->INavigators();
        auto it = std::find(navs.begin(), navs.end(), this);
        if (it != navs.end()) navs.erase(it);
    }
    delete fNavLines;
    if (OnFree) OnFree(this);
}

void TVelaNavigator::Assign(const TVelaNavigator& source) {
    CopyPosition(source);
}

void TVelaNavigator::Invalidate() {
    fPar = nullptr;
    if (fNavLines) fNavLines->LLPar = nullptr;
    fParNb = fParLine = fOffset = fDynNb = -1;
}

void TVelaNavigator::Bind(int32_t parNb) {
    TParagraphsList& list = List();
    fParNb = parNb;
    fPar = list.Par(parNb);
    // Fresh() compares this stamp with the list's and fetches the record again by fParNb when they
    // differ. Setting fPar without the stamp would let an outdated StartOffset or StartLine be
    // used.
    fShiftGeneration = list.ShiftGeneration();
    if (fNavLines) fNavLines->LLPar = fPar;
}

// Finds the paragraph holding Pos: the last one starting at or before it, by halving (a position
// between the two halves of a break belongs to the paragraph the break ends).
void TVelaNavigator::Resolve() {
    TParagraphsList& list = List();
    fParLine = fDynNb = -1;
    const int32_t n = list.Count();
    if (n == 0) throw tk::ERangeError();
    int32_t lo = 0, hi = n - 1;
    while (lo < hi) {
        // Rounding up matters because of lo = mid: with lo 3 and hi 4, rounding down would give 3
        // again and the loop would never end.
        const int32_t mid = lo + (hi - lo + 1) / 2;
        if (list.ParStartOffset(mid) <= fPos)
            lo = mid;
        else
            hi = mid - 1;
    }
    Bind(lo);
    fOffset = fPos - fPar->StartOffset;
}

// Moves as cheaply as the distance allows: forward within the paragraph the cached line and record
// index are stepped on, elsewhere in it they are dropped, the following paragraph is bound
// directly, and for a farther target the paragraph is forgotten and Resolve() searches on the next
// query. The limit start + len + 1 takes in the place between the two halves of the break.
void TVelaNavigator::SetPos(int32_t a) {
    if (fPar) {
        const int32_t start = Fresh()->StartOffset;
        const int32_t len = GetParLength(*fPar);
        if (a >= fPos && a <= start + len + 1) {
            fOffset = a - start;
            if (fDynNb >= 0) {
                // The index only grows here, so records at the current offset that were already
                // passed stay passed when the position does not change. Records exactly at the new
                // offset are not passed.
                const TDynInfoArray& d = GetDynArray(*fPar);
                while (fDynNb < static_cast<int32_t>(d.size()) && d[fDynNb].DynOffset < fOffset) ++fDynNb;
            }
            if (fParLine >= 0) {
                TLinesList& lines = NavLines();
                const int32_t count = lines.Count();
                while (fParLine < count - 1 && fOffset >= lines.GetLinesPointer(fParLine)->Stop) ++fParLine;
            }
            fPos = a;
            return;
        }
        fDynNb = fParLine = -1;
        if (a >= start && a <= start + len + 1) {
            fOffset = a - start;
        } else if (a > start + len + 1 && fParNb + 1 < List().Count() &&
                   a <= List().Par(fParNb + 1)->StartOffset + GetParLength(*List().Par(fParNb + 1)) + 1) {
            // Forward into the next paragraph: sequential scans stay linear.
            Bind(fParNb + 1);
            fOffset = a - fPar->StartOffset;
        } else {
            fPar = nullptr;
            if (fNavLines) fNavLines->LLPar = nullptr;
            fParNb = -1;
            fOffset = -1;
        }
    }
    fPos = a;
}

// Offset, line and record index are all known to be 0 at a paragraph start, so nothing is left to
// count. Records at offset 0 are still ahead of the navigator.
void TVelaNavigator::SetParNumber(int32_t v) {
    TParagraphsList& list = List();
    ParInfo* par = list.getParPointers(v);
    fParNb = v;
    fPar = par;
    fShiftGeneration = list.ShiftGeneration();
    if (fNavLines) fNavLines->LLPar = fPar;
    fPos = par->StartOffset;
    fOffset = 0;
    fDynNb = 0;
    fParLine = 0;
}

// Clamps to the paragraph's text, so unlike SetPos it cannot reach the place between the break's
// halves. Line and record index are recounted only if they were known; otherwise they stay unknown
// until asked for.
void TVelaNavigator::SetParOffset(int32_t v) {
    ParInfo* par = Par();
    v = std::clamp(v, 0, GetParLength(*par));
    fOffset = v;
    fPos = par->StartOffset + v;
    if (fDynNb >= 0) {
        const TDynInfoArray& d = GetDynArray(*par);
        fDynNb = 0;
        while (fDynNb < static_cast<int32_t>(d.size()) && d[fDynNb].DynOffset < v) ++fDynNb;
    }
    if (fParLine >= 0) {
        // At a wrap boundary the navigator lands at the end of the upper line.
        TLinesList& lines = NavLines();
        const int32_t count = lines.Count();
        fParLine = 0;
        while (fParLine + 1 < count && lines.GetLinesPointer(fParLine + 1)->Start < v) ++fParLine;
    }
}

TLinesList& TVelaNavigator::NavLines() {
    if (!fNavLines) fNavLines = new TLinesList;
    // Set on each call, since Par() may have fetched a new record after a shift. The navigator has
    // one such view, so a reference kept by a caller follows it to another paragraph.
    fNavLines->LLPar = Par();
    return *fNavLines;
}

int32_t TVelaNavigator::ParLine() {
    if (!fPar) Resolve();
    if (fParLine < 0) {
        // The paragraph must be laid out before the lines are counted, or the count would run over
        // outdated line records.
        if (fVMemo && !fPar->ParState.Contains(vmpFormatted)) PrepareNavLines(*fVMemo, fParNb);
        TLinesList& lines = NavLines();
        const int32_t count = lines.Count();
        // An offset on a wrap boundary counts to the lower line here, while SetParOffset picks the
        // upper one. The last line also takes the paragraph end and the break.
        fParLine = 0;
        while (fParLine < count - 1 && lines.GetLinesPointer(fParLine)->Stop <= fOffset) ++fParLine;
    }
    return fParLine;
}

void TVelaNavigator::SetParLine(int32_t v) {
    TLinesList& lines = NavLines();
    v = std::clamp(v, 0, lines.Count() - 1);
    int32_t start = lines.GetLinesPointer(v)->Start;
    fParLine = -1;
    SetParOffset(start);
    fParLine = v;
}

int32_t TVelaNavigator::Col() {
    int32_t line = ParLine();
    return fOffset - NavLines().GetLinesPointer(line)->Start;
}

void TVelaNavigator::SetCol(int32_t v) {
    int32_t line = ParLine();
    const LineInfo* li = NavLines().GetLinesPointer(line);
    // The column may equal the line's length. fParLine is kept, so at a wrap boundary the
    // navigator stays at the end of this line rather than moving to the start of the next.
    v = std::clamp(v, 0, li->Stop - li->Start);
    fOffset = li->Start + v;
    fPos = Fresh()->StartOffset + fOffset;
    fDynNb = -1;
}

int32_t TVelaNavigator::TrueLineNumber() {
    if (!fVMemo->WordWrap()) return ParNumber();
    return Par()->StartLine + ParLine();
}

int32_t TVelaNavigator::VisibleLineNumber() {
    ParInfo* par = Par();
    // A hidden paragraph carries the number of the next visible line, so its own line index must
    // not be added.
    if (par->ParState.Contains(vmpHidden)) return par->StartLine;
    return par->StartLine + ParLine();
}

bool TVelaNavigator::IsVisible() {
    return !Par()->ParState.Contains(vmpHidden);
}

namespace {

// The scaled estimate base + num * diff / den in 32-bit arithmetic.
int32_t ScaledEstimate(int32_t diff, int32_t m, int32_t den) {
    if (den <= 0) return 0;
    if (std::abs(diff) > 32767 || m > 32768) {
        int32_t e = std::abs(diff) / 32768 + 1;
        int32_t f = m / 32768 + 1;
        return e * ((diff / e) * (m / f) / den) * f;
    }
    return diff * m / den;
}

} // namespace

void TVelaNavigator::BindLine(int32_t parNb, int32_t line) {
    Bind(parNb);
    PrepareNavLines(*fVMemo, parNb);
    // Clamped after PrepareNavLines, because laying out the paragraph can change how many lines it
    // has.
    const int32_t inPar = std::clamp(line - fPar->StartLine, 0, GetLineCount(*fPar) - 1);
    const LineInfo* li = NavLines().GetLinesPointer(inPar);
    fParLine = inPar;
    fOffset = li->Start;
    // The line record already holds the record index at its start, which saves a count from the
    // paragraph's beginning.
    fDynNb = static_cast<int32_t>(li->StartDynNb);
    fPos = fPar->StartOffset + fOffset;
}

void TVelaNavigator::SetTrueLineNumber(int32_t a) {
    TParagraphsList& list = List();
    const int32_t n = list.Count();
    if (!fVMemo->WordWrap() && fVMemo->Alignment() == taLeftJustify) {
        SetParNumber(vmMinOf(a, n - 1));
        return;
    }
    // Lines and paragraphs differ in number here, so the paragraph is guessed in proportion and
    // corrected by walking both ways. An empty line count makes a negative and throws.
    const int32_t total = list.fTrueLineCount;
    a = vmMinOf(a, total - 1);
    if (a < 0) throw tk::ERangeError();
    int32_t p = std::clamp(ScaledEstimate(a, n, total), 0, n - 1);
    while (p > 0 && a < list.Par(p)->StartLine) --p;
    while (p < n - 1 && a >= list.Par(p)->StartLine + GetLineCount(*list.Par(p))) ++p;
    BindLine(p, a);
}

void TVelaNavigator::SetVisibleLineNumber(int32_t a) {
    TParagraphsList& list = List();
    const int32_t n = list.Count();
    if (!fVMemo->WordWrap() && fVMemo->Alignment() == taLeftJustify) {
        a = vmMinOf(a, n - 1);
        if (a >= 0) {
            const ParInfo* par = list.Par(a);
            // Paragraph and line number agree only while no lines are hidden above; a visible
            // paragraph whose StartLine equals its index proves that, and the search can be
            // skipped.
            if (!par->ParState.Contains(vmpHidden) && par->StartLine == a) {
                SetParNumber(a);
                return;
            }
        }
    }
    const int32_t V = list.fVisibleLineCount;
    const int32_t cur = ParNumber();
    const int32_t d = vmMinOf(VisibleLineNumber(), V - 1);
    a = std::clamp(a, 0, vmMaxOf(V - 1, 0));
    int32_t p = std::clamp(cur + ScaledEstimate(a - d, n - cur, V - d), 0, n - 1);
    // The last paragraph whose StartLine <= a: hidden ones carry the next visible line's number.
    while (p < n - 1 && list.Par(p)->StartLine <= a) ++p;
    while (p > 0 && a < list.Par(p)->StartLine) --p;
    BindLine(p, a);
}

void TVelaNavigator::CountDynNb() {
    const TDynInfoArray& d = GetDynArray(*fPar);
    // fDynNb is the number of records passed, so the record in effect is at fDynNb - 1. A record
    // at the offset itself does not count as passed.
    fDynNb = 0;
    while (fDynNb < static_cast<int32_t>(d.size()) && d[fDynNb].DynOffset < fOffset) ++fDynNb;
}

// Moves just past record v - 1, or to the paragraph start for 0; an index out of range is ignored.
// The index is set after the move because a count would stop before records at the offset: with
// two records at offset 4, SetDynNb(1) must give 1, not 0.
void TVelaNavigator::SetDynNb(int32_t v) {
    ParInfo* par = Par();
    const int32_t count = GetDynCount(*par);
    if (v < 0 || v > count) return;
    if (v == 0) {
        fDynNb = 0;
        SetParOffset(0);
        fDynNb = 0;
        return;
    }
    fDynNb = -1;
    SetParOffset(par->ParExtra->DynCodes[v - 1].DynOffset);
    fDynNb = v;
}

int32_t TVelaNavigator::Context() {
    const DynInfoRec* r = GetpDynInfo();
    return r->DynStyle != 0 ? r->Context : 0;
}

TVelaFontStyles TVelaNavigator::Style() {
    if (!List().StaticFormat()) return 0;
    int32_t line = ParLine();
    const LineInfo* li = NavLines().GetLinesPointer(line);
    TVelaFontStyles s = li->StartAttrib;
    // The offset may lie on the break, beyond the text. Static codes toggle styles, so each one
    // from the line start up to the offset is applied to the line's starting style.
    const int32_t to = vmMinOf(fOffset, GetParLength(*fPar));
    for (int32_t k = li->Start; k < to; ++k) XORStyleCode(s, fPar->ParText[k]);
    return s;
}

char16_t TVelaNavigator::Text() {
    ParInfo* par = Par();
    const int32_t len = GetParLength(*par);
    if (fOffset < len) return par->ParText[fOffset];
    return fOffset == len ? 13 : 10;
}

UnicodeString TVelaNavigator::Line() {
    int32_t line = ParLine();
    const LineInfo* li = NavLines().GetLinesPointer(line);
    if (li->Stop <= li->Start) return UnicodeString();
    return UnicodeString(fPar->ParText + li->Start, li->Stop - li->Start);
}

// Runs right to a delimiter and then left from there, so a position just behind a word still finds
// it: in "foo bar", with the space a delimiter, offset 3 gives "foo" and offset 4 gives "bar".
// Between two delimiters the result is empty.
UnicodeString TVelaNavigator::Word() {
    ParInfo* par = Par();
    const int32_t len = GetParLength(*par);
    const TvmCharSet& dels = fVMemo->Delimiters();
    const char16_t* s = par->ParText;
    int32_t stop = vmMinOf(fOffset, len);
    while (stop < len && !dels[vmChar(s[stop])]) ++stop;
    int32_t start = stop;
    while (start > 0 && !dels[vmChar(s[start - 1])]) --start;
    return UnicodeString(s + start, stop - start);
}

// ---- dynamic records -----------------------------------------------------------------------------

void TVelaNavigator::AddDyn(const DynInfoRec& rec) {
    ParInfo* par = Par();
    int32_t nb = DynNb();
    SetParExtras(*par);
    DynInfoRec r = rec;
    // The offset in the caller's record is replaced by the navigator's, which keeps the array
    // sorted by offset. Leaving the index past the new record makes several additions at one place
    // keep their order.
    r.DynOffset = fOffset;
    TDynInfoArray& d = par->ParExtra->DynCodes;
    // A paragraph's entries come a few at a time as the passes find them: the array starts with
    // room for four, so that most paragraphs allocate it once.
    if (d.size() == d.capacity()) d.reserve(d.empty() ? 4 : 2 * d.size());
    d.insert(d.begin() + nb, r);
    fDynNb = nb + 1;
}

// The record to remove must be the next one ahead and lie at the navigator's offset. The index is
// left as it is and then names the following record, so repeated calls remove neighbours in turn.
void TVelaNavigator::RemoveDyn() {
    ParInfo* par = Par();
    int32_t nb = DynNb();
    if (nb >= GetDynCount(*par) || par->ParExtra->DynCodes[nb].DynOffset != fOffset)
        throw tk::Exception(tk::U("Internal VelaMemo error"));
    TDynInfoArray& d = par->ParExtra->DynCodes;
    d.erase(d.begin() + nb);
    fParLine = -1;
}

bool TVelaNavigator::AdvanceDyn() {
    int32_t nb = DynNb();
    const TDynInfoArray& d = GetDynArray(*fPar);
    if (nb < static_cast<int32_t>(d.size()) && d[nb].DynOffset == fOffset) {
        fDynNb = nb + 1;
        return true;
    }
    return false;
}

// Stops in front of the record: it is the next one ahead and not yet in effect.
void TVelaNavigator::BindDyn(int32_t parNb, int32_t dynNb) {
    Bind(parNb);
    fOffset = fPar->ParExtra->DynCodes[dynNb].DynOffset;
    fPos = fPar->StartOffset + fOffset;
    fDynNb = dynNb;
    fParLine = -1;
}

// Max is inclusive. On success the navigator stands before the record found; on failure it has not
// moved. The sums are 64-bit so that they cannot overflow against a limit such as INT32_MAX.
bool TVelaNavigator::ForwardToDyn(int32_t Max) {
    TParagraphsList& list = List();
    int32_t p = ParNumber();
    int32_t idx = DynNb();
    const int32_t n = list.Count();
    for (;;) {
        ParInfo* par = list.Par(p);
        if (idx < GetDynCount(*par)) {
            const DynInfoRec& r = par->ParExtra->DynCodes[idx];
            if (int64_t(par->StartOffset) + r.DynOffset > Max) return false;
            BindDyn(p, idx);
            return true;
        }
        if (int64_t(par->StartOffset) + GetParLength(*par) >= Max || p >= n - 1) return false;
        ++p;
        idx = 0;
    }
}

// Starts at the last record passed and goes back through earlier paragraphs. Min is inclusive, and
// a paragraph starting at or before it ends the search, as everything earlier lies below the
// limit.
bool TVelaNavigator::BackToDyn(int32_t Min) {
    TParagraphsList& list = List();
    int32_t p = ParNumber();
    int32_t idx = DynNb() - 1;
    for (;;) {
        ParInfo* par = list.Par(p);
        if (idx >= 0) {
            const DynInfoRec& r = par->ParExtra->DynCodes[idx];
            if (int64_t(par->StartOffset) + r.DynOffset < Min) return false;
            BindDyn(p, idx);
            return true;
        }
        if (p == 0 || par->StartOffset <= Min) return false;
        --p;
        idx = GetDynCount(*list.Par(p)) - 1;
    }
}

bool TVelaNavigator::NextDyn() {
    int32_t nb = DynNb();
    if (nb < GetDynCount(*fPar)) {
        SetDynNb(nb + 1);
        return true;
    }
    if (!ForwardToDyn(INT32_MAX)) return false;
    // ForwardToDyn stops before the record; this step puts it into effect, as SetDynNb does in the
    // branch above.
    ++fDynNb;
    return true;
}

bool TVelaNavigator::PreviousDyn() {
    int32_t nb = DynNb();
    if (nb > 0) {
        SetDynNb(nb - 1);
        return true;
    }
    if (!BackToDyn(0)) return false;
    // Takes back one record across a paragraph boundary. With records at 4 and 9 in the earlier
    // paragraph, BackToDyn stops at 9 with index 1, this makes it 2, and SetDynNb(1) ends at
    // offset 4 with the first record in effect.
    RightOfDyn();
    SetDynNb(fDynNb - 1);
    return true;
}

// ---- word motion ---------------------------------------------------------------------------------

void TVelaNavigator::ToPreviousWord(const TvmCharSet& Dels) {
    if (fPos <= 0) return;
    // At least one step is taken, so from a word's start the motion goes on to the word before.
    // The second loop overshoots onto a delimiter and steps back by one.
    do SetPos(fPos - 1);
    while (fPos > 0 && InDels(Dels));
    while (fPos > 0) {
        SetPos(fPos - 1);
        if (InDels(Dels)) {
            SetPos(fPos + 1);
            break;
        }
    }
}

void TVelaNavigator::ToNextWord(const TvmCharSet& Dels) {
    const int32_t T = List().fTextLen;
    // Text() also gives 13 at the end of the last paragraph, where no break follows; the limit T
    // keeps the position inside the text.
    if (Text() == 13) {
        SetPos(vmMinOf(fPos + 2, T));
        return;
    }
    while (fPos < T && !InDels(Dels)) SetPos(fPos + 1);
    while (fPos < T && InDels(Dels)) SetPos(fPos + 1);
}

void TVelaNavigator::ToEndOfWord(const TvmCharSet& Dels) {
    while (ParOffset() < GetParLength(*fPar) && !InDels(Dels)) SetPos(fPos + 1);
}

// Unlike ToPreviousWord, it stays put at a word's start. Only the first loop is held to the
// paragraph; the second crosses a break unless Dels contains its characters.
void TVelaNavigator::ToStartOfWord(const TvmCharSet& Dels) {
    while (ParOffset() > 0 && InDels(Dels)) SetPos(fPos - 1);
    while (fPos > 0) {
        SetPos(fPos - 1);
        if (InDels(Dels)) {
            SetPos(fPos + 1);
            break;
        }
    }
}

// ---- text ----------------------------------------------------------------------------------------

void TVelaNavigator::GetTextBuf(char16_t* buffer, int32_t Len) {
    TParagraphsList& list = List();
    int32_t p = ParNumber();
    int32_t off = fOffset;
    while (Len > 0) {
        const ParInfo* par = list.getParPointers(p);
        const int32_t len = GetParLength(*par);
        if (off < len) {
            int32_t take = vmMinOf(Len, len - off);
            std::copy(par->ParText + off, par->ParText + off + take, buffer);
            buffer += take;
            Len -= take;
            off += take;
            continue;
        }
        // Past the last paragraph there is no break to copy.
        if (p + 1 >= list.Count()) throw tk::ERangeError();
        if (off == len) {
            *buffer++ = 13;
            --Len;
            ++off;
            continue;
        }
        *buffer++ = 10;
        --Len;
        ++p;
        off = 0;
    }
    *buffer = 0;
}

// Position, paragraph and offset are kept; line and record index are counted again when next asked
// for.
void InvalidateNavs(std::vector<TVelaNavigator*>& navs, int32_t pos, int32_t parnb) {
    for (TVelaNavigator* nav : navs)
        if (nav->fPar && nav->fPos >= pos && nav->fParNb <= parnb) nav->fParLine = nav->fDynNb = -1;
}

} // namespace vela
