// The edit primitive: every change of text ends in InsertBuf.
#include "VelaMemo/text_store/StorePosition.h"
#include "VelaMemo/text_store/VMSupport.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vela {

namespace {

bool IsBlank(char16_t c) {
    return c == 32 || c == 9;
}

// Edited texts carry 1/64 slack so that typing rarely reallocates.
int32_t SlackCapacity(int64_t len) {
    int64_t cap = len + len / 64 + 1;
    if (cap > INT32_MAX) throw tk::Exception(tk::U("Text too long"));
    return static_cast<int32_t>(cap);
}

struct Piece {
    int32_t start;
    int32_t len;
};

void FoldCodes(TVelaFontStyles& s, const char16_t* p, int32_t n) {
    for (int32_t k = 0; k < n; ++k)
        if (IsStyleCode(p[k])) XORStyleCode(s, p[k]);
}

LineInfo& LineAt(ParExtraInfo& x, int32_t k) {
    return k == 0 ? x.FirstLine : x.Lines[k - 1];
}

// A new paragraph has one line covering it.
void SetSingleLine(ParInfo& par, int32_t len) {
    SetParLength(par, len);
    if (!par.HasExtra()) return;
    LineInfo& l = par.ParExtra->FirstLine;
    l.Start = 0;
    l.Stop = l.JustifyStart = l.TotalColumns = len;
    l.LineWidth = l.TotalWidth = l.Spaces = 0;
    l.StartDynNb = 0;
    par.ParExtra->Lines.clear();
}

} // namespace

// What one edit replaces and inserts, worked out before anything changes.
struct TParagraphsList::TEditPlan {
    const char16_t* t = nullptr;
    std::vector<Piece> pieces;              // the new text between its breaks
    int32_t i = 0;                          // the index of the last piece: the number of breaks inserted
    int32_t N0 = 0;                         // paragraphs before the edit
    int32_t P = 0, Q = 0;                   // the first and last paragraph touched
    int32_t o1 = 0, l1 = 0, o2 = 0, l2 = 0; // offsets and lines of the range ends
    int32_t R = 0;                          // positions replaced
    int32_t d1 = 0, d2 = 0;                 // the records before the range in P, and the first after it in Q
    DynInfoRec recAtNav1;                   // the record in effect at the range start
    TVelaFontStyles S = 0;                  // the styles the new and the replaced text toggle together
    char16_t B[5] = {};                     // balancing codes put after the new text
    int32_t nb = 0;
    int64_t newChars = 0; // positions the new text takes
    // Results.
    int32_t LengthChange = 0, LinesChange = 0;
    int32_t V = 0;      // change of the visible line count
    int32_t D = 0;      // change of the paragraph count
    int32_t joined = 0; // blocks up to this level were joined to those of paragraph P
    bool RemovedDyn = false;
};

namespace {

// The pieces of t between its breaks (CR, LF, CR LF, LF CR); n is t's length.
std::vector<Piece> SplitAtBreaks(const char16_t* t, int32_t n) {
    std::vector<Piece> pieces;
    int32_t s = 0;
    for (int32_t x = 0; x < n;) {
        char16_t c = t[x];
        if (c == 13 || c == 10) {
            pieces.push_back({s, x - s});
            x += (x + 1 < n && t[x + 1] == (c == 13 ? 10 : 13)) ? 2 : 1;
            s = x;
        } else {
            ++x;
        }
    }
    pieces.push_back({s, n - s});
    return pieces;
}

} // namespace

void TParagraphsList::InsertBuf(const char16_t* t, TvmStorePos& Nav1, TvmStorePos& Nav2, bool TrimSpaces,
                                bool CheckFormat, int32_t& LengthChange, int32_t& LinesChange,
                                bool& RemovedDyn) {
    TEditPlan e;
    e.t = t ? t : u"";
    e.N0 = fCount;
    e.P = Nav1.ParNumber();
    e.Q = Nav2.ParNumber();

    fModified = true;
    ExtendMods(e.P, Nav1.ParLine(), e.Q);
    Nav1.ExpandAllLevels();
    Nav2.ExpandAllLevels();

    const int32_t n = static_cast<int32_t>(std::char_traits<char16_t>::length(e.t));
    if (fStaticFormat) FoldCodes(e.S, e.t, n);
    e.pieces = SplitAtBreaks(e.t, n);
    e.i = static_cast<int32_t>(e.pieces.size()) - 1;
    if (TrimSpaces) TrimEditBlanks(e, Nav1, Nav2);
    PlanEdit(e, Nav1, Nav2, CheckFormat);

    if (e.P == e.Q && e.i == 0)
        EditInPlace(e, Nav1, Nav2);
    else
        ReplaceParagraphs(e, Nav1, Nav2);
    LengthChange = e.LengthChange;
    LinesChange = e.LinesChange;
    RemovedDyn = e.RemovedDyn;
    // The block ends of the new paragraphs, of the one after them, and of the records that moved
    // chunk with them: the tail of the last chunk touched, which is less than one chunk.
    ForgetBlockEnds(e.P, e.P + e.i + 1 + fElementsPerBuffer);
    FinishEdit(e);
}

