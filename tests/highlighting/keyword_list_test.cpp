/*
 * Exercises the keyword list through its public face: adding, changing, copying, and loading from
 * and saving to INI lines. The list keeps data derived from its keywords, namely the global
 * options, the longest length and the translated text used for comparing. Most checks ask whether
 * that data is up to date after a change, including changes made inside an update bracket or cut
 * short by an exception.
 */
#include "VelaMemo/highlighting/KeywordList.h"

#include "VelaMemo/toolkit/rtl/StringList.h"

#include <gtest/gtest.h>

using namespace vela;
using tk::U;

namespace {

constexpr TWordOptions kCase = WordOpt(woMatchCase);
constexpr TWordOptions kWhole = WordOpt(woWholeWordsOnly);

std::vector<UnicodeString> Lines(tk::TStrings& s) {
    std::vector<UnicodeString> r;
    for (int32_t i = 0; i < s.Count(); ++i) r.push_back(s.Strings(i));
    return r;
}

} // namespace

TEST(KeywordList, DerivedDataFollowsEveryChange) {
    TKeywordList kl;
    // Match case holds globally as long as no keyword lacks it, so an empty list has it too.
    EXPECT_EQ(kl.GlobalWordOptions(), kCase);
    EXPECT_EQ(kl.LongestKeyword(), 0);

    kl.AddKeyWord(u"Begin", kCase | WordOpt(woFirstParWord), 1, 7, 0, clKeyNone, clKeyNone);
    EXPECT_EQ(kl.GlobalWordOptions(), kCase | WordOpt(woFirstParWord));
    kl.AddKeyWord(u"end", kWhole | WordOpt(woStartPar), 0, 8, 0, clKeyNone, clKeyNone);
    // Whole-word and paragraph-start options never show globally; one keyword without case removes it.
    EXPECT_EQ(kl.GlobalWordOptions(), WordOpt(woFirstParWord));
    EXPECT_EQ(kl.LongestKeyword(), 5);
    EXPECT_EQ(kl.KeyEntry(0)->KeywordTrans, u"Begin"); // compared with case: kept as it is
    EXPECT_EQ(kl.KeyEntry(1)->KeywordTrans, u"END");
    EXPECT_EQ(kl.KeyEntry(1)->KeyLen, 3);

    kl.Delete(1);
    // Removing the one keyword without case brings match case back, so the options are worked out
    // again from what remains and not just added up.
    EXPECT_EQ(kl.GlobalWordOptions(), kCase | WordOpt(woFirstParWord));
    kl.setKeywords(0, u"x");
    EXPECT_EQ(kl.LongestKeyword(), 1);
    // One keyword is left, which makes 1 the first index out of range.
    EXPECT_THROW(kl.Delete(1), tk::ERangeError);
    EXPECT_THROW(kl.getKeyInfo(-1), tk::ERangeError);
}

TEST(KeywordList, RefreshWaitsForTheOutermostEndUpdate) {
    TKeywordList kl;
    // The brackets are counted: the first EndUpdate goes from 2 to 1 and refreshes nothing, the
    // second reaches 0 and brings the derived data up to date.
    kl.BeginUpdate();
    kl.BeginUpdate();
    kl.AddKeyWord(u"while", 0, 0, 1, 0, clKeyNone, clKeyNone);
    kl.EndUpdate();
    EXPECT_EQ(kl.LongestKeyword(), 0); // stale inside the bracket
    kl.EndUpdate();
    EXPECT_EQ(kl.LongestKeyword(), 5);
    EXPECT_EQ(kl.KeyEntry(0)->KeywordTrans, u"WHILE");
}

// Changes the zero-terminated text in place. Turning x into '#' is something plain upper-casing
// does not do, so the result shows that this routine ran.
void UpperAndMark(char16_t* p) {
    for (; *p; ++p) *p = *p == u'x' ? u'#' : tk::CharUpperW(*p);
}

