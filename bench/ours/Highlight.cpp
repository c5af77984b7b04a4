#include "Ours.h"
#include "OursStore.h"

#include "VelaMemo/highlighters/CPPHilit.h"
#include "VelaMemo/highlighting/KeyEngine.h"
#include "VelaMemo/highlighting/KeywordList.h"
#include "VelaMemo/highlighting/StartStopKeyList.h"

#include <cctype>
#include <stdexcept>

namespace bench::ours {

namespace {

using namespace vela;

// Contexts of what the rules mark.
enum : int32_t { kKeyword = 1, kBlockComment, kLineComment, kString, kChar };

int64_t AttributeCount(TParagraphsList& list) {
    int64_t n = 0;
    for (int32_t p = 0; p < list.Count(); ++p) n += GetDynCount(*list.Par(p));
    return n;
}

// The source loaded into a new control with the rules.
std::unique_ptr<KeyedMemo> MemoWithRules(const std::string& src) {
    auto memo = std::make_unique<KeyedMemo>();
    memo->SetWordWrap(false);
    memo->IParList()->CleanUp();
    LoadInto(*memo->IParList(), *StreamOf(src));
    AddRules(*memo);
    return memo;
}

char ClassOf(const DynInfoRec& d) {
    if (!d.Active()) return '.';
    switch (d.Context) {
    case kKeyword:
        return 'k';
    case kBlockComment:
    case kLineComment:
        return 'c';
    case kString:
    case kChar:
        return 's';
    default:
        return '?';
    }
}

} // namespace

void AddFoldSections(TCPPHighlighter& cpp) {
    TExtStartStopList& keys = *cpp.StartStopKeys();
    keys.Items(TCPPHighlighter::ssBlockComment)->ssOptions |= SSOpt(ssoCollapsible);
    // Braces in context 0 keep keywords applying inside them; the other keys get the higher
    // priority, so that strings and comments still open inside braces and braces stay
    // plain text inside strings and comments.
    for (int32_t i = 0; i < keys.Count(); ++i) keys.setPriority(i, 1);
    keys.AddExStartStopKey(u"{", u"}", 0, 0, 0, 0, 0, 0, -1, -1, SSOpt(ssoCollapsible));
}

void AddRules(TVelaMemo& memo) {
    // words are C identifiers: every other character below 128 delimits them
    TvmCharSet dels;
    for (int c = 0; c < 128; ++c)
        if (!std::isalnum(c) && c != '_') dels.set(static_cast<size_t>(c));
    memo.SetDelimiters(dels);
    memo.DelimitersChanged();
    TKeywordList& words = *memo.Keywords();
    words.BeginUpdate();
    const TWordOptions whole = WordOpt(woMatchCase) | WordOpt(woWholeWordsOnly);
    for (const std::string& k : Keywords())
        words.AddKeyWord(tk::U(k), whole, 1 << vfsBold, kKeyword, 0, clKeyNone, 0x800000);
    words.EndUpdate();
    TStartStopKeyList& keys = *memo.StartStopKeys();
    keys.AddStartStopKey(u"/*", u"*/", 0, 1 << vfsItalic, kBlockComment, 0, clKeyNone, 0x008000, false);
    keys.AddStartStopKey(u"//", u"", 0, 1 << vfsItalic, kLineComment, 0, clKeyNone, 0x008000, true);
    keys.AddStartStopKey(u"\"", u"\"", 0, 0, kString, 0, clKeyNone, 0x000080, true);
    keys.AddStartStopKey(u"'", u"'", 0, 0, kChar, 0, clKeyNone, 0x000080, true);
}

void LoadHighlighted(TVelaMemo& memo, const std::string& text) {
    memo.LoadFromStream(*StreamOf(text), true);
    AddRules(memo);
    memo.DynParseKeys(0, memo.ParagraphCount() - 1, false);
    memo.FormatNow(0, memo.ParagraphCount() - 1, true, false);
}

std::string MarkedClasses(const std::string& src) {
    auto memo = MemoWithRules(src);
    TParagraphsList& list = *memo->IParList();
    memo->DynParseKeys(0, list.Count() - 1, false);
    std::string out;
    for (int32_t p = 0; p < list.Count(); ++p) {
        ParInfo& par = *list.Par(p);
        const TDynInfoArray& dyn = GetDynArray(par);
        int32_t j = 0;
        for (int32_t x = 0, n = GetParLength(par); x < n; ++x) {
            while (j < GetDynCount(par) && dyn[j].DynOffset <= x) ++j;
            out += ClassOf(j > 0 ? dyn[j - 1] : *GetStartDynAttrib(par));
        }
        out += '\n';
    }
    return out;
}

namespace {

// Paragraphs where a collapsible section opens: an entry whose collapse level is above the one in
// effect before it.
int64_t SectionCount(TParagraphsList& list) {
    int64_t n = 0;
    for (int32_t p = 0; p < list.Count(); ++p) {
        ParInfo& par = *list.Par(p);
        const TDynInfoArray& dyn = GetDynArray(par);
        int32_t level = DynToCollapseLevel(*GetStartDynAttrib(par));
        for (int32_t j = 0; j < GetDynCount(par); ++j) {
            const int32_t next = DynToCollapseLevel(dyn[j]);
            if (next > level) {
                ++n;
                break;
            }
            level = next;
        }
    }
    return n;
}

// The context in effect at each character, one character a context ('0' + context), for comparing the
// marks with and without sections.
std::string Contexts(TParagraphsList& list) {
    std::string out;
    for (int32_t p = 0; p < list.Count(); ++p) {
        ParInfo& par = *list.Par(p);
        const TDynInfoArray& dyn = GetDynArray(par);
        int32_t j = 0;
        for (int32_t x = 0, n = GetParLength(par); x < n; ++x) {
            while (j < GetDynCount(par) && dyn[j].DynOffset <= x) ++j;
            const DynInfoRec& d = j > 0 ? dyn[j - 1] : *GetStartDynAttrib(par);
            out += static_cast<char>('0' + (IsKeyed(d) || d.Active() ? d.Context : 0));
        }
        out += '\n';
    }
    return out;
}

// The start/stop pass and the keyword pass over every paragraph of the loaded text by the ready-made
// C++ highlighter; with folds its block comments and braces open collapsible sections, the fold
// levels the peers' lexer computes.
// marks, when given, receives the context at each character after the first run.
Result CppHighlight(const Context& ctx, const std::string& src, bool folds, std::string* marks) {
    std::unique_ptr<TCPPHighlighter> cpp;
    std::unique_ptr<KeyedMemo> memo;
    int64_t attributes = 0, sections = 0;
    Result r = Measure(
        ctx.policy, static_cast<double>(src.size()),
        [&] {
            memo = std::make_unique<KeyedMemo>();
            memo->SetWordWrap(false);
            memo->IParList()->CleanUp();
            LoadInto(*memo->IParList(), *StreamOf(src));
            cpp = std::make_unique<TCPPHighlighter>(nullptr);
            if (folds) AddFoldSections(*cpp);
            memo->SetHighlighter(cpp.get());
        },
        [&] { memo->DynParseKeys(0, memo->IParList()->Count() - 1, false); },
        [&] {
            if (memo) {
                attributes = AttributeCount(*memo->IParList());
                sections = SectionCount(*memo->IParList());
                if (marks && marks->empty()) *marks = Contexts(*memo->IParList());
            }
            memo.reset();
            cpp.reset();
        });
    if (r.status == Status::Ok) {
        if (folds && sections == 0) return Failed("failed: no collapsible section");
        r.note = std::string("TCPPHighlighter") + (folds ? " + collapsible braces and block comments" : "") +
                 ", " + std::to_string(attributes) + " attribute changes, " + std::to_string(sections) +
                 " paragraphs opening a section";
    }
    return r;
}

// The control's own lists holding the same rules as the QSyntaxHighlighter peer (no sections).
Result OwnListsHighlight(const Context& ctx, const std::string& src) {
    std::unique_ptr<KeyedMemo> memo;
    int64_t attributes = 0;
    Result r = Measure(
        ctx.policy, static_cast<double>(src.size()), [&] { memo = MemoWithRules(src); },
        [&] { memo->DynParseKeys(0, memo->IParList()->Count() - 1, false); },
        [&] {
            if (memo) attributes = AttributeCount(*memo->IParList());
            memo.reset();
        });
    if (r.status == Status::Ok)
        r.note = "control's own lists, " + std::to_string(attributes) + " attribute changes";
    return r;
}

} // namespace

Rows HighlightSource(const Context& ctx) {
    Rows rows;
    for (bool text : {false, true}) {
        const std::string& src = text ? ctx.inputs.text : ctx.inputs.source;
        // the sections must not change what the highlighter marks, or the rows would compare other work
        std::string withFolds, without;
        Result folds = CppHighlight(ctx, src, true, &withFolds);
        Result plain = CppHighlight(ctx, src, false, &without);
        if (folds.status == Status::Ok && withFolds != without)
            folds = Failed("failed: the sections changed what is marked");
        else if (folds.status == Status::Ok)
            folds.note += "; marks as without sections";
        rows.push_back({"ours", std::move(folds), HighlightGroup(text, true)});
        rows.push_back({"ours", std::move(plain), HighlightGroup(text, false)});
        rows.push_back({"ours (own lists)", OwnListsHighlight(ctx, src), HighlightGroup(text, false)});
    }
    return rows;
}

} // namespace bench::ours
