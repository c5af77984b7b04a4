/*
 * Finds regular-expression matches in paragraphs with PCRE2 and turns them into attribute entries,
 * for single keywords and for ranges bounded by start and stop expressions. Changed settings just
 * mark the compiled expressions stale; the next search rebuilds them through AcquireKeys or
 * AcquireSS. For keywords, ApplyKeywordsList walks the paragraphs, ApplyParagraph collects matches
 * from the literal set and the engine, and Accept tests each one and inserts its entry. For
 * ranges, FindStart and FindStop take candidates from FirstMatch, edit the paragraph's entry array
 * and move the navigators. Keys beyond this highlighter's own go to fSubHighlighter, with the key
 * base raised by the own count.
 */
#include "VelaMemo/highlighters/RegExHilit.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/highlighters/ExtKeywordIndex.h"
#include "VelaMemo/highlighters/HilitProperties.h"
#include "VelaMemo/highlighting/KeyEngineWork.h"
#include "VelaMemo/highlighting/MemoKeys.h"

#include <algorithm>
#include <cstring>

#if VELA_HAVE_PCRE2
// Must stand before the include: it maps the generic pcre2 names to the 16-bit library, so
// char16_t text passes by a cast and lengths and offsets count UTF-16 units.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#endif

namespace vela {

using namespace keyengine;

namespace {

// Enough for any sensible expression on a paragraph; a runaway backtracking search stops here.
constexpr uint32_t kMatchLimit = 2'000'000;
// Bounds nested backtracking in the interpreter; JIT code ignores it and is held by the match
// limit alone.
constexpr uint32_t kDepthLimit = 100'000;

UnicodeString Quoted(const UnicodeString& s) {
    return u"\"" + s + u"\"";
}

// Digits and the minus sign are ASCII, so widening char by char gives valid UTF-16.
UnicodeString Number(int64_t v) {
    const std::string s = std::to_string(v);
    return UnicodeString(s.begin(), s.end());
}

// The r modifier: the ranges of the Russian alphabet, which leave out the letter yo, take it in.
UnicodeString WithRussianRanges(const UnicodeString& e) {
    // The first letter is already copied when a range is recognised, so only its tail is appended
    // and two characters are skipped: [а-я] becomes [а-яё]. A range with other ends, such as а-п,
    // is copied unchanged.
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

// The least start after offset `at` among the keys' first matches (INT32_MAX for none).
int32_t NextStart(const std::pair<int32_t, int32_t>* first, int32_t count, int32_t at) {
    // The strict comparison makes the caller's loop advance and passes over keys without a match,
    // which hold -1. With starts 4, -1, 9 and 4, the call for offset 4 returns 9.
    int32_t next = INT32_MAX;
    for (int32_t k = 0; k < count; ++k)
        if (first[k].first > at && first[k].first < next) next = first[k].first;
    return next;
}

} // namespace

#if VELA_HAVE_PCRE2

// Owns the PCRE2 objects of one expression; Compile replaces the code and match data, and the
// destructor frees whatever is left.
struct TRegExpr::Impl {
    pcre2_code* code = nullptr;
    // The same expression compiled anchored, made on the first anchored match: anchoring at match time
    // would leave the compiled machine code unused.
    pcre2_code* anchored = nullptr;
    // Whether each compilation has its machine code (else the interpreter runs it).
    bool jit = false, anchoredJit = false;
    // Sized for `code` but used for `anchored` too: both come from the same source and so have the
    // same groups.
    pcre2_match_data* data = nullptr;
    // Holds the two limits, which don't depend on the expression, so it is created once and
    // outlives recompilation.
    pcre2_match_context* context = nullptr;
    // The text given to PCRE2, after the r ranges; Run compiles the anchored variant from it and
    // from `options`.
    UnicodeString compiled;
    uint32_t options = 0;
    // The expression and modifiers the code was compiled from, as set (before the r ranges).
    UnicodeString expression;
    bool i = false, r = false, g = true, x = false;
    // Whether the code still stands for the expression and modifiers: checked before every match, so
    // the expression is compared as bytes, without a copy.
    bool Current(const TRegExpr& re) const {
        // Null code is never current, so the first match compiles, and so does the next one after
        // a failed compilation.
        if (!code || re.ModifierI != i || re.ModifierR != r || re.ModifierG != g || re.ModifierX != x)
            return false;
        const size_t n = expression.size();
        return re.Expression.size() == n && std::memcmp(re.Expression.data(), expression.data(), 2 * n) == 0;
    }
    ~Impl() {
        if (data) pcre2_match_data_free(data);
        if (code) pcre2_code_free(code);
        if (anchored) pcre2_code_free(anchored);
        if (context) pcre2_match_context_free(context);
    }
};

TRegExpr::TRegExpr() : fImpl(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
TRegExpr::~TRegExpr() = default;

// Makes the code match the current expression and modifiers, or throws. Run calls it when Current
// fails; AcquireKeys and AcquireSS call it early so that errors surface before a search.
void TRegExpr::Compile() {
    Impl& m = *fImpl;
    // UTF-16 with surrogate pairs; text holding a lone surrogate still matches around it.
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
    if (ModifierI) options |= PCRE2_CASELESS;
    if (ModifierX) options |= PCRE2_EXTENDED;
    // Without g the quantifiers swap their meaning: on "abab", a.*b matches 4 characters when
    // greedy and 2 when not, and .*? becomes the greedy form.
    if (!ModifierG) options |= PCRE2_UNGREEDY;
    const UnicodeString source = ModifierR ? WithRussianRanges(Expression) : Expression;
    // Compares what PCRE2 would be given, so a modifier change without effect on it, such as r for
    // an expression with no Russian range, costs no compilation.
    if (m.code && source == m.compiled && options == m.options) return;
    if (m.data) pcre2_match_data_free(m.data);
    if (m.code) pcre2_code_free(m.code);
    if (m.anchored) pcre2_code_free(m.anchored);
    // Nulled before compiling: if that throws, the destructor must not free these again, and the
    // early return above must not take the old source for a valid compilation.
    m.data = nullptr;
    m.code = nullptr;
    m.anchored = nullptr;
    int error = 0;
    PCRE2_SIZE offset = 0;
    m.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options, &error,
                           &offset, nullptr);
    if (!m.code) {
        PCRE2_UCHAR buffer[256];
        // A negative result means no text was produced; the message then stays empty.
        const int n = pcre2_get_error_message(error, buffer, 256);
        const UnicodeString message(reinterpret_cast<const char16_t*>(buffer), n > 0 ? size_t(n) : 0);
        throw tk::Exception(u"Invalid regular expression " + Quoted(Expression) + u" at offset " +
                            Number(static_cast<int64_t>(offset)) + u": " + message);
    }
    // Failure here is no error: where PCRE2 has no JIT support, `jit` stays false and Run uses the
    // interpreter.
    m.jit = pcre2_jit_compile(m.code, PCRE2_JIT_COMPLETE) == 0;
    m.data = pcre2_match_data_create_from_pattern(m.code, nullptr);
    if (!m.context) {
        m.context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(m.context, kMatchLimit);
        pcre2_set_depth_limit(m.context, kDepthLimit);
    }
    // Recorded after the compilation has succeeded, since Current and the early return compare
    // against these values.
    m.compiled = source;
    m.options = options;
    m.expression = Expression;
    m.i = ModifierI;
    m.r = ModifierR;
    m.g = ModifierG;
    m.x = ModifierX;
}

bool TRegExpr::Exec(const char16_t* text, int32_t len, int32_t from) {
    return Run(text, len, from, 0);
}

bool TRegExpr::ExecAt(const char16_t* text, int32_t len, int32_t at) {
    return Run(text, len, at, PCRE2_ANCHORED);
}

// Common body of Exec and ExecAt, which differ only in the anchoring option. Returns false for no
// match and throws for every other engine error.
bool TRegExpr::Run(const char16_t* text, int32_t len, int32_t from, uint32_t options) {
    Impl& m = *fImpl;
    if (!m.Current(*this)) Compile();
    // Reset first, so a search that fails or throws leaves no position from an earlier match.
    MatchPos = -1;
    MatchLen = 0;
    // `from` equal to `len` is let through, as an expression like $ can still match there;
    // anything beyond would come back from PCRE2 as a bad-offset error and be thrown.
    if (from > len) return false;
    pcre2_code* code = m.code;
    bool jit = m.jit;
    if (options & PCRE2_ANCHORED) {
        if (!m.anchored) {
            int error = 0;
            PCRE2_SIZE offset = 0;
            // If this compilation fails, the anchoring bit stays in `options` and pcre2_match
            // anchors the ordinary code instead.
            m.anchored = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(m.compiled.data()), m.compiled.size(),
                                       m.options | PCRE2_ANCHORED, &error, &offset, nullptr);
            m.anchoredJit = m.anchored && pcre2_jit_compile(m.anchored, PCRE2_JIT_COMPLETE) == 0;
        }
        if (m.anchored) {
            code = m.anchored;
            jit = m.anchoredJit;
            // The code is now anchored by itself; clearing the bit leaves `options` zero, which
            // the machine-code path below requires.
            options &= ~PCRE2_ANCHORED;
        }
    }
    // Machine code is entered directly, past the checks of arguments this function has made.
    const PCRE2_SPTR subject = reinterpret_cast<PCRE2_SPTR>(text ? text : u"");
    // pcre2_jit_match doesn't check its arguments, so a negative `from` is sent to pcre2_match,
    // where the cast makes it a huge offset that is reported as an error.
    const int rc = jit && options == 0 && from >= 0
                       ? pcre2_jit_match(code, subject, static_cast<size_t>(len), static_cast<size_t>(from),
                                         0, m.data, m.context)
                       : pcre2_match(code, subject, static_cast<size_t>(len), static_cast<size_t>(from),
                                     options, m.data, m.context);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    // Reaching the match limit ends up here as well, so a runaway expression raises an exception
    // and isn't mistaken for "no match".
    if (rc < 0) {
        PCRE2_UCHAR buffer[256];
        const int n = pcre2_get_error_message(rc, buffer, 256);
        const UnicodeString message(reinterpret_cast<const char16_t*>(buffer), n > 0 ? size_t(n) : 0);
        throw tk::Exception(u"Regular expression " + Quoted(Expression) + u" stopped: " + message);
    }
    // The first pair of offsets is the whole match, end exclusive: 3 and 7 give MatchPos 3 and
    // MatchLen 4.
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m.data);
    MatchPos = static_cast<int32_t>(ov[0]);
    MatchLen = static_cast<int32_t>(ov[1] - ov[0]);
    return true;
}