TEST(KeywordList, UpperCaseTypeChoosesTheRoutine) {
    TKeywordList kl;
    // The é tells ASCII from ANSI upper-casing, and the x tells the user routine from both.
    kl.AddKeyWord(U("éx1"), 0, 0, 1, 0, clKeyNone, clKeyNone);
    kl.AddKeyWord(U("éx2"), kCase, 0, 1, 0, clKeyNone, clKeyNone);
    struct Case {
        TvmUpperCase kind;
        TvmUpperCaseProc user;
        const char* trans;
    } cases[] = {
        {vmuAscii, nullptr, "éX1"},
        {vmuAnsi, nullptr, "ÉX1"},
        {vmuUserDefined, nullptr, "éX1"}, // no routine set: ASCII
        {vmuUserDefined, UpperAndMark, "É#1"},
    };
    for (const Case& c : cases) {
        // The routine is a global and has to be set before the type changes, since that change
        // translates the keywords again.
        UserUpperCaseProc = c.user;
        // Two rows in a row use vmuUserDefined with different routines, so setting the kind
        // directly would be no change for the second.
        kl.SetUpperCaseType(vmuAscii == c.kind ? vmuAnsi : vmuAscii); // force a change
        kl.SetUpperCaseType(c.kind);
        EXPECT_EQ(kl.KeyEntry(0)->KeywordTrans, U(c.trans)) << c.kind;
        EXPECT_EQ(kl.KeyEntry(1)->KeywordTrans, U("éx2")); // match-case keys keep their text
    }
    // The global would otherwise stay in force for tests that run later in the same process.
    UserUpperCaseProc = nullptr;
}

TEST(KeywordList, StringListFaceAndAssign) {
    TKeywordList kl;
    kl.Add(u"plain"); // through the string-list face: defaults, context 0
    const TKeywordInfo d = kl.getKeyInfo(0);
    EXPECT_EQ(d.ContextNumber, 0);
    EXPECT_EQ(d.Backgnd, clKeyNone);
    EXPECT_EQ(kl.Strings(0), u"plain");

    kl.AddKeyWord(u"k", kWhole, 2, -5, -21, 255, 65280);
    // Scope and Extra are not part of TKeywordInfo, so they can only be set on the entry itself.
    kl.KeyEntry(1)->Scope = 3;
    kl.KeyEntry(1)->Extra = 9;
    TKeywordList copy;
    copy.SetResetKeywords(true);
    copy.Assign(&kl);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.KeyEntry(1)->Scope, 3);
    EXPECT_EQ(copy.KeyEntry(1)->Extra, 9);
    EXPECT_EQ(copy.getKeyInfo(1).Cursor, -21);
    EXPECT_TRUE(copy.ResetKeywords()); // not copied
    // Neither keyword asks for match case, and the whole-word option of the second does not show
    // globally.
    EXPECT_EQ(copy.GlobalWordOptions(), 0);

    // Replaces the entry's attributes as a whole: Scope and Extra, which the record cannot carry,
    // fall back to 0.
    copy.setKeyInfo(1, TKeywordInfo{kCase, 0, 4, 0, clKeyNone, clKeyNone});
    EXPECT_EQ(copy.KeyEntry(1)->Scope, 0);
    EXPECT_EQ(copy.KeyEntry(1)->Extra, 0);

    tk::TStringList words;
    words.SetText(u"a\r\nbb");
    // A source that is a plain string list supplies only the words. The old entries go, and the
    // new ones get default attributes.
    copy.Assign(&words);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.getKeyInfo(1).ContextNumber, 0);
    EXPECT_EQ(copy.LongestKeyword(), 2);
}

