#include "Ours.h"
#include "OursStore.h"

#include "highlighters/CPPHilit.h"
#include "highlighting/KeywordList.h"
#include "highlighting/StartStopKeyList.h"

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

// Paragraphs where a collapsible section opens.
int64_t SectionCount(TParagraphsList& list) {
    int64_t n = 0;
    for (int32_t p = 0; p < list.Count(); ++p) {
        ParInfo& par = *list.Par(p);
        const TDynInfoArray& dyn = GetDynArray(par);
        for (int32_t j = 0; j < GetDynCount(par); ++j)
            if (dyn[j].Active() && dyn[j].CollpsState.Contains(vmdCollapsible)) {
                ++n;
                break;
            }
    }
    return n;
}

// The start/stop pass and the keyword pass over every paragraph of the loaded text by the ready-made
// C++ highlighter; with folds its block comments and braces open collapsible sections, the fold
// levels the peers' lexer computes.
Result CppHighlight(const Context& ctx, const std::string& src, bool folds) {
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
            if (folds) {
                TExtStartStopList& keys = *cpp->StartStopKeys();
                keys.Items(TCPPHighlighter::ssBlockComment)->ssOptions |= SSOpt(ssoCollapsible);
                keys.AddExStartStopKey(u"{", u"}", 0, 0, 5, 0, 0, 0, -1, -1, SSOpt(ssoCollapsible));
            }
            memo->SetHighlighter(cpp.get());
        },
        [&] { memo->DynParseKeys(0, memo->IParList()->Count() - 1, false); },
        [&] {
            if (memo) {
                attributes = AttributeCount(*memo->IParList());
                sections = SectionCount(*memo->IParList());
            }
            memo.reset();
            cpp.reset();
        });
    if (r.status == Status::Ok) {
        if (folds && sections == 0) return Failed("failed: no collapsible section");
        r.note = std::string("TCPPHighlighter") + (folds ? " + collapsible braces and block comments" : "") + ", " +
                 std::to_string(attributes) + " attribute changes, " + std::to_string(sections) +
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
    if (r.status == Status::Ok) r.note = "control's own lists, " + std::to_string(attributes) + " attribute changes";
    return r;
}

} // namespace

Rows HighlightSource(const Context& ctx) {
    Rows rows;
    for (bool text : {false, true}) {
        const std::string& src = text ? ctx.inputs.text : ctx.inputs.source;
        rows.push_back({"ours", CppHighlight(ctx, src, true), HighlightGroup(text, true)});
        rows.push_back({"ours", CppHighlight(ctx, src, false), HighlightGroup(text, false)});
        rows.push_back({"ours (own lists)", OwnListsHighlight(ctx, src), HighlightGroup(text, false)});
    }
    return rows;
}

} // namespace bench::ours
