/*
 * Tests the start/stop key list by itself, with no memo or text. Keys go in through
 * AddStartStopKey or from INI lines, and the tests then read what the list derives from them:
 * links between keys with one start key, lengths, upper-case forms and the edges that need a
 * delimiter check. Much of this depends on the order of adding, and an added key makes an earlier
 * CheckDelimiters call out of date.
 */
#include "VelaMemo/highlighting/StartStopKeyList.h"

#include "VelaMemo/toolkit/rtl/StringList.h"

#include <gtest/gtest.h>

using namespace vela;
using tk::U;

namespace {

constexpr TWordOptions kCase = WordOpt(woMatchCase);
constexpr TWordOptions kWhole = WordOpt(woWholeWordsOnly);

// Context 10, style 0 and the unset colours are the same for each key, so tests differ only in
// strings, options and paragraph end.
int32_t Add(TStartStopKeyList& l, const UnicodeString& start, const UnicodeString& stop, TWordOptions o = 0,
            bool endAtPar = false) {
    return l.AddStartStopKey(start, stop, o, 0, 10, 0, clKeyNone, clKeyNone, endAtPar);
}

} // namespace

TEST(StartStopKeyList, KeysWithOneStartKeyFormAChain) {
    TStartStopKeyList l;
    Add(l, u"/*", u"*/");
    Add(l, u"'", u"'");
    Add(l, u"/*", u"!*/");
    Add(l, u"/*", u"?*/");
    Add(l, u"/*", u"*/", kCase); // other options: no chain
    Add(l, u"/", u"/");
    EXPECT_EQ(l.Items(0)->Previous, -1);
    EXPECT_EQ(l.Items(2)->Previous, 0);
    EXPECT_EQ(l.Items(3)->Previous, 0); // a third key points to the first as well
    EXPECT_EQ(l.Items(4)->Previous, -1);
    // A shorter key added after a longer one that begins with it must look at the longer one's length.
    EXPECT_EQ(l.Items(5)->StartCheckLen, 2);
    Add(l, u"//", u"");
    EXPECT_EQ(l.Items(6)->StartCheckLen, 2);
    EXPECT_EQ(l.Items(5)->StartCheckLen, 2); // existing keys keep their check length
    EXPECT_EQ(l.LongestStartKey(), 2);
    // Seven keys take the indexes 0 to 6, so 7 is the first one out of range.
    EXPECT_THROW(l.Items(7), tk::ERangeError);
}

TEST(StartStopKeyList, LengthsOptionsAndCase) {
    TStartStopKeyList l;
    // An empty list reports match case. The first key without that option takes it away, and
    // clearing the list brings it back.
    EXPECT_EQ(l.GlobalWordOptions(), kCase);
    Add(l, u"rem", u"", WordOpt(woFirstNonBlank), true);
    EXPECT_EQ(l.LongestStopKey(), 2); // a paragraph end closes like a two-character key
    EXPECT_EQ(l.GlobalWordOptions(), WordOpt(woFirstNonBlank));
    EXPECT_EQ(l.Items(0)->StartKey, u"REM");
    EXPECT_EQ(l.Items(0)->StartKeyStr, u"rem");
    EXPECT_TRUE(HasSSOpt(l.Items(0)->ssOptions, ssoParStop));
    Add(l, U("ä<"), U(">ä"), kCase);
    l.SetUpperCaseType(vmuAnsi);
    EXPECT_EQ(l.Items(1)->StartKey, U("ä<")); // match-case keys are left alone
    Add(l, U("ö<"), U(">ö"));
    EXPECT_EQ(l.Items(2)->StopKey, U(">Ö"));
    // A change of type converts keys already in the list again. Only vmuAnsi has a capital for
    // "ö", so ">Ö" falls back to ">ö".
    l.SetUpperCaseType(vmuAscii);
    EXPECT_EQ(l.Items(2)->StopKey, U(">ö"));
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.GlobalWordOptions(), kCase);
}

