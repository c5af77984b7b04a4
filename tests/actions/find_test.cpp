// Text search in a control: direction, case folding by upper-case kind, whole words, global or from
// the caret, and the selection left behind.
#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/control/VelaMemoFind.h"
#include "VelaMemo/highlighting/UpperCase.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vela {
namespace {

using tk::UnicodeToUtf8;

struct Selection {
    int32_t start, length; // start is the caret; a negative length selects backwards from it
    bool operator==(const Selection&) const = default;
};

void PutSelection(TVelaMemo& m, Selection s) {
    m.SetSelStart(s.start);
    m.SetSelLength(s.length);
}

Selection SelectionOf(TVelaMemo& m) {
    return {m.SelStart(), m.SelLength()};
}

enum Flag : unsigned { Fwd = 1, Case = 2, Whole = 4, Global = 8 };

struct SearchCase {
    const char16_t* text;
    Selection before;
    const char16_t* find;
    unsigned flags;
    bool found;
    Selection after; // when not found, the selection must stay as it was
};

void RunSearches(const SearchCase* first, const SearchCase* last, TvmUpperCase kind = vmuAscii) {
    for (const SearchCase* c = first; c != last; ++c) {
        TVelaMemo m;
        m.SetUpperCaseType(kind);
        m.SetSeparatorsText(u" .,");
        m.SetText(c->text);
        PutSelection(m, c->before);
        const bool found =
            m.FindTxt(c->find, c->flags & Fwd, c->flags & Case, c->flags & Whole, c->flags & Global);
        const std::string what = UnicodeToUtf8(c->text) + " / " + UnicodeToUtf8(c->find) + " flags " +
                                 std::to_string(c->flags) + " from " + std::to_string(c->before.start);
        EXPECT_EQ(found, c->found) << what;
        const Selection expected = c->found ? c->after : c->before;
        const Selection got = SelectionOf(m);
        EXPECT_TRUE(got == expected) << what << ": got " << got.start << "," << got.length << " expected "
                                     << expected.start << "," << expected.length;
    }
}

TEST(FindText, DirectionAndTheSelectionLeftForTheNextSearch) {
    const SearchCase cases[] = {
        // Forward: the match selected with the caret at its end, so the next search goes on after it.
        {u"ab ab", {0, 0}, u"ab", Fwd, true, {2, -2}},
        {u"ab ab", {2, -2}, u"ab", Fwd, true, {5, -2}},
        {u"ab ab", {5, -2}, u"ab", Fwd, false, {}},
        {u"abab", {1, 0}, u"ab", Fwd, true, {4, -2}},
        // Backward: the caret at the match start, so the next search goes on before it.
        {u"ab ab", {5, 0}, u"ab", 0, true, {3, 2}},
        {u"ab ab", {3, 2}, u"ab", 0, true, {0, 2}},
        {u"ab ab", {0, 2}, u"ab", 0, false, {}},
        // A match that starts before the caret counts, even when the caret is inside it.
        {u"abab", {3, 0}, u"ab", 0, true, {2, 2}},
        // Across paragraphs: "one" at 0 and at 9 ("two one" starts at 5).
        {u"one\r\ntwo one\r\nthree", {1, 0}, u"one", Fwd, true, {12, -3}},
        {u"one\r\ntwo one\r\nthree", {9, 0}, u"one", 0, true, {0, 3}},
        {u"one\r\ntwo one\r\nthree", {18, 0}, u"one", 0, true, {9, 3}},
        {u"one\r\ntwo one\r\nthree", {14, 0}, u"one", Fwd, false, {}},
        // Global: from the text's start going forward, from its end going backward.
        {u"one\r\ntwo one\r\nthree", {14, 0}, u"one", Fwd | Global, true, {3, -3}},
        {u"one\r\ntwo one\r\nthree", {0, 0}, u"one", Global, true, {9, 3}},
        {u"one\r\ntwo one\r\nthree", {2, 0}, u"three", Global, true, {14, 5}},
        // A match never spans a paragraph break; empty paragraphs hold none.
        {u"ab\r\ncd", {0, 0}, u"b\r\nc", Fwd, false, {}},
        {u"\r\n\r\nx", {0, 0}, u"x", Fwd, true, {5, -1}},
        {u"x\r\n\r\n", {4, 0}, u"x", 0, true, {0, 1}},
    };
    RunSearches(std::begin(cases), std::end(cases));
}

TEST(FindText, NothingToFindLeavesTheSelection) {
    const SearchCase cases[] = {
        {u"ab ab", {1, 2}, u"", Fwd, false, {}},
        {u"ab ab", {1, 2}, u"", Global, false, {}},
        {u"ab\r\nab", {1, 2}, u"abab", Fwd | Global, false, {}},
        {u"ab\r\nab", {1, 2}, u"abab", Global, false, {}},
        {u"", {0, 0}, u"a", Fwd | Global, false, {}},
    };
    RunSearches(std::begin(cases), std::end(cases));
}

TEST(FindText, WholeWordsAreBoundedByDelimitersOrParagraphEnds) {
    // The delimiters are space, full stop and comma (with line feed and carriage return).
    const SearchCase cases[] = {
        {u"abc xab", {0, 0}, u"ab", Fwd | Whole, false, {}},
        {u"abc xab", {7, 0}, u"ab", Whole, false, {}},
        {u"x ab.", {0, 0}, u"ab", Fwd | Whole, true, {4, -2}},
        {u"ab", {0, 0}, u"ab", Fwd | Whole, true, {2, -2}},
        {u"x ab", {4, 0}, u"ab", Whole, true, {2, 2}},
        // A rejected candidate lets the search go on just after it.
        {u"abab ab", {0, 0}, u"ab", Fwd | Whole, true, {7, -2}},
        {u"ab abab", {7, 0}, u"ab", Whole, true, {0, 2}},
        {u"aab ab", {0, 0}, u"ab", Fwd | Whole, true, {6, -2}},
        // A word at a paragraph's end is bounded by the end, not by the next paragraph.
        {u"x ab\r\ncd", {0, 0}, u"ab", Fwd | Whole, true, {4, -2}},
        // Characters above U+00FE are tested as U+00FF, which is no delimiter here.
        {u"\u4E00ab", {0, 0}, u"ab", Fwd | Whole, false, {}},
    };
    RunSearches(std::begin(cases), std::end(cases));
}

TEST(FindText, CharactersAboveTheByteRangeTestAsTheLastDelimiterMember) {
    TVelaMemo m;
    m.SetSeparatorsText(u" \u00FF");
    m.SetText(u"\u4E00ab\u4E01");
    EXPECT_TRUE(m.FindTxt(u"ab", true, true, true, true));
    EXPECT_EQ(SelectionOf(m), (Selection{3, -2}));
    // U+00E9 is tested as itself, and is not in the set until it is added.
    m.SetText(u"\u4E00ab\u00E9");
    EXPECT_FALSE(m.FindTxt(u"ab", true, true, true, true));
    m.SetSeparatorsText(u" \u00FF\u00E9");
    EXPECT_TRUE(m.FindTxt(u"ab", true, true, true, true));
}

TEST(FindText, AgreesWithAPlainScanOnShortAndLongParagraphs) {
    // Paragraphs of every size class, over few characters so that matches abound; U+6261 is the
    // bytes of "ab" and U+6100 U+0062 holds them across a character boundary.
    const char16_t alphabet[] = {u'a', u'b', u'A', u'\u6261', u'\u6100', u'\u0062', u'B'};
    std::mt19937 rng(7);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    for (int round = 0; round < 80; ++round) {
        const bool matchCase = round % 2;
        std::vector<UnicodeString> pars(1 + pick(4));
        UnicodeString text;
        for (size_t i = 0; i < pars.size(); ++i) {
            const size_t len = std::vector<size_t>{0, 3, 9, 255, 256, 700}[pick(6)];
            for (size_t j = 0; j < len; ++j) pars[i] += alphabet[pick(2) ? pick(2) : pick(7)];
            text += (i ? u"\r\n" : u"") + pars[i];
        }
        UnicodeString pattern;
        for (size_t j = 0, n = 1 + pick(5); j < n; ++j) pattern += alphabet[pick(7)];
        // The expected first and last match, by a plain scan of each paragraph (upper-cased without
        // case).
        const UnicodeString sought = matchCase ? pattern : vmUpperCased(pattern, vmuAscii);
        int32_t first = -1, lastMatch = -1, offset = 0;
        for (const UnicodeString& stored : pars) {
            const UnicodeString par = matchCase ? stored : vmUpperCased(stored, vmuAscii);
            for (size_t k = par.find(sought); k != par.npos; k = par.find(sought, k + 1)) {
                if (first < 0) first = offset + static_cast<int32_t>(k);
                lastMatch = offset + static_cast<int32_t>(k);
            }
            offset += static_cast<int32_t>(par.size()) + 2;
        }
        TVelaMemo m;
        m.SetText(text);
        const auto n = static_cast<int32_t>(pattern.size());
        const std::string what = "round " + std::to_string(round);
        EXPECT_EQ(m.FindTxt(pattern, true, matchCase, false, true), first >= 0) << what;
        if (first >= 0) {
            EXPECT_EQ(m.SelStart(), first + n) << what;
        }
        EXPECT_EQ(m.FindTxt(pattern, false, matchCase, false, true), lastMatch >= 0) << what;
        if (lastMatch >= 0) {
            EXPECT_EQ(m.SelStart(), lastMatch) << what;
        }
    }
}

TEST(FindText, WholeWordsWithoutCaseTestTheUpperCasedNeighbours) {
    // Only capital A is a delimiter: a small a beside a match bounds it once upper-cased.
    TVelaMemo m;
    m.SetSeparatorsText(u"A");
    m.SetText(u"xaby");
    EXPECT_FALSE(m.FindTxt(u"b", true, false, true, true));
    m.SetText(u"abaxb");
    EXPECT_TRUE(m.FindTxt(u"B", true, false, true, true));
    EXPECT_EQ(m.SelStart(), 2);
    EXPECT_FALSE(m.FindTxt(u"b", true, true, true, true)); // with case, a small a bounds nothing
}

TEST(FindText, CaseFoldingFollowsTheUpperCaseKind) {
    const SearchCase ascii[] = {
        {u"Hello HELLO", {0, 0}, u"hello", Fwd, true, {5, -5}},
        {u"Hello HELLO", {0, 0}, u"hello", Fwd | Case, false, {}},
        {u"Hello hello", {0, 0}, u"hello", Fwd | Case, true, {11, -5}},
        {u"Hello HELLO", {11, 0}, u"hello", 0, true, {6, 5}},
        // Only ASCII letters are folded.
        {u"x \u00C9", {0, 0}, u"\u00E9", Fwd, false, {}},
        {u"x \u00E9", {0, 0}, u"\u00C9", Fwd, false, {}},
    };
    RunSearches(std::begin(ascii), std::end(ascii), vmuAscii);

    const SearchCase ansi[] = {
        {u"x \u00C9", {0, 0}, u"\u00E9", Fwd, true, {3, -1}},
        {u"x \u00C9\u00E9", {4, 0}, u"\u00E9", 0, true, {3, 1}},
        {u"x \u00C9", {0, 0}, u"\u00E9", Fwd | Case, false, {}},
    };
    RunSearches(std::begin(ansi), std::end(ansi), vmuAnsi);

    // Without a routine of its own the user-defined kind folds ASCII letters only.
    ASSERT_EQ(UserUpperCaseProc, nullptr);
    const SearchCase userFallback[] = {
        {u"aBc", {0, 0}, u"Abc", Fwd, true, {3, -3}},
        {u"x \u00C9", {0, 0}, u"\u00E9", Fwd, false, {}},
    };
    RunSearches(std::begin(userFallback), std::end(userFallback), vmuUserDefined);

    // A user routine that folds nothing but z and q onto one letter.
    UserUpperCaseProc = [](char16_t* p) {
        for (; *p; ++p)
            if (*p == u'z' || *p == u'q') *p = u'Z';
    };
    const SearchCase user[] = {
        {u"aq", {0, 0}, u"az", Fwd, true, {2, -2}},
        {u"aq", {0, 0}, u"AQ", Fwd, false, {}},
    };
    RunSearches(std::begin(user), std::end(user), vmuUserDefined);
    UserUpperCaseProc = nullptr;
}

TEST(FindText, SearchWithoutCaseSeesTheTextAfterAnEdit) {
    TVelaMemo m;
    m.SetText(u"alpha beta\r\ngamma");
    EXPECT_TRUE(m.FindTxt(u"BETA", true, false, false, true));
    m.SetSelStart(0);
    m.SetSelLength(5);
    m.SetSelText(u"omega");
    EXPECT_TRUE(m.FindTxt(u"OMEGA", true, false, false, true));
    EXPECT_EQ(SelectionOf(m), (Selection{5, -5}));
    EXPECT_FALSE(m.FindTxt(u"ALPHA", true, false, false, true));
    m.setParString(1, u"delta");
    EXPECT_TRUE(m.FindTxt(u"DELTA", false, false, false, true));
    EXPECT_EQ(SelectionOf(m), (Selection{12, 5}));
}

TEST(FindText, FreeFunctionAndMethodAgree) {
    TVelaMemo m;
    m.SetText(u"one two one");
    EXPECT_TRUE(FindTextP(m, u"one", false, true, false, true));
    EXPECT_EQ(SelectionOf(m), (Selection{8, 3}));
    EXPECT_TRUE(m.FindTxt(u"one", false, true, false, false));
    EXPECT_EQ(SelectionOf(m), (Selection{0, 3}));
}

} // namespace
} // namespace vela