#else

struct TRegExpr::Impl {};
TRegExpr::TRegExpr() = default;
TRegExpr::~TRegExpr() = default;
// Without PCRE2 each use ends in this exception, so the returns after Compile in Exec and ExecAt
// are there for the compiler's sake.
void TRegExpr::Compile() {
    throw tk::Exception(u"Regular expression " + Quoted(Expression) +
                        u" cannot be used: this build has no expression engine");
}
bool TRegExpr::Exec(const char16_t*, int32_t, int32_t) {
    Compile();
    return false;
}
bool TRegExpr::ExecAt(const char16_t*, int32_t, int32_t) {
    Compile();
    return false;
}

#endif

TRegExHighlighter::TRegExHighlighter(tk::TComponent* AOwner) : TExtHighlighter(AOwner) {}
TRegExHighlighter::~TRegExHighlighter() = default;

// Compiles nothing, it only drops the marks that AcquireKeys and AcquireSS set. The start/stop
// mark is dropped only while those texts are expressions, as the modifiers don't affect them
// otherwise.
void TRegExHighlighter::InvalidateKeys() {
    fKeysAcquired = false;
    if (fRegExStartStop) fStartStopKeys->SetDelChecked(false);
    DesignChanged();
}

// Generates the setters of the options that change how expressions compile. An equal value returns
// early, so the acquired keys survive and DesignChanged isn't called.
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
    // Switching on drops the mark, so the next FindStart or FindStop compiles the pairs first;
    // switched off, the inherited searches run and the pairs lie idle.
    if (v == fRegExStartStop) return;
    fRegExStartStop = v;
    if (v) fStartStopKeys->SetDelChecked(false);
    DesignChanged();
}