// Trailing blanks of the new lines go; the last piece keeps its blanks when text follows it.
void TParagraphsList::TrimEditBlanks(TEditPlan& e, TvmStorePos& Nav1, TvmStorePos& Nav2) {
    const char16_t* t = e.t;
    const int32_t i = e.i;
    std::vector<Piece>& pieces = e.pieces;
    if (i > 0 && std::all_of(t + pieces[0].start, t + pieces[0].start + pieces[0].len, IsBlank)) {
        // Blanks before a break that follows only blanks join the replaced range.
        ParInfo* par = Nav1.Par();
        while (Nav1.ParOffset() > 0 && IsBlank(par->ParText[Nav1.ParOffset() - 1]))
            Nav1.SetPos(Nav1.Pos() - 1);
    }
    for (int32_t k = 0; k <= i; ++k) {
        if (k == i && Nav2.ParOffset() < GetParLength(*Nav2.Par())) break;
        Piece& pc = pieces[k];
        while (pc.len > 0 && IsBlank(t[pc.start + pc.len - 1])) --pc.len;
    }
}

// The range's ends, its records and style codes, the balancing codes and the size of the result.
void TParagraphsList::PlanEdit(TEditPlan& e, TvmStorePos& Nav1, TvmStorePos& Nav2, bool CheckFormat) {
    const int32_t P = e.P, Q = e.Q, i = e.i;
    const std::vector<Piece>& pieces = e.pieces;
    TVelaFontStyles& S = e.S;
    bool& RemovedDyn = e.RemovedDyn;
    ParInfo& pP = *Par(P);
    ParInfo& pQ = *Par(Q);
    e.R = Nav2.Pos() - Nav1.Pos();
    e.o1 = Nav1.ParOffset();
    e.l1 = Nav1.ParLine();
    e.o2 = Nav2.ParOffset();
    e.l2 = Nav2.ParLine();
    e.recAtNav1 = *Nav1.GetpDynInfo();
    e.d1 = Nav1.DynNb();
    const int32_t o1 = e.o1, o2 = e.o2, d1 = e.d1;
    // Records standing exactly at the end of the range lie outside it: they move with the tail.
    int32_t& d2 = e.d2;
    {
        const TDynInfoArray& dq = GetDynArray(pQ);
        while (d2 < static_cast<int32_t>(dq.size()) && dq[d2].DynOffset < o2) ++d2;
        if (P == Q) d2 = vmMaxOf(d2, d1);
    }

    // The replaced range: its style codes and whether attribute records lay inside it.
    RemovedDyn = false;
    for (int32_t p = P; p <= Q; ++p) {
        ParInfo& par = *Par(p);
        int32_t from = p == P ? o1 : 0, to = p == Q ? o2 : GetParLength(par);
        if (fStaticFormat) FoldCodes(S, par.ParText + from, to - from);
        if (p > P && p < Q && GetDynCount(par) > 0) RemovedDyn = true;
    }
    if (Q > P && (d1 < GetDynCount(pP) || d2 > 0)) RemovedDyn = true;
    if (P == Q && d1 < d2) RemovedDyn = true;

    // Balancing codes keep the style after the edit as it was before.
    char16_t* B = e.B;
    int32_t& nb = e.nb;
    if (CheckFormat && S != 0) {
        if (S & (1 << vfsUnderline)) B[nb++] = vmcUnderline;
        if (S & (1 << vfsItalic)) B[nb++] = vmcItalic;
        if (S & (1 << vfsBold)) B[nb++] = vmcBold;
        if (S & (1 << vfsHighlight)) B[nb++] = vmcHighlight;
        if (S & (1 << vfsAltFont)) B[nb++] = vmcAltFont;
    }

    int64_t& newChars = e.newChars;
    newChars = 2 * int64_t(i) + nb;
    for (const Piece& pc : pieces) newChars += pc.len;
    if (int64_t(fTextLen) - e.R + newChars > INT32_MAX) throw tk::Exception(tk::U("Text too long"));
}

