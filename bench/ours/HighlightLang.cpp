/*
 * Measures how long the highlighters for several languages take to mark a whole text, and gives
 * back one row per language run. HighlightLanguages goes through kLanguages and hands each one to
 * Highlight, which passes Measure three steps: load the text and attach the highlighter from
 * HighlighterFor, parse all paragraphs, then count the attributes and tear down. The control holds
 * only a raw pointer to the highlighter, so the highlighter has to outlive that attachment.
 */
#include "Ours.h"
#include "OursStore.h"

#include "VelaMemo/highlighters/CPPHilit.h"
#include "VelaMemo/highlighters/EMailHilit.h"
#include "VelaMemo/highlighters/HtmlHighlight.h"
#include "VelaMemo/highlighters/OOPHilit.h"
#include "VelaMemo/highlighters/RegExHilit.h"
#include "VelaMemo/highlighters/SQLHilit.h"
#include "VelaMemo/highlighters/UrlHighlight.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace bench::ours {

namespace {

// Characters an expression gives a meaning to, escaped where a keyword holds them.
tk::UnicodeString Literal(const tk::UnicodeString& word) {
    tk::UnicodeString out;
    for (char16_t c : word) {
        // The backslash goes in front of the special character only, so a+b becomes a\+b, while a
        // word of letters, digits and underscores comes back unchanged.
        if (std::u16string_view(u"\\^$.|?*+()[]{}").find(c) != std::u16string_view::npos) out += u'\\';
        out += c;
    }
    return out;
}

// The expression highlighter holding the C++ highlighter's keywords (each as an expression matching
// just that word, with the same options and attributes), its start/stop keys and its delimiters.
std::unique_ptr<vela::TRegExHighlighter> RegExLikeCpp() {
    vela::TCPPHighlighter cpp(nullptr);
    auto rx = std::make_unique<vela::TRegExHighlighter>(nullptr);
    // The entries are taken over whole and then only their text is rewritten, index by index,
    // which leaves options and attributes as the C++ list has them.
    rx->Keywords()->Assign(cpp.Keywords());
    for (int32_t i = 0; i < rx->Keywords()->Count(); ++i)
        rx->Keywords()->setKeywords(i, Literal(rx->Keywords()->getKeywords(i)));
    const vela::TExtStartStopList& from = *cpp.StartStopKeys();
    // Keys are added in the order of the source list. Context, scope and priority are narrowed to
    // 16 bits here, so values outside that range would not survive.
    for (int32_t i = 0; i < from.Count(); ++i) {
        const vela::StartStopInfo& k = *from.Items(i);
        const vela::TKeywordInfo& a = k.Attributes;
        rx->StartStopKeys()->AddExStartStopKey(
            k.StartKeyStr, k.StopKeyStr, a.Options, a.Style, static_cast<int16_t>(a.ContextNumber),
            static_cast<int16_t>(k.Scope), static_cast<int16_t>(k.Priority), a.Cursor, a.Backgnd, a.Foregnd,
            k.ssOptions);
    }
    rx->SetDelimiters(cpp.Delimiters());
    // Comes last, once keywords, start/stop keys and delimiters are all in place.
    rx->AcquireKeys();
    return rx;
}

std::unique_ptr<vela::TVelaHighlighter> HighlighterFor(Language l) {
    // Without a default case, a compiler with switch warnings on can point out a language that has
    // no case here; nullptr is left for a value matching none.
    switch (l) {
    case Language::Cpp:
        return std::make_unique<vela::TCPPHighlighter>(nullptr);
    case Language::RegEx:
        return RegExLikeCpp();
    case Language::Pascal:
        return std::make_unique<vela::TOOPHighlighter>(nullptr);
    case Language::Sql:
        return std::make_unique<vela::TSQLHighlighter>(nullptr);
    case Language::Html:
        return std::make_unique<vela::THtmlHighlighter>(nullptr);
    case Language::Url:
        return std::make_unique<vela::TURLHighlighter>(nullptr);
    case Language::Email:
        return std::make_unique<vela::TEmailHighlighter>(nullptr);
    }
    return nullptr;
}

// This text ends up in the row's note and nothing ties it to HighlighterFor, so a change to one
// switch needs the same change in the other.
const char* ClassName(Language l) {
    switch (l) {
    case Language::Cpp:
        return "TCPPHighlighter";
    case Language::RegEx:
        return "TRegExHighlighter with TCPPHighlighter's keywords, start/stop keys and delimiters";
    case Language::Pascal:
        return "TOOPHighlighter";
    case Language::Sql:
        return "TSQLHighlighter";
    case Language::Html:
        return "THtmlHighlighter";
    case Language::Url:
        return "TURLHighlighter";
    case Language::Email:
        return "TEmailHighlighter";
    }
    return "";
}

// A hash of every attribute of every paragraph (and the attribute each paragraph starts under), so that
// two builds can be shown to colour the input the same.
uint64_t AttributeHash(vela::TParagraphsList& list) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (int32_t p = 0; p < list.Count(); ++p) {
        vela::ParInfo& par = *list.Par(p);
        const int32_t n = vela::GetDynCount(par);
        // Mixing in the count keeps paragraph borders in the hash: records split 2 and 1 over two
        // paragraphs hash differently from the same records split 1 and 2.
        mix(&n, sizeof n);
        const vela::DynInfoRec* start = vela::GetStartDynAttrib(par);
        // The default record is recognised by its address and left out, so such a paragraph adds
        // only its count and its own entries.
        if (start != &vela::DefaultDynInfo) {
            // Works on a copy, because clearing the field in the record itself would destroy the
            // count its sharers rely on.
            vela::DynInfoRec s = *start;
            s.DynOffset = 0; // a shared start record's reference count
            mix(&s, sizeof s);
        }
        if (n > 0) mix(vela::GetDynArray(par).data(), sizeof(vela::DynInfoRec) * static_cast<size_t>(n));
    }
    return h;
}