// Every expression is compiled here, so an invalid one is reported before any paragraph changes.
void TRegExHighlighter::AcquireKeys() {
    const int32_t count = fKeywords->Count();
    // Cleared up front and set at the very end: if an expression throws, the next pass acquires
    // again and doesn't run on a half-built set.
    fKeysAcquired = false;
    fLiterals.Clear();
    fEngineKeys.clear();
    fKeysRE.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // Existing objects are kept, so a keyword whose source and options are unchanged gets
        // through Compile without compiling.
        if (!fKeysRE[i]) fKeysRE[i] = std::make_unique<TRegExpr>();
        TRegExpr& re = *fKeysRE[i];
        re.ModifierI = !HasWordOpt(fKeywords->KeyEntry(i)->BasicPart.Options, woMatchCase);
        re.ModifierX = fExtendedSyntax;
        re.ModifierR = fRussianAlphaChars;
        re.ModifierG = fGreedyStyle;
        re.Expression = fKeywords->getKeywords(i);
        re.Compile();
    }
    // Plain literals (as compiled, after the r ranges) are left to the literal set.
    UnicodeString literal;
    for (int32_t i = 0; i < count; ++i) {
        const TRegExpr& re = *fKeysRE[i];
        const UnicodeString source = re.ModifierR ? WithRussianRanges(re.Expression) : re.Expression;
        uint8_t edges = leNone;
        // A keyword goes to the engine when it is no plain literal or when the set declines it.
        // With `if`, `\d+` and `end`, and both words taken by the set, fEngineKeys holds just
        // index 1.
        if (!PlainLiteral(source, re.ModifierI, re.ModifierX, literal, &edges) ||
            !fLiterals.Add(i, literal, re.ModifierI, edges))
            fEngineKeys.push_back(i);
    }
    fLiterals.Build();
    // ApplyKeywordsList compares this with the list's current generation to notice edited
    // keywords.
    fAcquiredGeneration = fKeywords->Generation();
    fKeysAcquired = true;
}