// One paragraph, edited in place.
void TParagraphsList::EditInPlace(TEditPlan& e, TvmStorePos& Nav1, TvmStorePos& Nav2) {
    const int32_t P = e.P, o1 = e.o1, o2 = e.o2, l1 = e.l1, l2 = e.l2, d1 = e.d1, d2 = e.d2, nb = e.nb;
    const std::vector<Piece>& pieces = e.pieces;
    const char16_t* t = e.t;
    const char16_t* B = e.B;
    int32_t& LengthChange = e.LengthChange;
    int32_t& LinesChange = e.LinesChange;
    int32_t& V = e.V;
    const bool RemovedDyn = e.RemovedDyn;
    ParInfo& pP = *Par(P);
    ParInfo& par = pP;
    const int32_t E = GetParLength(par);
    const int32_t ins = pieces[0].len + nb;
    const int32_t L = E - (o2 - o1) + ins;
    LengthChange = ins - (o2 - o1);
    LinesChange = 0;
    MakeOwnTextBuffer(*this, P, &par);
    if (par.HasExtra()) {
        TDynInfoArray& dyn = par.ParExtra->DynCodes;
        for (size_t r = d2; r < dyn.size(); ++r) dyn[r].DynOffset += LengthChange;
        if (d1 < d2) dyn.erase(dyn.begin() + d1, dyn.begin() + d2);
    }
    char16_t* buf = par.ParText;
    const int32_t C = vmStrBufSize(buf);
    const size_t tailChars = static_cast<size_t>(E - o2 + 1);
    if (L < C && C < L + L / 8) {
        std::memmove(buf + o1 + ins, buf + o2, tailChars * sizeof(char16_t));
    } else if (L < C) {
        std::memmove(buf + o1 + ins, buf + o2, tailChars * sizeof(char16_t));
        char16_t* nbuf = nullptr;
        if (L > 0) {
            nbuf = vmAllocTextBuf(SlackCapacity(L));
            std::memcpy(nbuf, buf, static_cast<size_t>(L + 1) * sizeof(char16_t));
        }
        vmFreeTextBuf(buf);
        buf = par.ParText = nbuf;
    } else if (L > 0) {
        char16_t* nbuf = vmAllocTextBuf(SlackCapacity(L));
        if (buf)
            std::memcpy(nbuf, buf, static_cast<size_t>(E + 1) * sizeof(char16_t));
        else
            nbuf[0] = 0;
        std::memmove(nbuf + o1 + ins, nbuf + o2, tailChars * sizeof(char16_t));
        vmFreeTextBuf(buf);
        buf = par.ParText = nbuf;
    }
    if (ins > 0) {
        std::memcpy(buf + o1, t + pieces[0].start, static_cast<size_t>(pieces[0].len) * sizeof(char16_t));
        std::memcpy(buf + o1 + pieces[0].len, B, static_cast<size_t>(nb) * sizeof(char16_t));
    }
    SetParLength(par, L);
    if (par.HasExtra()) {
        ParExtraInfo& x = *par.ParExtra;
        const int32_t count = static_cast<int32_t>(x.Lines.size()) + 1;
        if (RemovedDyn) {
            // Line records index attribute records: keep the lines up to the edit only.
            LinesChange = l1 + 1 - count;
            if (!par.ParState.Contains(vmpHidden)) V = LinesChange;
            x.Lines.resize(l1);
            LineAt(x, l1).Stop = L;
            fNoCompleteFormat = false;
        } else {
            const int32_t at = o1 + ins;
            if (l2 > l1) {
                LineAt(x, l1).Stop = at;
                for (int32_t k = l1 + 1; k < l2; ++k) LineAt(x, k).Start = LineAt(x, k).Stop = at;
                // Line l2 keeps its records when layout stops early, so its justification start
                // moves with its text (never before the line's new start).
                LineInfo& last = LineAt(x, l2);
                const int32_t justify = last.JustifyStart + LengthChange;
                last.Start = at;
                last.Stop += LengthChange;
                last.JustifyStart = justify > at ? justify : at;
            } else {
                LineAt(x, l1).Stop += LengthChange;
            }
            for (int32_t k = l2 + 1; k < count; ++k) {
                LineInfo& li = LineAt(x, k);
                li.Start += LengthChange;
                li.Stop += LengthChange;
                li.JustifyStart += LengthChange;
            }
            fNoCompleteFormat = true;
        }
    }
    Nav2.CopyPosition(Nav1);
    Nav2.fParLine = -1;
    Nav2.SetPos(Nav1.Pos() + ins);
}