// Every paragraph of the input highlighted at once in a control without a window: the start/stop and
// keyword passes of the language's highlighter.
Result Highlight(const Context& ctx, Language l) {
    const std::string& src = LanguageText(l, ctx.scale);
    // Declared before the control so that, if an exception unwinds this function, the control is
    // destroyed first and the highlighter it points to after it.
    std::unique_ptr<vela::TVelaHighlighter> h;
    std::unique_ptr<KeyedMemo> memo;
    int64_t attributes = 0;
    Result r = Measure(
        ctx.policy, static_cast<double>(src.size()),
        [&] {
            memo = std::make_unique<KeyedMemo>();
            memo->SetWordWrap(false);
            memo->IParList()->CleanUp();
            LoadInto(*memo->IParList(), *StreamOf(src));
            h = HighlighterFor(l);
            memo->SetHighlighter(h.get());
        },
        [&] { memo->DynParseKeys(0, memo->IParList()->Count() - 1, false); },
        [&] {
            if (memo) {
                // Starts over at each call, so the note gives the attributes of one run and not a
                // sum over repeated runs.
                attributes = 0;
                vela::TParagraphsList& list = *memo->IParList();
                for (int32_t p = 0; p < list.Count(); ++p) attributes += vela::GetDynCount(*list.Par(p));
                // Hashing happens in this step, outside the parsing step, and only when the
                // variable is exactly 1.
                if (const char* e = std::getenv("VELA_BENCH_ATTRIBUTE_HASH"); e && std::strcmp(e, "1") == 0)
                    std::fprintf(stderr, "attribute hash %s: %016llx\n", LanguageName(l),
                                 static_cast<unsigned long long>(AttributeHash(list)));
                // Detaches the highlighter while both objects exist; then the control goes, then
                // the highlighter.
                memo->SetHighlighter(nullptr);
            }
            memo.reset();
            h.reset();
        });
    if (r.status != Status::Ok) return r;
    // A run that marks nothing would look fast, so it is turned into a failure.
    if (attributes == 0) return Failed("failed: nothing marked");
    r.note = std::string(ClassName(l)) + ", DynParseKeys over all, " + std::to_string(attributes) +
             " attribute changes; no window, no output (the tools' rows write HTML)";
    return r;
}

} // namespace

Rows HighlightLanguages(const Context& ctx) {
    Rows rows;
    // VELA_BENCH_LANGUAGE=NAME runs only that language's row (for profiles).
    const char* only = std::getenv("VELA_BENCH_LANGUAGE");
    for (Language l : kLanguages) {
        // An unset or empty variable runs all languages. The match is exact, including case, so an
        // unknown name yields no rows.
        if (only && *only && std::strcmp(only, LanguageName(l)) != 0) continue;
        Result r;
        try {
            r = Highlight(ctx, l);
        } catch (const std::exception& e) {
            // An exception costs only this language its result; the loop goes on with the next.
            r = Failed(e.what());
        }
        rows.push_back({"ours", std::move(r), LanguageName(l)});
    }
    return rows;
}

} // namespace bench::ours