// Builds a start and a stop expression per key, then notes which of them can be searched as plain
// text. Every compilation comes before the literals, so an invalid expression throws with the list
// still unmarked.
void TRegExHighlighter::AcquireSS() {
    const int32_t count = fStartStopKeys->Count();
    fSSRE.resize(static_cast<size_t>(count));
    for (int32_t j = 0; j < count; ++j) {
        const StartStopInfo& key = *fStartStopKeys->Items(j);
        auto& [start, stop] = fSSRE[j];
        for (std::unique_ptr<TRegExpr>* re : {&start, &stop}) {
            if (!*re) *re = std::make_unique<TRegExpr>();
            (*re)->ModifierI = !HasWordOpt(key.Attributes.Options, woMatchCase);
            (*re)->ModifierX = fExtendedSyntax;
            (*re)->ModifierR = fRussianAlphaChars;
            (*re)->ModifierG = fGreedyStyle;
        }
        start->Expression = key.StartKeyStr;
        stop->Expression = key.StopKeyStr;
        start->Compile();
        // An empty stop text is legal: such a key closes at a delimiter or at the paragraph's end,
        // and FindStop doesn't search for it.
        if (!stop->Expression.empty()) stop->Compile();
    }
    fSSLiterals.assign(static_cast<size_t>(count), {});
    for (int32_t j = 0; j < count; ++j) {
        auto& [start, stop] = fSSLiterals[j];
        for (auto [re, lit] :
             {std::pair{fSSRE[j].first.get(), &start}, std::pair{fSSRE[j].second.get(), &stop}}) {
            const UnicodeString source = re->ModifierR ? WithRussianRanges(re->Expression) : re->Expression;
            if (!PlainLiteral(source, re->ModifierI, re->ModifierX, lit->text)) {
                // An empty text tells FirstMatch to run the engine for this side of the key.
                lit->text.clear();
                continue;
            }
            lit->caseless = re->ModifierI;
            // Stored in lower case for the caseless search: "Begin" becomes "begin". Only A to Z
            // are shifted; other characters stay as they are.
            if (lit->caseless)
                for (char16_t& c : lit->text)
                    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        }
    }
    // Set last, so FindStart and FindStop repeat the whole build after an exception.
    fStartStopKeys->SetDelChecked(true);
}

