// Keyword expressions that are plain literals, searched together in one pass: which expressions count as
// literals, and that the shared pass finds exactly what each expression's own search finds.
#include "HighlightDump.h"
#include "VelaMemo/highlighters/RegExHilit.h"
#include "VelaMemo/highlighters/RegExLiterals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

using namespace vela;
using namespace vela::test;

namespace {

struct Lit {
    std::u16string text;
    bool caseless;
    uint8_t edges = leNone;
};

// The expression of a literal: its characters, escaped where the engine gives them a meaning.
std::u16string ExpressionOf(const Lit& lit) {
    std::u16string e = lit.edges & leWordBefore ? u"\\b" : u"";
    for (char16_t c : lit.text) {
        if (std::u16string_view(u"\\^$.|?*+()[]{}").find(c) != std::u16string_view::npos) e += u'\\';
        e += c;
    }
    if (lit.edges & leWordAfter) e += u"\\b";
    return e;
}

// The word boundaries the set leaves open, decided by the engine.
struct EngineConfirm : IRegExConfirm {
    explicit EngineConfirm(const std::vector<Lit>& lits) {
        for (const Lit& lit : lits) {
            res.push_back(std::make_unique<TRegExpr>());
            res.back()->Expression = ExpressionOf(lit);
            res.back()->ModifierI = lit.caseless;
        }
    }
    int32_t MatchAt(int32_t k, const char16_t* text, int32_t len, int32_t p) override {
        ++asked;
        return res[k]->ExecAt(text, len, p) ? res[k]->MatchLen : 0;
    }
    std::vector<std::unique_ptr<TRegExpr>> res;
    int asked = 0;
};

std::vector<std::tuple<int32_t, int32_t, int32_t>> Sorted(const std::vector<TRegExMatch>& ms) {
    std::vector<std::tuple<int32_t, int32_t, int32_t>> out;
    for (const TRegExMatch& m : ms) out.emplace_back(m.k, m.p, m.n);
    std::sort(out.begin(), out.end());
    return out;
}

// The matches of each literal, from its own search by the expression engine: the leftmost match, then
// the leftmost one from the end of that on.
std::vector<TRegExMatch> EngineMatches(const std::vector<Lit>& lits, const std::u16string& text) {
    std::vector<TRegExMatch> out;
    const int32_t len = static_cast<int32_t>(text.size());
    for (int32_t k = 0; k < static_cast<int32_t>(lits.size()); ++k) {
        TRegExpr re;
        re.Expression = ExpressionOf(lits[k]);
        re.ModifierI = lits[k].caseless;
        for (int32_t from = 0; from <= len && re.Exec(text.data(), len, from);) {
            if (re.MatchLen > 0) out.push_back({k, re.MatchPos, re.MatchLen});
            from = re.MatchPos + std::max(1, re.MatchLen);
        }
    }
    return out;
}

std::vector<TRegExMatch> SetMatches(const std::vector<Lit>& lits, const std::u16string& text,
                                    bool* scanned = nullptr, int* asked = nullptr) {
    TRegExLiteralSet set;
    for (int32_t k = 0; k < static_cast<int32_t>(lits.size()); ++k)
        EXPECT_TRUE(set.Add(k, lits[k].text, lits[k].caseless, lits[k].edges));
    set.Build();
    EngineConfirm confirm(lits);
    std::vector<TRegExMatch> out;
    const bool ok = set.Scan(text.data(), static_cast<int32_t>(text.size()), out, &confirm);
    if (scanned) *scanned = ok;
    if (asked) *asked = confirm.asked;
    return out;
}

std::string Utf8(const std::u16string& s) {
    return tk::UnicodeToUtf8(s);
}

} // namespace

