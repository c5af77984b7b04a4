#include "highlighters/RegExHilit.h"

#include "control/VelaMemo.h"
#include "highlighters/ExtKeywordIndex.h"
#include "highlighters/HilitProperties.h"
#include "highlighting/KeyEngineWork.h"
#include "highlighting/MemoKeys.h"

#include <algorithm>

#if VELA_HAVE_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#endif

namespace vela {

using namespace keyengine;

namespace {

// Enough for any sensible expression on a paragraph; a runaway backtracking search stops here.
constexpr uint32_t kMatchLimit = 2'000'000;
constexpr uint32_t kDepthLimit = 100'000;

UnicodeString Quoted(const UnicodeString& s) {
    return u"\"" + s + u"\"";
}

UnicodeString Number(int64_t v) {
    const std::string s = std::to_string(v);
    return UnicodeString(s.begin(), s.end());
}

// The r modifier: the ranges of the Russian alphabet, which leave out the letter yo, take it in.
UnicodeString WithRussianRanges(const UnicodeString& e) {
    UnicodeString out;
    for (size_t i = 0; i < e.size(); ++i) {
        out.push_back(e[i]);
        if (i + 2 < e.size() && e[i + 1] == u'-') {
            if (e[i] == u'\u0430' && e[i + 2] == u'\u044F') {
                out += u"-\u044F\u0451";
                i += 2;
            } else if (e[i] == u'\u0410' && e[i + 2] == u'\u042F') {
                out += u"-\u042F\u0401";
                i += 2;
            }
        }
    }
    return out;
}

} // namespace

#if VELA_HAVE_PCRE2

struct TRegExpr::Impl {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    UnicodeString compiled;
    uint32_t options = 0;
    ~Impl() {
        if (data) pcre2_match_data_free(data);
        if (code) pcre2_code_free(code);
        if (context) pcre2_match_context_free(context);
    }
};

TRegExpr::TRegExpr() : fImpl(std::make_unique<Impl>()) {}
TRegExpr::~TRegExpr() = default;

void TRegExpr::Compile() {
    Impl& m = *fImpl;
    // UTF-16 with surrogate pairs; text holding a lone surrogate still matches around it.
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
    if (ModifierI) options |= PCRE2_CASELESS;
    if (ModifierX) options |= PCRE2_EXTENDED;
    if (!ModifierG) options |= PCRE2_UNGREEDY;
    const UnicodeString source = ModifierR ? WithRussianRanges(Expression) : Expression;
    if (m.code && source == m.compiled && options == m.options) return;
    if (m.data) pcre2_match_data_free(m.data);
    if (m.code) pcre2_code_free(m.code);
    m.data = nullptr;
    m.code = nullptr;
    int error = 0;
    PCRE2_SIZE offset = 0;
    m.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options, &error, &offset,
                           nullptr);
    if (!m.code) {
        PCRE2_UCHAR buffer[256];
        const int n = pcre2_get_error_message(error, buffer, 256);
        const UnicodeString message(reinterpret_cast<const char16_t*>(buffer), n > 0 ? size_t(n) : 0);
        throw tk::Exception(u"Invalid regular expression " + Quoted(Expression) + u" at offset " +
                            Number(static_cast<int64_t>(offset)) + u": " + message);
    }
    pcre2_jit_compile(m.code, PCRE2_JIT_COMPLETE); // where the JIT is missing, the interpreter runs
    m.data = pcre2_match_data_create_from_pattern(m.code, nullptr);
    if (!m.context) {
        m.context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(m.context, kMatchLimit);
        pcre2_set_depth_limit(m.context, kDepthLimit);
    }
    m.compiled = source;
    m.options = options;
}

bool TRegExpr::Exec(const char16_t* text, int32_t len, int32_t from) {
    Compile();
    Impl& m = *fImpl;
    MatchPos = -1;
    MatchLen = 0;
    if (from > len) return false;
    const int rc = pcre2_match(m.code, reinterpret_cast<PCRE2_SPTR>(text ? text : u""), static_cast<size_t>(len),
                               static_cast<size_t>(from), 0, m.data, m.context);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) {
        PCRE2_UCHAR buffer[256];
        const int n = pcre2_get_error_message(rc, buffer, 256);
        const UnicodeString message(reinterpret_cast<const char16_t*>(buffer), n > 0 ? size_t(n) : 0);
        throw tk::Exception(u"Regular expression " + Quoted(Expression) + u" stopped: " + message);
    }
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m.data);
    MatchPos = static_cast<int32_t>(ov[0]);
    MatchLen = static_cast<int32_t>(ov[1] - ov[0]);
    return true;
}