// Tries each key's first match from Nav1 on, leftmost first, within Nav1's paragraph. On success
// the range's entry is in place and Nav2 stands behind the start text; otherwise the
// sub-highlighter usually gets its turn.
bool TRegExHighlighter::FindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) {
    if (!fRegExStartStop) return TExtHighlighter::FindStart(Nav1, Nav2, SSBase);
    Nav1.RightOfDyn();
    // A range opened here would need one level more than an entry can hold.
    if (DynToLevel(*Nav1.GetpDynInfo()) >= vmMaxKeyLevel) return false;
    TExtStartStopList& ss = *fStartStopKeys;
    const int32_t own = ss.Count();
    if (fActive && own > 0) {
        // The count is compared as well, because fSSRE is indexed by key number below.
        if (!ss.DelChecked() || static_cast<int32_t>(fSSRE.size()) != own) AcquireSS();
        TParagraphsList& pars = *Nav1.fVMemo->IParList();
        ParInfo* par = Nav1.Par();
        const int32_t parNb = Nav1.ParNumber();
        const int32_t len = GetParLength(*par);
        const char16_t* text = ParChars(*par);
        const int32_t o1 = Nav1.ParOffset();
        // A match lies within one paragraph, so when Nav2 is in a later one the search runs to the
        // end of this one.
        const int32_t o2 = Nav2.ParNumber() == parNb ? std::min(Nav2.ParOffset(), len) : len;
        // Each key's first match from Nav1 on; only where one begins can a range open.
        // (Kept on the stack for a short list: an OnStart handler may start another search.)
        std::pair<int32_t, int32_t> few[8];
        std::vector<std::pair<int32_t, int32_t>> many;
        if (own > 8) many.resize(static_cast<size_t>(own));
        std::pair<int32_t, int32_t>* const first = own > 8 ? many.data() : few;
        // -1 stands for "no match". If no key matches, `at` keeps INT32_MAX and the loop below
        // isn't entered.
        std::fill(first, first + own, std::pair<int32_t, int32_t>{-1, 0});
        int32_t at = INT32_MAX;
        for (int32_t k = 0; k < own; ++k)
            if (FirstMatch(k, false, text, len, o1, first[k].first, first[k].second))
                at = std::min(at, first[k].first);
        // The candidates in ascending order, each offering its keys in list order.
        int32_t j = 0;
        // With first matches at 12, 5 and 5, offset 5 is offered to the second and then the third
        // key, and offset 12 to the first.
        for (; at <= o2 && at < len; at = NextStart(first, own, at)) {
            const DynInfoRec d = GoverningAt(*par, at, j);
            const int32_t g = PriorityOf(d, SSBase);
            const int32_t h = d.Active() ? +d.Context : 0;
            for (int32_t k = 0; k < own; ++k) {
                if (first[k].first != at) continue;
                const StartStopInfo& key = *ss.Items(k);
                // A key may open everywhere, or with scope 0 when it outranks the governing
                // attribute or none is active, or else only in the context its scope names.
                if (!(key.Priority == vmPriorityEverywhere ||
                      (key.Scope == 0 && (g < key.Priority || !d.Active())) ||
                      (key.Scope != 0 && key.Scope == h)))
                    continue;
                if (!PositionAllowed(key.Attributes.Options, text, at)) continue;
                TVelaNavigator& w = Work(2, Nav1);
                if (!StartAccepted(w, parNb, at, k)) continue;
                const DynInfoRec cur = *w.GetpDynInfo();
                const int32_t lvl = DynToLevel(cur) + 1;
                // Inside a range of the same key whose start and stop are equal, this closes it instead.
                if (lvl > 0 && cur.KeyIndex[lvl - 1] == SSBase + k - 32768 &&
                    key.StartKeyStr == key.StopKeyStr)
                    break;
                if (lvl > vmMaxKeyLevel) return false;
                const int32_t n = first[k].second;
                const int32_t cl = DynToCollapseLevel(cur);
                // The enclosing stretch now ends where the new range begins, not at a stop text,
                // so its stop length is zeroed.
                if (lvl > 0) SetStopKLen(pars, w, 0);
                SetParExtras(*par);
                RemoveKeyStyles(*par, at + 1, at + n);
                TDynInfoArray& dyn = GetDynArray(*par);
                // Start/stop keys are stored as negative indices, which sets them apart from
                // keywords; FindStop reverses this sum.
                DynInfoRec e = KeyedEntry(cur, lvl, SSBase + k - 32768, key.Attributes);
                e.DynOffset = at;
                // The field has 16 bits, so a longer match is recorded as 65535.
                e.StartKlen = static_cast<uint16_t>(std::min(n, 65535));
                e.StopKLen = static_cast<uint16_t>(key.StopLen);
                const bool collapsible = HasSSOpt(key.ssOptions, ssoCollapsible);
                // Only a collapsible range nests one deeper: inside collapse level 1 it gets 2,
                // while any other range keeps 1.
                e.CollpsLevel = static_cast<int8_t>(collapsible ? cl + 1 : cl);
                e.CollpsState = dInfoCollpsStates();
                if (collapsible) e.CollpsState.Include(vmdCollapsible);
                // The array stays ordered by offset. An entry already at this offset is replaced,
                // unless it was set by hand; then the new one goes right after it.
                const int32_t idx = EntriesUpTo(*par, at);
                if (idx > 0 && dyn[idx - 1].DynOffset == at && !IsHandSet(dyn[idx - 1]))
                    dyn[idx - 1] = e;
                else
                    dyn.insert(dyn.begin() + idx, e);
                par->ParState.Exclude(vmpFormatted);
                // The insertion may have shifted entry numbers, so both navigators must look
                // theirs up again.
                ForgetDynNb(Nav1);
                ForgetDynNb(Nav2);
                Nav2.SetParNumber(parNb);
                GoToOffset(Nav2, at + n);
                return true;
            }
        }
    }
    // Own keys take the numbers from SSBase on, so the sub-highlighter's begin after them and no
    // index stands for two keys.
    return fSubHighlighter ? fSubHighlighter->FindStart(Nav1, Nav2, SSBase + own) : false;
}