TEST(RegExLiterals, WhichExpressionsArePlainLiterals) {
    struct Case {
        const char16_t* expr;
        bool caseless, extended;
        const char16_t* literal; // nullptr: not a plain literal
        uint8_t edges = leNone;
    } cases[] = {
        {u"int", false, false, u"int"},
        {u"co_await", true, false, u"co_await"},
        {u"a\\.b\\+\\+", false, false, u"a.b++"},
        {u"<=>", false, false, u"<=>"},
        {u"a b", false, false, u"a b"},
        {u"a b", false, true, nullptr},      // the extended syntax skips the blank
        {u"a#b", false, true, nullptr},      // and takes # as a comment
        {u"a\\ b\\#", false, true, u"a b#"}, // unless escaped
        {u"caf\u00E9", false, false, u"caf\u00E9"},
        {u"caf\u00E9", true, false, nullptr}, // caseless beyond ASCII: left to the engine
        {u"a.b", false, false, nullptr},
        {u"ab?", false, false, nullptr},
        {u"a|b", false, false, nullptr},
        {u"x{2}", false, false, nullptr},
        {u"a]", false, false, nullptr},
        {u"^if", false, false, nullptr},
        {u"if$", false, false, nullptr},
        {u"(?i)if", false, false, nullptr},
        {u"\\d", false, false, nullptr},
        {u"\\Qa.b\\E", false, false, nullptr},
        {u"\\x41", false, false, nullptr},
        {u"a\\", false, false, nullptr},
        {u"", false, false, nullptr},
        {u"\U0001F600", false, false, nullptr},
        {u"\\bint\\b", true, false, u"int", leWordBefore | leWordAfter},
        {u"\\b<=", false, false, u"<=", leWordBefore},
        {u"if\\b", false, false, u"if", leWordAfter},
        {u"\\\\b", false, false, u"\\b"}, // an escaped backslash, then b
        {u"a\\bb", false, false, nullptr},
        {u"\\b", false, false, nullptr},
        {u"\\b\\b", false, false, nullptr},
    };
    for (const Case& c : cases) {
        std::u16string literal;
        uint8_t edges = 99;
        const bool plain = PlainLiteral(c.expr, c.caseless, c.extended, literal, &edges);
        EXPECT_EQ(plain, c.literal != nullptr) << Utf8(c.expr);
        if (plain && c.literal) {
            EXPECT_EQ(literal, c.literal) << Utf8(c.expr);
            EXPECT_EQ(edges, c.edges) << Utf8(c.expr);
        }
    }
    // Without room for the word boundaries, an expression holding them is no plain literal.
    std::u16string literal;
    EXPECT_FALSE(PlainLiteral(u"\\bint\\b", false, false, literal));
}