TEST(StartStopKeyList, DelimiterChecksDependOnTheKeyEdges) {
    TStartStopKeyList l;
    Add(l, u"begin", u"end", kWhole);
    Add(l, u"<b", u"/>", kWhole);
    Add(l, u"rem", u"", kWhole, true);
    Add(l, u"x", u"y"); // without whole words nothing is checked
    EXPECT_FALSE(l.DelChecked());
    l.CheckDelimiters([](char16_t c) { return c == u' ' || c == u'<' || c == u'>' || c == u'/'; });
    EXPECT_TRUE(l.DelChecked());
    // Left and right checks of the start key, then of the stop key. An edge is checked only where
    // the key's own character there is no delimiter: "<b" needs just its right side, "/>" neither
    // side, and an empty stop key has no edges at all.
    struct Want {
        bool sl, sr, pl, pr;
    } want[] = {{true, true, true, true},
                {false, true, false, false},
                {true, true, false, false},
                {false, false, false, false}};
    for (int i = 0; i < 4; ++i) {
        const StartStopInfo& k = *l.Items(i);
        EXPECT_EQ(k.StartLeftCheck, want[i].sl) << i;
        EXPECT_EQ(k.StartRightCheck, want[i].sr) << i;
        EXPECT_EQ(k.StopLeftCheck, want[i].pl) << i;
        EXPECT_EQ(k.StopRightCheck, want[i].pr) << i;
    }
    Add(l, u"a", u"b");
    EXPECT_FALSE(l.DelChecked());
}

TEST(StartStopKeyList, IniLines) {
    tk::TStringList ini;
    // The text before "=" is start key, "|" and stop key. The numbers are options, style, context,
    // cursor, background, foreground and the option value, whose lowest bit is the paragraph stop.
    ini.Add(u"//|=0,2,20,0,536870911,8421504,1,");
    ini.Add(u"#define=0,1,21,0,536870911,255,0,");
    ini.Add(u"no separator here");
    ini.Add(u"/*|*/=1,2,22,-4,65535,0,6,3,4,");
    TStartStopKeyList l;
    // Loading replaces the list. Of the four lines one has no "=" and is skipped, which leaves
    // three keys and not this one.
    Add(l, u"old", u"old");
    l.LoadFromIniStrings(&ini);
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Items(0)->StartKeyStr, u"//");
    EXPECT_EQ(l.Items(0)->StopLen, 0);
    EXPECT_TRUE(HasSSOpt(l.Items(0)->ssOptions, ssoParStop));
    EXPECT_EQ(l.Items(1)->StartKeyStr, u"#define"); // no "|": all of it is the start key
    EXPECT_EQ(l.Items(1)->StopKeyStr, u"");
    EXPECT_FALSE(HasSSOpt(l.Items(1)->ssOptions, ssoParStop));
    // Only the paragraph-stop bit of the option value is taken, and neither Scope nor Priority.
    EXPECT_EQ(l.Items(2)->ssOptions, 0);
    EXPECT_EQ(l.Items(2)->Scope, 0);
    EXPECT_EQ(l.Items(2)->Attributes.Cursor, -4);

    tk::TStringList out;
    l.Items(2)->Scope = 3;
    l.Items(2)->Extra = 77;
    l.SaveToIniStrings(&out);
    ASSERT_EQ(out.Count(), 3);
    EXPECT_EQ(out.Strings(0), u"//|=0,2,20,0,536870911,8421504,1,0,0,");
    // Saving writes Scope and Priority after the option value, though loading ignores them. Extra
    // is not written, so the 77 appears nowhere in the line.
    EXPECT_EQ(out.Strings(2), u"/*|*/=1,2,22,-4,65535,0,0,3,0,");
}

TEST(StartStopKeyList, BadIniNumberRaisesAndKeepsEarlierKeys) {
    tk::TStringList ini;
    ini.Add(u"a|b=0,0,1,0,0,0,0,");
    // Six numbers with no closing comma, where the line above has seven, each followed by one. The
    // error must leave the key from that earlier line in place.
    ini.Add(u"c|d=0,0,1,0,0,0");
    TStartStopKeyList l;
    EXPECT_THROW(l.LoadFromIniStrings(&ini), tk::EConvertError);
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.Items(0)->StopKeyStr, u"b");
}