// Closes the range governing Nav1 if its stop lies in Nav1's paragraph no later than Nav2. It then
// records the stop length and adds an entry behind the stop for what follows; false leaves the
// range open.
bool TRegExHighlighter::FindStop(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) {
    if (!fRegExStartStop) return TExtHighlighter::FindStop(Nav1, Nav2, SSBase);
    TParagraphsList& pars = *Nav1.fVMemo->IParList();
    DynInfoRec d;
    if (!KeyLevelAt(Nav1, d)) return false;
    const int32_t lvl = d.Level;
    const int32_t k = d.KeyIndex[lvl];
    // Undoes the encoding of FindStart: with SSBase 2, key 3 is stored as 5 - 32768 = -32763;
    // masking gives 5, and subtracting the base gives 3.
    const int32_t c = (k & 32767) - SSBase;
    TExtStartStopList& ss = *fStartStopKeys;
    const int32_t own = ss.Count();
    // A non-negative index is a keyword, not a range, and a negative `c` belongs to a list
    // numbered before this one.
    if (k >= 0 || c < 0) return false;
    if (c >= own || !fActive)
        return fSubHighlighter ? fSubHighlighter->FindStop(Nav1, Nav2, SSBase + own) : false;
    if (!ss.DelChecked() || static_cast<int32_t>(fSSRE.size()) != own) AcquireSS();
    const StartStopInfo& key = *ss.Items(c);
    ParInfo* par = Nav1.Par();
    const int32_t parNb = Nav1.ParNumber();
    const int32_t len = GetParLength(*par);
    const char16_t* text = ParChars(*par);
    const int32_t o2 = Nav2.ParNumber() == parNb ? std::min(Nav2.ParOffset(), len) : len;
    int32_t from = Nav1.ParOffset();
    // If the range opened in this paragraph, its start text is skipped: a start at 10 of length 2
    // searches from 12, or equal start and stop texts would close at once. With no entry before
    // Nav1 here, the range comes from an earlier paragraph and its offset means nothing in this
    // one.
    if (Nav1.DynNb() > 0) from = std::max(from, d.DynOffset + d.StartKlen);
    int32_t hit = -1, m = 0;
    // Runs again only when OnStop refuses a stop.
    for (;;) {
        hit = -1;
        if (HasSSOpt(key.ssOptions, ssoDelStop)) {
            // The paragraph's end counts as a delimiter. The delimiter itself stays outside the
            // range, hence length 0.
            for (int32_t x = from; x <= o2; ++x)
                if (x >= len || IsDelimiter(fDelimiters, text[x])) {
                    hit = x;
                    break;
                }
            m = 0;
        } else if (!key.StopKeyStr.empty()) {
            int32_t p = -1, n = 0;
            if (FirstMatch(c, true, text, len, from, p, n) && p <= o2) {
                hit = p;
                m = n;
            }
        }
        // ssoParStop closes the range at the paragraph's end, but only if the search was allowed
        // to reach that far.
        if (hit < 0 && !(HasSSOpt(key.ssOptions, ssoParStop) && o2 >= len)) return false;
        if (hit < 0) {
            hit = len;
            m = 0;
        }
        if (m > 0) {
            SetParExtras(*par);
            TDynInfoArray& dyn = GetDynArray(*par);
            // Entries after Nav1 up to the end of the stop text are dropped, so the stop text lies
            // wholly in the range and the place of the resuming entry is free. Those set by hand
            // stay.
            dyn.erase(std::remove_if(dyn.begin(), dyn.end(),
                                     [&](const DynInfoRec& x) {
                                         return x.DynOffset > Nav1.ParOffset() && x.DynOffset <= hit + m &&
                                                !IsHandSet(x);
                                     }),
                      dyn.end());
        }
        ForgetDynNb(Nav2);
        Nav2.SetParNumber(parNb);
        GoToOffset(Nav2, hit + m);
        if (OnStop) {
            bool accept = true;
            // Entries may just have been erased, so Nav1 is settled again before the handler sees
            // it.
            ForgetDynNb(Nav1);
            Nav1.RightOfDyn();
            OnStop(this, &Nav1, &Nav2, c, accept);
            if (!accept) {
                // At the paragraph's end there is nothing left to search, so the range stays open.
                if (hit >= len) return false;
                from = hit + 1; // the search resumes one character after the refused match
                continue;
            }
        }
        break;
    }
    ForgetDynNb(Nav1);
    Nav1.RightOfDyn();
    SetStopKLen(pars, Nav1, m);
    // A chained key continues the range; otherwise the attribute enclosing the range resumes.
    int32_t next = -1;
    // The first later key naming this one as Previous, with equal scope and priority, takes over
    // at the same level and collapse state.
    for (int32_t i = c + 1; i < own && next < 0; ++i) {
        const StartStopInfo& o = *ss.Items(i);
        if (o.Previous == c && o.Scope == key.Scope && o.Priority == key.Priority) next = i;
    }
    DynInfoRec e = DefaultDynInfo;
    if (next >= 0) {
        e = KeyedEntry(d, d.Level, SSBase + next - 32768, ss.Items(next)->Attributes);
        e.CollpsLevel = d.CollpsLevel;
        e.CollpsState = d.CollpsState;
        e.StopKLen = static_cast<uint16_t>(ss.Items(next)->StopLen);
    } else {
        bool found = false;
        // Walks back from Nav1's entry through the paragraph, then its start attribute, then
        // earlier paragraphs, to the nearest attribute below the closing level. With levels 0 and
        // 1 at offsets 3 and 10, closing level 1 resumes the entry of offset 3. If the text's
        // beginning is reached, the default remains.
        for (int32_t p = parNb, idx = Nav1.DynNb(); !found;) {
            ParInfo* q = pars.Par(p);
            while (idx > 0 && !found)
                if (DynToLevel(GetDynArray(*q)[--idx]) <= d.Level - 1) {
                    e = GetDynArray(*q)[idx];
                    found = true;
                }
            if (found) break;
            const DynInfoRec* sa = GetStartDynAttrib(*q);
            if (DynToLevel(*sa) <= d.Level - 1) {
                e = *sa;
                break;
            }
            if (p == 0) break;
            --p;
            idx = GetDynCount(*pars.Par(p));
        }
    }
    // The entry was copied from where its key began; the resumed stretch has no start text of its
    // own.
    e.StartKlen = 0;
    Nav2.RightOfDyn();
    Nav2.AddDyn(e);
    par->ParState.Exclude(vmpFormatted);
    return true;
}