// Literals that overlap each other or themselves, prefixes and suffixes of one another, repeated ones.
TEST(RegExLiterals, TheSharedPassFindsWhatEachLiteralsOwnSearchFinds) {
    struct Case {
        std::vector<Lit> lits;
        std::u16string text;
    } cases[] = {
        {{{u"aa", false}}, u"aaaaa"},
        {{{u"aba", false}}, u"abababa"},
        {{{u"con", false}, {u"const", false}, {u"constexpr", false}, {u"st", false}, {u"expr", false}},
         u"constexpr consteval const_cast constconst"},
        {{{u"ab", false}, {u"xa", false}, {u"b", false}, {u"xab", false}}, u"xab xxab abab"},
        {{{u"if", false}, {u"if", false}, {u"f", false}}, u"if iff fif"},
        {{{u"Kelvin", true}, {u"sss", true}, {u"KELVIN", false}},
         u"kelvin KELVIN \u212Aelvin \u212A\u212Aelvin sSs\u017F\u017F\u017Fs kELViN"},
        {{{u"\u0444\u0430\u0439\u043B", false}, {u"\u00E9t\u00E9", false}, {u"t", true}},
         u"\u0444\u0430\u0439\u043B \u0424\u0430\u0439\u043B \u00E9t\u00E9 \u00C9T\u00C9 T\u00E9"},
        {{{u"a\tb", false}, {u"\u00A0", false}}, u"a\tb a\u00A0b"},
        {{{u"int", false, leWordBefore | leWordAfter},
          {u"in", true, leWordAfter},
          {u"t", false, leWordBefore},
          {u"<", false, leWordBefore}},
         u"int print _int int_ 1int int1 In <int a<b \u00E9int int\u00E9 \u00B5int int\u0660 int"},
    };
    for (const Case& c : cases) {
        bool scanned = false;
        EXPECT_EQ(Sorted(SetMatches(c.lits, c.text, &scanned)), Sorted(EngineMatches(c.lits, c.text)))
            << Utf8(c.text);
        EXPECT_TRUE(scanned);
    }
    // The engine is asked about word boundaries next to characters beyond ASCII only.
    int asked = -1;
    SetMatches({{u"ab", false, leWordBefore | leWordAfter}}, u"ab xab ab_ ab", nullptr, &asked);
    EXPECT_EQ(asked, 0);
    // Random literals over a few letters in both cases, with and without word boundaries, on random text
    // of the same letters and a few others.
    std::mt19937 rng(7);
    const std::u16string letters = u"abAB\u212Aks_ \u00E9";
    auto word = [&](int maxLen) {
        std::u16string w;
        for (int n = std::uniform_int_distribution<int>(1, maxLen)(rng); n > 0; --n)
            w += letters[std::uniform_int_distribution<size_t>(0, letters.size() - 1)(rng)];
        return w;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<Lit> lits;
        for (int n = std::uniform_int_distribution<int>(1, 6)(rng); n > 0; --n) {
            const bool caseless = rng() % 2;
            std::u16string w = word(4);
            if (caseless) std::replace(w.begin(), w.end(), u'\u212A', u'k');
            if (caseless) w.erase(std::remove(w.begin(), w.end(), u'\u00E9'), w.end());
            if (w.empty()) w.push_back(u'a');
            lits.push_back({w, caseless, static_cast<uint8_t>(rng() % 4)});
        }
        const std::u16string text = word(40);
        ASSERT_EQ(Sorted(SetMatches(lits, text)), Sorted(EngineMatches(lits, text))) << "round " << round;
    }
}

// The caseless literal of each printable ASCII character matches the same characters of the whole basic
// plane as the engine's caseless matching.
TEST(RegExLiterals, CaselessLettersMatchWhatTheEngineMatches) {
    std::u16string plane;
    for (char32_t c = 1; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF) plane += static_cast<char16_t>(c);
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        const std::vector<Lit> lits = {{std::u16string(1, c), true}};
        EXPECT_EQ(Sorted(SetMatches(lits, plane)), Sorted(EngineMatches(lits, plane))) << char(c);
    }
}

TEST(RegExLiterals, TextWithSurrogatesIsLeftToTheEngine) {
    bool scanned = true;
    EXPECT_TRUE(SetMatches({{u"ab", false}}, u"ab \U0001F600 ab", &scanned).empty());
    EXPECT_FALSE(scanned);
    EXPECT_TRUE(SetMatches({{u"ab", true}}, u"ab \xD800 ab", &scanned).empty());
    EXPECT_FALSE(scanned);
}

namespace {

struct Key {
    const char16_t* expr;
    TWordOptions options;
    char ctx;
};

constexpr TWordOptions kCase = WordOpt(woMatchCase);
constexpr TWordOptions kWhole = WordOpt(woMatchCase) | WordOpt(woWholeWordsOnly);

void Configure(TRegExHighlighter& h, const std::vector<Key>& keys) {
    for (const Key& k : keys)
        h.Keywords()->AddExtKeyWord(k.expr, k.options, 1, k.ctx, 0, 0, 0, clKeyNone, 0xFF);
}

std::string Highlighted(const std::vector<Key>& keys, const std::u16string& text, bool literalScan,
                        bool russian = false) {
    TRegExHighlighter h(nullptr);
    h.SetLiteralScan(literalScan);
    h.SetRussianAlphaChars(russian);
    Configure(h, keys);
    HlMemo memo;
    memo.SetHighlighter(&h);
    LoadText(memo, text);
    ParseAll(memo);
    std::string out = AllContexts(memo) + "\n" + DumpHighlight(memo);
    memo.SetHighlighter(nullptr);
    return out;
}

} // namespace

