/*
 * Gives the highlighting tests their common steps: load a text into a memo, parse it, edit it, and
 * turn the attributes into values that can be compared. MemoWith and LoadText leave the text
 * unparsed, so ParseAll has to run before the contexts or attributes mean anything. EditAndReparse
 * expects a parsed memo and repeats only the work around the edit, which lets a test compare it
 * with a fresh parse.
 */
#include "HlFixture.h"

#include "VelaMemo/highlighting/KeyEngineWork.h"
#include "VelaMemo/toolkit/rtl/Streams.h"

namespace vela::test {

void LoadText(HlMemo& memo, const std::u16string& text) {
    TParagraphsList& list = *memo.IParList();
    list.CleanUp();
    tk::TMemoryStream s;
    // The stream counts bytes, two for each UTF-16 unit.
    if (!text.empty()) s.Write(text.data(), static_cast<int32_t>(text.size() * 2));
    s.SetPosition(0);
    TvmsLineBreak lb = vsbCRLF;
    list.LoadFromStream(s, false, u'?', false, lb);
    // What follows drops state that belongs to the previous text: the parse progress, the
    // navigators' places and the remembered final attribute. Left alone, it would be applied to
    // paragraphs that no longer exist.
    list.fLastStartStopParsed = -1;
    for (TVelaNavigator* nav : memo.INavigators()) {
        nav->Invalidate();
        nav->fPos = 0;
    }
    if (TVelaMemoKeys* keys = memo.HostKeys()) {
        keys->DropUpText();
        keys->fOldFinalDyn = DefaultDynInfo;
    }
}

std::unique_ptr<HlMemo> MemoWith(const std::string& utf8) {
    auto memo = std::make_unique<HlMemo>();
    memo->SetWordWrap(false);
    LoadText(*memo, U(utf8));
    return memo;
}

void ParseAll(HlMemo& memo) {
    memo.DynParseKeys(0, memo.IParList()->Count() - 1, false);
}

// Gives one letter per character. A range with context 0 shows as '.' just like plain text, so
// only Attributes can tell the two apart.
std::string Contexts(HlMemo& memo, int32_t p) {
    ParInfo& par = *memo.IParList()->Par(p);
    std::string out;
    int32_t j = 0;
    for (int32_t x = 0; x < GetParLength(par); ++x) {
        const DynInfoRec& d = keyengine::GoverningAt(par, x, j);
        out += d.Active() && d.Context != 0 ? static_cast<char>(d.Context) : '.';
    }
    return out;
}

std::string AllContexts(HlMemo& memo) {
    std::string out;
    for (int32_t p = 0; p < memo.IParList()->Count(); ++p) out += (p ? "|" : "") + Contexts(memo, p);
    return out;
}

// Compares what governs each character rather than the stored entries, so two memos whose entries
// are split differently still match. Style bits above the low six are left out, and inactive
// characters take the default CharAttr.
std::vector<std::vector<CharAttr>> Attributes(HlMemo& memo) {
    std::vector<std::vector<CharAttr>> out;
    for (int32_t p = 0; p < memo.IParList()->Count(); ++p) {
        ParInfo& par = *memo.IParList()->Par(p);
        std::vector<CharAttr> line;
        int32_t j = 0;
        for (int32_t x = 0; x < GetParLength(par); ++x) {
            const DynInfoRec& d = keyengine::GoverningAt(par, x, j);
            line.push_back(d.Active() ? CharAttr{static_cast<uint8_t>(d.DynStyle & 0x3F), d.Context,
                                                 d.Backgnd, d.Foregnd}
                                      : CharAttr{});
        }
        out.push_back(std::move(line));
    }
    return out;
}

void AddKeyword(HlMemo& memo, const std::u16string& word, char ctx, TWordOptions options) {
    memo.Keywords()->AddKeyWord(word, options, 1, ctx, 0, clKeyNone, 0x0000FF);
}

// Replaces [from, to) with t and re-parses from the edit on, at most to the end of its first
// paragraph when it spans several. Callers run ParseAll afterwards for the rest.
void EditAndReparse(HlMemo& memo, int32_t from, int32_t to, const std::u16string& t) {
    TParagraphsList& pars = *memo.IParList();
    TVelaNavigator n1(&memo), n2(&memo);
    n1.SetPos(from);
    n2.SetPos(to);
    // Must be read before the text changes: this is the attribute that the text behind the edit
    // was parsed under.
    n2.RightOfDyn();
    memo.fOldFinalDyn = *n2.GetpDynInfo();
    int32_t lengthChange = 0, linesChange = 0;
    bool removed = false;
    pars.InsertBuf(t.c_str(), n1, n2, false, false, lengthChange, linesChange, removed);
    memo.DropUpText();

    auto keyed = [](const DynInfoRec& d) { return d.Active() && (d.DynStyle & vmdsContentDependent); };
    // An edit inside the opening key of the attribute in effect re-parses from that key's start, and so
    // on outward while the key lies right at the start of an enclosing one.
    if (keyed(*n1.GetpDynInfo())) {
        DynInfoRec cur = *n1.GetpDynInfo();
        for (;;) {
            // With no entry to the left, the range was carried in from an earlier paragraph and
            // has no opening key here.
            const int32_t nb = n1.DynNb();
            if (nb == 0) break;
            const DynInfoRec& e = GetDynArray(*n1.Par())[nb - 1];
            // With a two-character key opening at offset 4, an edit at 5 or 6 steps back to 4,
            // while one at 7 gives a distance of 3 and stops. An edit right behind the key counts
            // because it can change how the key is read.
            if (n1.ParOffset() - e.DynOffset > cur.StartKlen) break;
            n1.SetParOffset(e.DynOffset);
            cur = *n1.GetpDynInfo();
            if (DynToLevel(cur) < 0) break;
        }
    }
    // An edit inside the closing key of the attribute that followed re-parses up to that key's end.
    if (keyed(memo.fOldFinalDyn)) {
        n2.RightOfDyn();
        const int32_t nb = n2.DynNb();
        const TDynInfoArray& dyn = GetDynArray(*n2.Par());
        // dyn[nb] is the next entry, where the range ends. If that is offset 10 and the closing
        // key has two characters, an edit ending at 9 is inside the key and moves on to 10; one
        // ending at 8 is before it and stays.
        if (nb < GetDynCount(*n2.Par()) && dyn[nb].DynOffset - n2.ParOffset() < memo.fOldFinalDyn.StopKLen) {
            n2.SetParOffset(dyn[nb].DynOffset);
            n2.RightOfDyn();
            memo.fOldFinalDyn = *n2.GetpDynInfo();
        }
    }

    auto narrow = [&] {
        if (n2.ParNumber() > n1.ParNumber()) {
            n2.SetParNumber(n1.ParNumber());
            n2.SetParOffset(GetParLength(*n2.Par()));
        }
    };
    // A paragraph whose pass has not been done is left alone, as the next full parse covers it.
    // Start-stop ranges come before keywords, and each pass has its own flag.
    if (n1.Par()->ParState.Contains(vmpSSDone)) {
        narrow();
        if (TVelaHighlighter* hl = memo.Highlighter())
            hl->FixRange(n1, n2, memo.Keywords()->Count(), memo.StartStopKeys()->Count());
        ApplyStartStopKeyListP(n1, n2, memo.fOldFinalDyn);
    }
    if (n1.Par()->ParState.Contains(vmpKeywDone)) {
        narrow();
        ApplyKeywordsListP(n1, n2);
        n1.Par()->ParState.Include(vmpKeywDone);
    }
}

} // namespace vela::test