bool TRegExHighlighter::FirstMatch(int32_t c, bool stop, const char16_t* text, int32_t len, int32_t from,
                                   int32_t& p, int32_t& n) {
    // A literal's match is exactly as long as its text, so this path gives the same result without
    // the engine.
    const SSLiteral& lit = stop ? fSSLiterals[c].second : fSSLiterals[c].first;
    if (fLiteralScan && !lit.text.empty()) {
        p = FindPlainLiteral(text, len, from, lit.text, lit.caseless);
        n = p >= 0 ? static_cast<int32_t>(lit.text.size()) : 0;
        return p >= 0;
    }
    TRegExpr& re = stop ? *fSSRE[c].second : *fSSRE[c].first;
    // An empty match opens and closes nothing: the search goes on one character further.
    for (int32_t x = from; x <= len && re.Exec(text, len, x); x = re.MatchPos + 1)
        if (re.MatchLen > 0) {
            p = re.MatchPos;
            n = re.MatchLen;
            return true;
        }
    // The engine path leaves p and n untouched on failure, which is why the callers preset them.
    return false;
}

bool TRegExHighlighter::FixRange(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t, int32_t) {
    // An edit can change matches to its left too: with a+b, typing b after "aaa" creates a match
    // that starts three characters earlier.
    const int32_t sp = Start.ParNumber();
    Start.SetParNumber(sp);
    GoToOffset(Start, 0);
    const int32_t ep = Stop.ParNumber();
    Stop.SetParNumber(ep);
    GoToOffset(Stop, GetParLength(*Stop.Par()));
    return true;
}

void TRegExHighlighter::ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) {
    IvmTextHost& memo = *Start.fVMemo;
    if (fActive && fKeywords->Count() > 0) {
        // Keywords may have been edited without a call to InvalidateKeys; the generation reveals
        // it.
        if (!fKeysAcquired || fAcquiredGeneration != fKeywords->Generation()) AcquireKeys();
        TVelaMemoKeys* keys = memo.HostKeys();
        TStartStopKeyList* own = keys ? keys->StartStopKeys() : nullptr;
        // The memo's own start/stop keys are numbered first; PriorityOf needs this base to look up
        // the key of a range.
        const int32_t SSBase = own ? own->Count() : 0;
        const int32_t last = Stop.ParNumber();
        for (int32_t p = Start.ParNumber(); p <= last; ++p) ApplyParagraph(memo, p, KeywordBase, SSBase);
        ForgetDynNb(Start);
        ForgetDynNb(Stop);
    }
    // Runs even when this highlighter is inactive, with the base raised all the same, so key
    // numbers don't depend on fActive.
    if (fSubHighlighter) fSubHighlighter->ApplyKeywordsList(Start, Stop, KeywordBase + fKeywords->Count());
}