#else

struct TRegExpr::Impl {};
TRegExpr::TRegExpr() = default;
TRegExpr::~TRegExpr() = default;
void TRegExpr::Compile() {
    throw tk::Exception(u"Regular expression " + Quoted(Expression) +
                        u" cannot be used: this build has no expression engine");
}
bool TRegExpr::Exec(const char16_t*, int32_t, int32_t) {
    Compile();
    return false;
}

#endif

TRegExHighlighter::TRegExHighlighter(tk::TComponent* AOwner) : TExtHighlighter(AOwner) {}
TRegExHighlighter::~TRegExHighlighter() = default;

void TRegExHighlighter::InvalidateKeys() {
    fKeysAcquired = false;
    if (fRegExStartStop) fStartStopKeys->SetDelChecked(false);
    DesignChanged();
}

#define VM_REGEX_SETTER(Name, Field)                                                                         \
    void TRegExHighlighter::Set##Name(bool v) {                                                              \
        if (v == Field) return;                                                                              \
        Field = v;                                                                                           \
        InvalidateKeys();                                                                                    \
    }
VM_REGEX_SETTER(ExtendedSyntax, fExtendedSyntax)
VM_REGEX_SETTER(GreedyStyle, fGreedyStyle)
VM_REGEX_SETTER(RussianAlphaChars, fRussianAlphaChars)
#undef VM_REGEX_SETTER

void TRegExHighlighter::SetRegExStartStop(bool v) {
    if (v == fRegExStartStop) return;
    fRegExStartStop = v;
    if (v) fStartStopKeys->SetDelChecked(false);
    DesignChanged();
}

// Every expression is compiled here, so an invalid one is reported before any paragraph changes.
void TRegExHighlighter::AcquireKeys() {
    const int32_t count = fKeywords->Count();
    fKeysAcquired = false;
    fKeysRE.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        if (!fKeysRE[i]) fKeysRE[i] = std::make_unique<TRegExpr>();
        TRegExpr& re = *fKeysRE[i];
        re.ModifierI = !HasWordOpt(fKeywords->KeyEntry(i)->BasicPart.Options, woMatchCase);
        re.ModifierX = fExtendedSyntax;
        re.ModifierR = fRussianAlphaChars;
        re.ModifierG = fGreedyStyle;
        re.Expression = fKeywords->getKeywords(i);
        re.Compile();
    }
    fAcquiredGeneration = fKeywords->Generation();
    fKeysAcquired = true;
}

bool TRegExHighlighter::FixRange(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t, int32_t) {
    const int32_t sp = Start.ParNumber();
    Start.SetParNumber(sp);
    GoToOffset(Start, 0);
    const int32_t ep = Stop.ParNumber();
    Stop.SetParNumber(ep);
    GoToOffset(Stop, GetParLength(*Stop.Par()));
    return true;
}

void TRegExHighlighter::ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) {
    TVelaMemo& memo = *Start.fVMemo;
    if (fActive && fKeywords->Count() > 0) {
        if (!fKeysAcquired || fAcquiredGeneration != fKeywords->Generation()) AcquireKeys();
        TVelaMemoKeys* keys = KeysOf(memo);
        TStartStopKeyList* own = keys ? keys->StartStopKeys() : nullptr;
        const int32_t SSBase = own ? own->Count() : 0;
        const int32_t last = Stop.ParNumber();
        for (int32_t p = Start.ParNumber(); p <= last; ++p) ApplyParagraph(memo, p, KeywordBase, SSBase);
        ForgetDynNb(Start);
        ForgetDynNb(Stop);
    }
    if (fSubHighlighter) fSubHighlighter->ApplyKeywordsList(Start, Stop, KeywordBase + fKeywords->Count());
}

// Every match of every keyword is found first, so an expression that fails leaves the paragraph as it was.
void TRegExHighlighter::ApplyParagraph(TVelaMemo& memo, int32_t parNb, int32_t KeywordBase, int32_t SSBase) {
    ParInfo* par = memo.IParList()->Par(parNb);
    const int32_t len = GetParLength(*par);
    if (len == 0) return;
    const char16_t* text = ParChars(*par);
    struct Match {
        int32_t k, p, n;
    };
    std::vector<Match> matches;
    for (int32_t k = 0; k < static_cast<int32_t>(fKeysRE.size()); ++k) {
        TRegExpr& re = *fKeysRE[k];
        for (int32_t from = 0; from <= len && re.Exec(text, len, from);) {
            if (re.MatchLen > 0) matches.push_back({k, re.MatchPos, re.MatchLen});
            from = re.MatchPos + std::max(1, re.MatchLen);
        }
    }
    bool any = false;
    for (const Match& m : matches) any = Accept(memo, parNb, m.k, m.p, m.n, KeywordBase, SSBase) || any;
    if (any) InvalidateNavs(memo.INavigators(), par->StartOffset, parNb);
}