// A line is the keyword, "=", then options, style, context, cursor, background and foreground. The
// separator is the first "=" after at least one character, so "=x=1,..." gives "=x" and a lone "="
// gives nothing. The comma after the last number may be missing.
TEST(KeywordList, IniLinesLoad) {
    struct Case {
        const char* line;
        const char* keyword; // null: the line is skipped
    } cases[] = {
        {"begin=3,1,100,0,536870911,16711680,0,0,", "begin"},
        {"=x=1,0,5,0,-1,-16777201", "=x"}, // a leading "=" belongs to the keyword
        {" sp =0,0,1,0,0,0,", " sp "},     // no trimming
        {"no separator", nullptr},
        {"=", nullptr},
    };
    for (const Case& c : cases) {
        tk::TStringList ini;
        ini.Add(U(c.line));
        TKeywordList kl;
        kl.LoadFromIniStrings(&ini);
        if (!c.keyword) {
            EXPECT_EQ(kl.Count(), 0) << c.line;
            continue;
        }
        ASSERT_EQ(kl.Count(), 1) << c.line;
        EXPECT_EQ(kl.Strings(0), U(c.keyword));
    }
    tk::TStringList ini;
    ini.SetText(u"=x=1,0,5,0,-1,-16777201");
    TKeywordList kl;
    kl.LoadFromIniStrings(&ini);
    const TKeywordInfo i = kl.getKeyInfo(0);
    EXPECT_EQ(i.Options, kCase);
    EXPECT_EQ(i.ContextNumber, 5);
    EXPECT_EQ(i.Backgnd, -1);
    EXPECT_EQ(i.Foregnd, -16777201);
    // A null source still empties the list, which held one keyword until here.
    kl.LoadFromIniStrings(nullptr);
    EXPECT_EQ(kl.Count(), 0);
}

TEST(KeywordList, BadIniNumberRaisesAndKeepsEarlierEntries) {
    // Three ways to fail: too few numbers, a field that is no number, and an empty field.
    for (const char* bad : {"three=1,2", "x=1,2,z,0,0,0,", "y=1,,3,4,5,6,"}) {
        tk::TStringList ini;
        ini.Add(u"one=0,0,1,0,0,0,");
        ini.Add(U(bad));
        ini.Add(u"two=0,0,1,0,0,0,");
        TKeywordList kl;
        EXPECT_THROW(kl.LoadFromIniStrings(&ini), tk::EConvertError) << bad;
        // Loading stops at the bad line: "one" is kept and "two" is never reached.
        ASSERT_EQ(kl.Count(), 1) << bad;
        EXPECT_EQ(kl.LongestKeyword(), 3); // the bracket was closed: derived data is current
        // A bracket left open by the exception would keep the new keyword's translated text stale.
        kl.AddKeyWord(u"more", 0, 0, 1, 0, 0, 0);
        EXPECT_EQ(kl.KeyEntry(1)->KeywordTrans, u"MORE");
    }
}

TEST(KeywordList, IniRoundTripKeepsAttributesButNotExtra) {
    TKeywordList kl;
    kl.AddKeyWord(u"begin", kCase | kWhole, 1, 100, 0, clKeyNone, 16711680);
    kl.AddKeyWord(u"sys", WordOpt(woFirstNonBlank), 15, -3, -12, -16777211, 0);
    kl.KeyEntry(1)->Scope = 4;
    kl.KeyEntry(1)->Priority = 6;
    kl.KeyEntry(1)->Extra = 8;
    tk::TStringList ini;
    // Saving replaces the contents of the target, so this line must not appear in the result.
    ini.Add(u"old line");
    kl.SaveToIniStrings(&ini);
    // Options are written as the sum of their bits: match case 1 and whole words 2 make 3. Scope
    // and Priority follow the six attributes as the seventh and eighth number, and the 8 stored in
    // Extra shows up nowhere.
    const std::vector<UnicodeString> expected = {u"begin=3,1,100,0,536870911,16711680,0,0,",
                                                 u"sys=8,15,-3,-12,-16777211,0,4,6,"};
    EXPECT_EQ(Lines(ini), expected);

    TKeywordList back;
    back.LoadFromIniStrings(&ini);
    ASSERT_EQ(back.Count(), 2);
    const TKeywordInfo a = kl.getKeyInfo(1), b = back.getKeyInfo(1);
    EXPECT_EQ(std::make_tuple(a.Options, a.Style, a.ContextNumber, a.Cursor, a.Backgnd, a.Foregnd),
              std::make_tuple(b.Options, b.Style, b.ContextNumber, b.Cursor, b.Backgnd, b.Foregnd));
    // A plain list reads neither Scope nor Priority, and Extra is never written.
    EXPECT_EQ(back.KeyEntry(1)->Scope, 0);
    EXPECT_EQ(back.KeyEntry(1)->Priority, 0);
    EXPECT_EQ(back.KeyEntry(1)->Extra, 0);
    kl.SaveToIniStrings(nullptr); // ignored
}
