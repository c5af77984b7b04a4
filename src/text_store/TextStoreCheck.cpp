// Consistency checks of the paragraph store.
#include "VelaMemo/text_store/VMSupport.h"

#include <unordered_map>

namespace vela {

namespace {

[[noreturn]] void Fail(const char* what, const UnicodeString& suffix) {
    throw tk::Exception(tk::U(what) + suffix);
}

[[noreturn]] void FailAt(const char* what, int32_t par) {
    throw tk::Exception(tk::U(what) + tk::U(" in paragraph ") + tk::IntToStr(par));
}

} // namespace

// Walks the paragraphs once, rebuilding offsets, line numbers and block levels as running sums,
// and throws at the first stored value that disagrees. Pending folds are applied first because
// they decide which paragraphs count as visible.
void CheckStoreIntegrity(TParagraphsList& list, const UnicodeString& suffix) {
    list.ApplyPendingFolds();
    int32_t visible = 0, all = 0;
    int64_t offset = 0;
    int32_t prevEnd = 0;
    TLinesList lines;
    // Reads records as stored, so that checking leaves pending shifts pending.
    for (int32_t p = 0; p < list.Count(); ++p) {
        const ParInfo& par = *list.PeekPar(p);
        lines.LLPar = const_cast<ParInfo*>(&par);
        if (list.ParStartLine(p) != visible) Fail("Error 1", suffix);
        if (list.ParStartOffset(p) != offset) Fail("Error 2 in ", suffix);
        // Block levels must chain: a paragraph starts at the level where the one before it ended,
        // and the first starts at 0.
        if (vmsGetParBlockStartLevel(par) != prevEnd) Fail("Error 7 in ", suffix);
        const int32_t count = lines.Count();
        int32_t at = 0;
        for (int32_t l = 0; l < count; ++l) {
            const LineInfo* li = lines.GetLinesPointer(l);
            // Lines must cover the paragraph without gap or overlap, each starting where the
            // previous one stopped.
            if (li->Start != at) Fail("Error 3 in ", suffix);
            at = li->Stop;
        }
        if (at != GetParLength(par)) Fail("Error 4 in ", suffix);
        // Hidden paragraphs do not advance the visible line number, so the next paragraph has the
        // same start line.
        if (!par.ParState.Contains(vmpHidden)) visible += count;
        all += count;
        // The 2 stands for the paragraph break. With lengths 3 and 4 the second paragraph starts
        // at 5 and the sum ends at 11, while fTextLen is 9 because no break follows the last
        // paragraph.
        offset += GetParLength(par) + 2;
        prevEnd = vmsGetParBlockEndLevel(par);
    }
    lines.LLPar = nullptr;
    if (offset != int64_t(list.fTextLen) + 2) Fail("Error 5 in ", suffix);
    if (visible != list.fVisibleLineCount) Fail("Error 6 in ", suffix);
    if (all != list.fTrueLineCount) Fail("Error 6.01 in ", suffix);
}

void CheckStoreInvariants(TParagraphsList& list) {
    list.ApplyPendingFolds();
    if (!list.ChunksConsistent()) throw tk::Exception(tk::U("Record chunks out of order"));
    if (!list.BlockEndsCurrent()) throw tk::Exception(tk::U("Block end summary out of date"));
    if (list.Count() < 1) throw tk::Exception(tk::U("The store holds no paragraph"));
    std::unordered_map<const DynInfoRec*, int32_t> refs;
    for (int32_t p = 0; p < list.Count(); ++p) {
        const ParInfo& par = *list.PeekPar(p);
        const int32_t len = GetParLength(par);
        if (len < 0) FailAt("Negative length", p);
        if (!par.HasExtra() && par.ParLength == 65535) FailAt("Inline length 65535", p);
        if (len > 0 && !par.ParText) FailAt("Text missing", p);
        // The terminator sits at index len, so an owned buffer needs len + 1 characters. Null text
        // passes only when the length is 0.
        if (par.ParText && par.ParText[len] != 0) FailAt("Text not terminated", p);
        if (par.ParState.Contains(vmpOwnTextBuffer) && par.ParText && vmStrBufSize(par.ParText) < len + 1)
            FailAt("Own buffer too small", p);
        if (BlockLevel(par.BlockState) >= 2 && !par.HasExtra()) FailAt("Block level without extension", p);
        if (!par.HasExtra()) continue;
        const ParExtraInfo& x = *par.ParExtra;
        int32_t last = 0;
        // Equal offsets are allowed, and so is one at the very end: for length 5, offsets 2, 2, 5
        // pass but 2, 1 fail.
        for (const DynInfoRec& r : x.DynCodes) {
            if (r.DynOffset < last || r.DynOffset > len) FailAt("Attribute records out of order", p);
            last = r.DynOffset;
        }
        const DynInfoRec* s = x.StartDynAttrib;
        if (!s) FailAt("No start attribute", p);
        // The default record is not counted; other start records are tallied per paragraph that
        // points to them.
        if (s != &DefaultDynInfo) {
            if (!s->Active()) FailAt("Inactive shared start attribute", p);
            ++refs[s];
        }
    }
    // In a shared start record DynOffset holds the number of paragraphs using it, not a text
    // position.
    for (const auto& [rec, count] : refs)
        if (rec->DynOffset != count) throw tk::Exception(tk::U("Shared start attribute count wrong"));
}

} // namespace vela