bool TRegExHighlighter::Accept(TVelaMemo& memo, int32_t parNb, int32_t k, int32_t p, int32_t n,
                               int32_t KeywordBase, int32_t SSBase) {
    TParagraphsList& pars = *memo.IParList();
    ParInfo* par = pars.Par(parNb);
    const int32_t len = GetParLength(*par);
    const char16_t* text = ParChars(*par);
    const TKeyInfoLen& key = *fKeywords->KeyList()[k];
    if (HasWordOpt(key.BasicPart.Options, woWholeWordsOnly)) {
        if (p > 0 && !IsDelimiter(fDelimiters, text[p - 1])) return false;
        if (p + n < len && !IsDelimiter(fDelimiters, text[p + n])) return false;
    }
    const int32_t nb = EntriesUpTo(*par, p);
    const TDynInfoArray& dyn = GetDynArray(*par);
    const DynInfoRec cur = nb > 0 ? dyn[nb - 1] : *GetStartDynAttrib(*par);
    const int32_t lvl = DynToLevel(cur);
    // The same match applied by an earlier pass stays as it is.
    if (nb > 0 && dyn[nb - 1].DynOffset == p && IsKeyed(cur) && lvl >= 0 &&
        cur.KeyIndex[lvl] == KeywordBase + k && cur.StartKlen == n)
        return false;
    if (lvl >= vmMaxKeyLevel) return false;
    const int32_t ctx = cur.Active() ? +cur.Context : 0;
    if (!(key.Priority == vmPriorityEverywhere || (key.Scope == 0 && PriorityOf(cur, SSBase) < key.Priority) ||
          key.Scope == ctx))
        return false;
    // A match over another entry (an earlier match or a range boundary) is not taken.
    if (nb < GetDynCount(*par) && dyn[nb].DynOffset < p + n) return false;
    if (!PositionAllowed(key.BasicPart.Options, text, p)) return false;
    if (OnKeyword) {
        TVelaNavigator& n1 = *fNav1;
        TVelaNavigator& n2 = *fNav2;
        n1.fVMemo = n2.fVMemo = &memo;
        n1.SetParNumber(parNb);
        n1.SetPos(par->StartOffset + p);
        n1.RightOfDyn();
        n2.Assign(n1);
        n2.SetPos(n1.Pos() + n);
        bool accept = true;
        OnKeyword(this, &n1, &n2, k, accept);
        if (!accept) return false;
    }
    if (lvl >= 0) ClearStopKLen(pars, parNb, nb);
    DynInfoRec e = KeyedEntry(cur, lvl + 1, KeywordBase + k, key.BasicPart);
    e.StartKlen = e.StopKLen = static_cast<uint16_t>(std::min(n, 65535));
    StyleInParagraph(pars, *par, nb, p, n, e);
    return true;
}

const tk::TPropertyTable* TRegExHighlighter::PublishedProperties() const {
    using H = TRegExHighlighter;
    using hilitprops::Prop;
    static const tk::TPropertyTable table{
        TExtHighlighter::PublishedProperties(),
        {
            Prop<H, bool>(
                u"ExtendedSyntax", [](const H& h) { return h.ExtendedSyntax(); },
                [](H& h, bool v) { h.SetExtendedSyntax(v); }, false),
            Prop<H, bool>(
                u"GreedyStyle", [](const H& h) { return h.GreedyStyle(); },
                [](H& h, bool v) { h.SetGreedyStyle(v); }, true),
            Prop<H, bool>(
                u"RussianAlphaChars", [](const H& h) { return h.RussianAlphaChars(); },
                [](H& h, bool v) { h.SetRussianAlphaChars(v); }, false),
            Prop<H, bool>(
                u"RegExStartStop", [](const H& h) { return h.RegExStartStop(); },
                [](H& h, bool v) { h.SetRegExStartStop(v); }, false),
        }};
    return &table;
}

} // namespace vela