// Where matches of different keywords overlap, the keyword earlier in the list wins, whether it is a
// literal or an expression, and whether literals are searched together or one by one.
TEST(RegExHighlighter, LiteralsSearchedTogetherOrAloneHighlightAlike) {
    struct Case {
        std::vector<Key> keys;
        std::u16string text;
        const char* want; // the contexts of the characters
        bool russian = false;
    } cases[] = {
        {{{u"ab", kCase, 'A'}, {u"xa", kCase, 'B'}}, u"xab", ".AA"},
        {{{u"xa", kCase, 'B'}, {u"ab", kCase, 'A'}}, u"xab", "BB."},
        {{{u"a+b", kCase, 'R'}, {u"xa", kCase, 'B'}, {u"b", kCase, 'C'}}, u"xaab b", ".RRR.C"},
        {{{u"xa", kCase, 'B'}, {u"a+b", kCase, 'R'}, {u"b", kCase, 'C'}}, u"xaab b", "BB.C.C"},
        {{{u"aa", kCase, 'A'}}, u"aaaaa", "AAAA."},
        {{{u"const", kWhole, 'K'}, {u"con", kCase, 'C'}, {u"st", kCase, 'S'}},
         u"const constant",
         "KKKKK.CCCSS..."},
        {{{u"if", kCase, 'I'}, {u"if", kCase, 'J'}}, u"if", "II"},
        {{{u"kelvin", 0, 'K'}, {u"\\d+", kWhole, 'D'}}, u"KELVIN \u212Aelvin 12 3a", "KKKKKK.KKKKKK.DD..."},
        {{{u"ab", kCase, 'A'}, {u"\\w\\S", kCase, 'W'}}, u"ab \U0001F600 ab", "AA....AA"},
        {{{u"\u0430-\u044F", kCase, 'R'}}, u"\u0430-\u044F\u0451 \u0430-\u044F", "RRRR....", true},
        {{{u"\\bint\\b", kCase, 'I'}, {u"\\bpr", kCase, 'P'}},
         u"int print_int \u00E9int int",
         "III.PP.............III"},
    };
    for (const Case& c : cases) {
        const std::string together = Highlighted(c.keys, c.text, true, c.russian);
        const std::string alone = Highlighted(c.keys, c.text, false, c.russian);
        EXPECT_EQ(together, alone) << Utf8(c.text);
        EXPECT_EQ(together.substr(0, together.find('\n')), c.want) << Utf8(c.text);
    }
    // Random keyword lists, literals beside expressions, on random text.
    std::mt19937 rng(11);
    const std::vector<const char16_t*> pool = {u"ab",   u"a",        u"ba",   u"aab",  u"B",   u"bab", u"a+b",
                                               u"b\\w", u"\\d+",     u"12",   u"1",    u"a1",  u"x",   u"xa",
                                               u"A",    u"\\bab\\b", u"\\ba", u"b\\b", u"\\b1"};
    const std::u16string letters = u"abAB1 2x._\u00E9";
    for (int round = 0; round < 200; ++round) {
        std::vector<Key> keys;
        for (int n = std::uniform_int_distribution<int>(1, 6)(rng); n > 0; --n) {
            const TWordOptions options[] = {0, kCase, kWhole, WordOpt(woWholeWordsOnly)};
            keys.push_back(
                {pool[rng() % pool.size()], options[rng() % 4], static_cast<char>('A' + keys.size())});
        }
        std::u16string text;
        for (int n = 0; n < 40; ++n) {
            if (rng() % 10 == 0) text += u"\r\n"; // several paragraphs
            text += letters[rng() % letters.size()];
        }
        ASSERT_EQ(Highlighted(keys, text, true), Highlighted(keys, text, false)) << "round " << round;
    }
}