// The new paragraphs P .. P+i replace P .. Q.
void TParagraphsList::ReplaceParagraphs(TEditPlan& e, TvmStorePos& Nav1, TvmStorePos& Nav2) {
    const int32_t P = e.P, Q = e.Q, i = e.i, N0 = e.N0, o1 = e.o1, o2 = e.o2, d1 = e.d1, d2 = e.d2, nb = e.nb,
                  R = e.R;
    const std::vector<Piece>& pieces = e.pieces;
    const char16_t* t = e.t;
    const char16_t* B = e.B;
    const DynInfoRec& recAtNav1 = e.recAtNav1;
    const int64_t newChars = e.newChars;
    int32_t& LengthChange = e.LengthChange;
    int32_t& LinesChange = e.LinesChange;
    int32_t& V = e.V;
    int32_t& D = e.D;
    int32_t& joined = e.joined;
    ParInfo& pP = *Par(P);
    ParInfo& pQ = *Par(Q);
    D = i - (Q - P);
    LinesChange = i + 1;
    V = i + 1;
    const int32_t EQ = GetParLength(pQ);
    const bool hidden = pP.ParState.Contains(vmpHidden);

    // Lengths first, so that a text too long fails before anything changes.
    std::vector<int32_t> lens(i + 1);
    for (int32_t k = 0; k <= i; ++k) lens[k] = pieces[k].len;
    lens[0] += o1;
    lens[i] += nb + EQ - o2;
    for (int32_t k = 0; k <= i; ++k)
        if (lens[k] > 0) SlackCapacity(lens[k]);

    // K is the lowest block level the merged range reaches: blocks up to it go on past the new
    // paragraphs, deeper ones end inside them or start again after them.
    int32_t K = vmsGetParBlockEndLevel(pQ);
    for (int32_t p = P; p <= Q; ++p) K = vmMinOf(K, BlockLevel(Par(p)->BlockState));
    // A block up to level K that starts after P inside the range loses its first paragraph: the
    // rest of it joins the block of P of that level and must be folded as that one is.
    for (int32_t p = P + 1; p <= Q; ++p)
        if (vmsGetParBlockStartLevel(*Par(p)) < vmMinOf(BlockLevel(Par(p)->BlockState), K)) joined = K;
    if (!hidden) {
        // Splitting or merging a visible paragraph drops the folds of the blocks that start at
        // it: those blocks are unfolded, outer ones first, so that their paragraphs are shown.
        int32_t startLevel = vmsGetParBlockStartLevel(pP), level = BlockLevel(pP.BlockState);
        for (int32_t lv = startLevel + 1; lv <= level; ++lv)
            if (vmsGetParCollapsed(pP, lv)) CollapseExpandBlock(P, lv, false);
        for (int32_t lv = startLevel + 1; lv <= level; ++lv) vmsSetParCollapsed(pP, lv, false);
    }
    TBlockStates blocks = pP.BlockState;
    blocks.Exclude(vmbEndBlock);
    const int32_t level = BlockLevel(blocks);
    const uint32_t blocksCollapsed = pP.HasExtra() ? pP.ParExtra->BlocksCollapsed : 0;

    // New paragraph k at its offset and line. The head (k = 0) and the last one (k = i) take text and
    // records from P and Q, so they are made before the old paragraphs go; the ones between are made
    // as they are stored, so that a paste of many paragraphs needs no second array of records.
    const int32_t startOffset = pP.StartOffset, startLine = pP.StartLine;
    // When the edit replaces the whole text, the paragraphs between the head and the last one share
    // one buffer, as loaded text does: the store then needs hardly more than the text itself.
    char16_t* shared = nullptr;
    int64_t sharedUsed = 0;
    auto make = [&](int32_t k, int32_t offset, int32_t line) {
        ParInfo par{};
        const bool inShared = shared && k > 0 && k < i;
        if (!inShared) par.ParState.Include(vmpOwnTextBuffer);
        if (hidden) par.ParState.Include(vmpHidden);
        int32_t L = lens[k];
        char16_t* buf = inShared ? shared + sharedUsed : L > 0 ? vmAllocTextBuf(SlackCapacity(L)) : nullptr;
        if (inShared) sharedUsed += L + 1;
        int32_t w = 0;
        auto put = [&](const char16_t* s, int32_t len) {
            if (len <= 0) return;
            std::memcpy(buf + w, s, static_cast<size_t>(len) * sizeof(char16_t));
            w += len;
        };
        if (k == 0) put(pP.ParText, o1);
        put(t + pieces[k].start, pieces[k].len);
        if (k == i) {
            put(B, nb);
            put(pQ.ParText + o2, EQ - o2);
        }
        if (buf) buf[w] = 0;
        par.ParText = buf;
        par.StartOffset = offset;
        par.StartLine = line;
        par.BlockState = blocks;
        if (level > 1) {
            SetParExtras(par);
            par.ParExtra->BlocksCollapsed = blocksCollapsed;
        }
        if (k == 0) {
            if (pP.HasExtra()) {
                // The head continues paragraph P: its block start, object and colours stay.
                const ParExtraInfo& x = *pP.ParExtra;
                if (x.pObject) {
                    SetParExtras(par);
                    par.ParExtra->pObject = x.pObject;
                }
                vmsSetParForegnd(par, x.Foregnd);
                vmsSetParBackgnd(par, x.Backgnd);
                if (par.HasExtra()) par.ParExtra->StartBlockCount = x.StartBlockCount;
            }
            if (pP.ParState.Contains(vmpNoWrap)) par.ParState.Include(vmpNoWrap);
            // A head that also takes the tail of Q is parsed only where both paragraphs were.
            for (TParState done : {vmpSSDone, vmpKeywDone})
                if (pP.ParState.Contains(done) && (i > 0 || pQ.ParState.Contains(done)))
                    par.ParState.Include(done);
            SetStartDynAttrib(par, GetStartDynAttrib(pP), false);
            if (fStaticFormat) SetStartAttrib(par, GetStartAttrib(pP));
            if (d1 > 0) {
                const TDynInfoArray& dp = pP.ParExtra->DynCodes;
                SetParDyns(par, TDynInfoArray(dp.begin(), dp.begin() + d1));
            }
        } else {
            vmsSetParBlockStartLevel(par, level);
        }
        if (k == i && d2 < GetDynCount(pQ)) {
            const TDynInfoArray& dq = pQ.ParExtra->DynCodes;
            SetParExtras(par);
            TDynInfoArray& dst = par.ParExtra->DynCodes;
            const int32_t shift = L - EQ; // old offset - o2 + own text + balancing codes
            for (size_t r = d2; r < dq.size(); ++r) {
                dst.push_back(dq[r]);
                dst.back().DynOffset += shift;
            }
        }
        SetSingleLine(par, L);
        return par;
    };
    if (hidden) V = 0;
    int32_t lastOffset = startOffset;
    for (int32_t k = 0; k < i; ++k) lastOffset += lens[k] + 2;
    ParInfo head = make(0, startOffset, startLine);
    ParInfo lastPar = i > 0 ? make(i, lastOffset, startLine + (hidden ? 0 : i)) : ParInfo{};

    // Start attributes of the paragraphs after the head: the one in effect at the edit start, and with
    // static format the styles the codes before them leave.
    const DynInfoRec* common = nullptr;
    TVelaFontStyles running = 0;
    if (i > 0) {
        common =
            d1 > 0 ? (recAtNav1.Active() ? NewSharedDynAttrib(recAtNav1) : nullptr) : GetStartDynAttrib(head);
        if (fStaticFormat) {
            running = GetStartAttrib(head);
            FoldCodes(running, head.ParText, lens[0]);
        }
    }

    // Release the old paragraphs.
    for (int32_t p = P; p <= Q; ++p) {
        ParInfo& par = *Par(p);
        int32_t lc = GetLineCount(par);
        LinesChange -= lc;
        if (!par.ParState.Contains(vmpHidden)) V -= lc;
    }
    const int32_t endQ = vmsGetParBlockEndLevel(pQ);
    for (int32_t p = P; p <= Q; ++p) ReleasePar(*Par(p));
    if (P == 0 && Q == N0 - 1) {
        // No paragraph points into the old shared buffers any more.
        for (TBufferRecord& b : fBufferList) std::free(b.Buf);
        fBufferList.clear();
        int64_t chars = 0;
        for (int32_t k = 1; k < i; ++k) chars += lens[k] + 1;
        if (chars > 0) {
            shared = static_cast<char16_t*>(std::malloc(static_cast<size_t>(chars) * sizeof(char16_t)));
            if (shared) fBufferList.push_back(TBufferRecord{shared, 0, 0});
        }
    }
    if (K < endQ && Q + 1 < N0) {
        ParInfo& next = *Par(Q + 1);
        vmsSetParBlockStartLevel(next, K);
        ++fModStopPar;
        if (next.ParState.Contains(vmpHidden) && !vmsParCollapsedUpTo(next, K)) {
            int32_t lc = GetLineCount(next);
            next.ParState.Exclude(vmpHidden);
            ++fModStopPar;
            V += lc;
            next.StartLine -= lc;
        }
    }
    if (i == 0) vmsSetParBlockEndLevel(head, K);

    // The new records take the place of P .. Q, made in order.
    int32_t offset = startOffset + lens[0] + 2;
    ReplaceRecords(P, Q - P + 1, i + 1, [&](int32_t k, ParInfo* dst) {
        if (k == 0) {
            *dst = head;
            return;
        }
        ParInfo par = k == i ? lastPar : make(k, offset, startLine + (hidden ? 0 : k));
        offset += lens[k] + 2;
        SetStartDynAttrib(par, common, false);
        if (fStaticFormat) {
            SetStartAttrib(par, running);
            FoldCodes(running, par.ParText, lens[k]);
        }
        if (k == i) vmsSetParBlockEndLevel(par, K);
        *dst = par;
    });
    if (fCount + fCount / 16 + 8 < fCapacity) SetCapacity(fCount + fCount / 32 + 4);

    if (P < fUpdateStartPar) fUpdateStartPar = Q < fUpdateStartPar ? fUpdateStartPar + D : P;
    if (P < fUpdateStopPar && Q < fUpdateStopPar)
        fUpdateStopPar += D;
    else
        fUpdateStopPar = P + i;

    int64_t newTotal = 2 * int64_t(i);
    for (int32_t L : lens) newTotal += L;
    // The old range P..Q spanned o1 + R + (EQ - o2) positions.
    LengthChange = static_cast<int32_t>(newTotal - (int64_t(o1) + R + (EQ - o2)));

    Nav1.fPar = Par(P);
    Nav1.fParNb = P;
    Nav1.fParLine = -1;
    if (Nav1.fNavLines) Nav1.fNavLines->LLPar = Nav1.fPar;
    if (i > 0) {
        Nav2.fPar = Par(P + i);
        Nav2.fParNb = P + i;
        Nav2.fOffset = pieces[i].len + nb;
        Nav2.fDynNb = 0;
        Nav2.fParLine = 0;
        if (Nav2.fNavLines) Nav2.fNavLines->LLPar = Nav2.fPar;
        Nav2.fPos = static_cast<int32_t>(Nav1.Pos() + newChars);
    } else {
        Nav2.CopyPosition(Nav1);
        Nav2.fParLine = -1;
        Nav2.SetPos(Nav1.Pos() + pieces[0].len + nb);
    }
}

// Offsets and line numbers after the edit, the store's counts, and the folds of joined blocks.
void TParagraphsList::FinishEdit(const TEditPlan& e) {
    const int32_t P = e.P, i = e.i, LengthChange = e.LengthChange, V = e.V, D = e.D,
                  LinesChange = e.LinesChange, joined = e.joined;
    if (LengthChange != 0 || V != 0) UpdateOffsetsLines(P + i + 1, LengthChange, V);
    fModLinesOffset += V;
    fModStopPar += D;
    fTextLen += LengthChange;
    fTrueLineCount += LinesChange;
    fVisibleLineCount += V;

    // Each joined block takes the fold of its first paragraph throughout, outer blocks first.
    for (int32_t lv = 1; lv <= joined; ++lv) {
        int32_t s = P;
        while (s > 0 && vmsGetParBlockStartLevel(*Par(s)) >= lv) --s;
        CollapseExpandBlock(s, lv, vmsGetParCollapsed(*Par(s), lv));
    }
}

} // namespace vela