// Every match of every keyword is found first, so an expression that fails leaves the paragraph as it was.
void TRegExHighlighter::ApplyParagraph(IvmTextHost& memo, int32_t parNb, int32_t KeywordBase,
                                       int32_t SSBase) {
    ParInfo* par = memo.IParList()->Par(parNb);
    const int32_t len = GetParLength(*par);
    if (len == 0) return;
    const char16_t* text = ParChars(*par);
    std::vector<TRegExMatch>& matches = fMatches;
    matches.clear();
    const bool literalsFound = fLiteralScan && !fLiterals.Empty() && fLiterals.Scan(text, len, matches, this);
    // When the literal set has done its part, the engine runs the remaining keywords; otherwise it
    // runs them all.
    const int32_t count =
        literalsFound ? static_cast<int32_t>(fEngineKeys.size()) : static_cast<int32_t>(fKeysRE.size());
    for (int32_t i = 0; i < count; ++i) {
        const int32_t k = literalsFound ? fEngineKeys[i] : i;
        TRegExpr& re = *fKeysRE[k];
        for (int32_t from = 0; from <= len && re.Exec(text, len, from);) {
            if (re.MatchLen > 0) matches.push_back({k, re.MatchPos, re.MatchLen});
            // An empty match still moves on by one, or the loop would never end: x* on "ab" is
            // tried at 0, 1 and 2, then stops at 3.
            from = re.MatchPos + std::max(1, re.MatchLen);
        }
    }
    // Applied keyword by keyword in list order, each keyword's matches from left to right: where the
    // matches of two keywords overlap, the earlier keyword's is taken.
    if (literalsFound)
        std::sort(matches.begin(), matches.end(), [](const TRegExMatch& a, const TRegExMatch& b) {
            // Without the literal set the loop above already yields this order, so no sort is
            // needed then.
            return a.k != b.k ? a.k < b.k : a.p < b.p;
        });
    bool any = false;
    // Accept stands left of the || so that it runs for every match, even after one has been taken.
    for (const TRegExMatch& m : matches) any = Accept(memo, parNb, m.k, m.p, m.n, KeywordBase, SSBase) || any;
    if (any) InvalidateNavs(memo.INavigators(), par->StartOffset, parNb);
}

// Anchored, so the engine tests offset p alone and doesn't search ahead; an empty match counts as
// none.
int32_t TRegExHighlighter::MatchAt(int32_t k, const char16_t* text, int32_t len, int32_t p) {
    TRegExpr& re = *fKeysRE[k];
    return re.ExecAt(text, len, p) ? re.MatchLen : 0;
}

// Applies one match unless a rule forbids it, and returns whether the paragraph changed. The match
// list was made before any entry was added, so each call reads the entries afresh.
bool TRegExHighlighter::Accept(IvmTextHost& memo, int32_t parNb, int32_t k, int32_t p, int32_t n,
                               int32_t KeywordBase, int32_t SSBase) {
    TParagraphsList& pars = *memo.IParList();
    ParInfo* par = pars.Par(parNb);
    const int32_t len = GetParLength(*par);
    const char16_t* text = ParChars(*par);
    const TKeyInfoLen& key = *fKeywords->KeyList()[k];
    // The characters on both sides must be delimiters; the paragraph's ends count as such. The
    // match "in" in "int" fails, as "t" follows it.
    if (HasWordOpt(key.BasicPart.Options, woWholeWordsOnly)) {
        if (p > 0 && !IsDelimiter(fDelimiters, text[p - 1])) return false;
        if (p + n < len && !IsDelimiter(fDelimiters, text[p + n])) return false;
    }
    // The last entry at or before p governs the match; with none, the attribute the paragraph
    // starts with does.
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
    if (!(key.Priority == vmPriorityEverywhere ||
          (key.Scope == 0 && PriorityOf(cur, SSBase) < key.Priority) || key.Scope == ctx))
        return false;
    // A match over another entry (an earlier match or a range boundary) is not taken.
    if (nb < GetDynCount(*par) && dyn[nb].DynOffset < p + n) return false;
    if (!PositionAllowed(key.BasicPart.Options, text, p)) return false;
    // Asked last, so a handler sees only matches that passed all the other rules; it gets the
    // offset in the whole text, not in the paragraph.
    if (!KeywordAccepted(memo, parNb, par->StartOffset + p, n, k)) return false;
    // As in FindStart, the enclosing key's stretch is cut by the new entry and no longer ends with
    // its stop text.
    if (lvl >= 0) ClearStopKLen(pars, parNb, nb);
    DynInfoRec e = KeyedEntry(cur, lvl + 1, KeywordBase + k, key.BasicPart);
    // A keyword's match is its start and stop text at once, so both lengths are the same, capped
    // at 16 bits.
    e.StartKlen = e.StopKLen = static_cast<uint16_t>(std::min(n, 65535));
    StyleInParagraph(pars, *par, nb, p, n, e);
    return true;
}

const tk::TPropertyTable* TRegExHighlighter::PublishedProperties() const {
    using H = TRegExHighlighter;
    using hilitprops::Prop;
    // Built on the first call and shared by all instances, with the inherited table linked in
    // front. The last argument of each property equals its field's initial value in the class;
    // change the two together.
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