// Literals beyond the shared pass's size budget are searched by the engine, with the same result.
TEST(RegExHighlighter, LiteralsBeyondTheSizeBudgetStillMatch) {
    std::vector<std::u16string> words;
    for (char16_t w = 0; w < 600; ++w) {
        std::u16string s;
        for (char16_t i = 0; i < 8; ++i) s += static_cast<char16_t>(0x4E00 + w * 8 + i);
        words.push_back(s);
    }
    TRegExLiteralSet set;
    bool refused = false;
    for (int32_t k = 0; k < static_cast<int32_t>(words.size()); ++k)
        refused = !set.Add(k, words[k], false) || refused;
    EXPECT_TRUE(refused);
    std::vector<Key> keys;
    for (const std::u16string& w : words) keys.push_back({w.c_str(), kCase, 'W'});
    std::u16string text = words.front();
    text.append(u" ").append(words.back());
    const std::string together = Highlighted(keys, text, true);
    EXPECT_EQ(together, Highlighted(keys, text, false));
    EXPECT_EQ(together.substr(0, together.find('\n')), "WWWWWWWW.WWWWWWWW");
}

// A keyword turning from a literal into an expression and back is searched the right way after each
// change, and edits re-highlight as a fresh parse does.
TEST(RegExHighlighter, LiteralKeywordChangesAndEditsMatchAFreshParse) {
    TRegExHighlighter h(nullptr);
    Configure(h, {{u"ab", kCase, 'A'}, {u"b+", kCase, 'B'}});
    HlMemo memo;
    memo.SetHighlighter(&h);
    LoadText(memo, u"ab abb bb a.c");
    const struct {
        const char16_t* first;
        const char16_t* second;
        const char* want;
    } steps[] = {
        {u"ab", u"b+", "AA.AA..BB...."},
        {u"a.c", u"b+", ".B..BB.BB.AAA"},
        {u"a\\.c", u"bb", "....BB.BB.AAA"},
        {u"bb", u"ab", "BB..AA.AA...."},
    };
    for (const auto& s : steps) {
        h.Keywords()->setKeywords(0, s.first);
        h.Keywords()->setKeywords(1, s.second);
        memo.ReApplyKeywords();
        ParseAll(memo);
        EXPECT_EQ(Contexts(memo, 0), s.want) << Utf8(s.first) << " " << Utf8(s.second);
    }
    memo.SetHighlighter(nullptr);
    // Random edits of a text with overlapping literals and an expression among them.
    const std::vector<Key> keys = {
        {u"ab", kCase, 'A'}, {u"\\bba\\b", kCase, 'B'}, {u"a+", kCase, 'R'}, {u"b", kWhole, 'C'}};
    const std::u16string pieces[] = {u"a", u"b", u"ab", u" ", u"\r\n", u"_", u"\u00E9"};
    std::mt19937 rng(5);
    TRegExHighlighter live(nullptr), fresh(nullptr);
    Configure(live, keys);
    Configure(fresh, keys);
    HlMemo edited;
    edited.SetHighlighter(&live);
    std::u16string text = u"ab ba aab b\r\nba_b ab";
    LoadText(edited, text);
    ParseAll(edited);
    for (int step = 0; step < 200; ++step) {
        int32_t from = static_cast<int32_t>(rng() % (text.size() + 1));
        if (from > 0 && from < static_cast<int32_t>(text.size()) && text[from - 1] == u'\r') --from;
        int32_t to =
            std::min<int32_t>(static_cast<int32_t>(text.size()), from + static_cast<int32_t>(rng() % 3));
        if (to > 0 && to < static_cast<int32_t>(text.size()) && text[to - 1] == u'\r') --to;
        const std::u16string insert = pieces[rng() % std::size(pieces)];
        text.replace(from, to - from, insert);
        EditAndReparse(edited, from, to, insert);
        ParseAll(edited);
        HlMemo once;
        once.SetHighlighter(&fresh);
        LoadText(once, text);
        ParseAll(once);
        ASSERT_EQ(DumpHighlight(edited), DumpHighlight(once)) << "step " << step;
        once.SetHighlighter(nullptr);
    }
    edited.SetHighlighter(nullptr);
}
