// The extended highlighter's component face: lists in text form, separators, the sub-highlighter link,
// vetoes, chained keys, streaming and registration.
#include "HighlightDump.h"
#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/highlighters/CPPHilit.h"
#include "VelaMemo/highlighting/KeyEngineWork.h"
#include "VelaMemo/toolkit/rtl/Filer.h"

#include <gtest/gtest.h>

using namespace vela;
using namespace vela::test;

namespace {

constexpr TWordOptions kWhole = WordOpt(woMatchCase) | WordOpt(woWholeWordsOnly);

// The callers pass get() of the returned temporary, which lives to the end of that full statement
// and so outlasts the load.
std::unique_ptr<tk::TStringList> Lines(std::initializer_list<const char*> lines) {
    auto s = std::make_unique<tk::TStringList>();
    for (const char* l : lines) s->Add(U(l));
    return s;
}

// Prints a context as the character with that code, so the keys in these tests use letters as
// contexts. Lines are joined without a separator, and a dot stands for no context. The highlighter
// is detached at the end because the memo dies here while the caller goes on using the
// highlighter.
std::string Contexts(const std::string& text, TVelaHighlighter& h) {
    auto memo = MemoWith(text);
    memo->SetHighlighter(&h);
    ParseAll(*memo);
    std::string out;
    for (const auto& line : Attributes(*memo))
        for (const CharAttr& a : line) out += a.context ? static_cast<char>(a.context) : '.';
    memo->SetHighlighter(nullptr);
    return out;
}

} // namespace

TEST(ExtKeywordList, TextFormTakesScopeAndPriorityWhenTheLineHoldsThem) {
    TExtKeywordList list;
    // The first line has eight numbers, of which the last two are scope 100 and priority 7; the
    // second stops after six, so both fall back to 0. A trailing comma adds no value.
    list.LoadFromIniStrings(Lines({"one=3,1,10,0,-1,255,100,7,", "two=3,1,11,0,-1,255"}).get());
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.getScope(0), 100);
    EXPECT_EQ(list.getPriority(0), 7);
    EXPECT_EQ(list.getScope(1), 0);
    EXPECT_EQ(list.getPriority(1), 0);
    // What the list writes, it reads back.
    tk::TStringList saved;
    list.SaveToIniStrings(&saved);
    TExtKeywordList again;
    again.LoadFromIniStrings(&saved);
    EXPECT_EQ(again.getScope(0), 100);
    EXPECT_EQ(again.getPriority(0), 7);
    // A field that is not a number raises an exception instead of being read as 0.
    EXPECT_THROW(list.LoadFromIniStrings(Lines({"bad=3,x,1,0,0,0"}).get()), tk::Exception);
}

TEST(ExtStartStopList, SeventhNumberIsTheRangeOptionsOnlyBesideScopeAndPriority) {
    TExtStartStopList list;
    // With nine numbers the seventh is the set of range options, here 6 for ssoDelStop with
    // ssoCollapsible, followed by scope and priority. With seven numbers, 1 gives ssoParStop and 0
    // gives no option. A bar in the name parts start from stop key; without one the stop key is
    // empty.
    list.LoadFromIniStrings(
        Lines({"$=0,0,1,0,-1,255,6,100,5,", "//=0,0,2,0,-1,255,1", "/*|*/=0,0,3,0,-1,255,0"}).get());
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0)->ssOptions, SSOpt(ssoDelStop) | SSOpt(ssoCollapsible));
    EXPECT_EQ(list.getScope(0), 100);
    EXPECT_EQ(list.getPriority(0), 5);
    EXPECT_EQ(list.Items(1)->ssOptions, SSOpt(ssoParStop));
    EXPECT_EQ(list.Items(1)->StopKeyStr, u"");
    EXPECT_EQ(list.Items(2)->ssOptions, 0);
    EXPECT_EQ(list.Items(2)->StopKeyStr, u"*/");
}

TEST(ExtHighlighter, SeparatorsListTheDelimitersFromCode27) {
    TExtHighlighter h(nullptr);
    EXPECT_EQ(h.Separators(), u" ,.;"); // the tab is a delimiter too, below 27
    EXPECT_TRUE(h.Delimiters()[9]);
    h.SetSeparators(u"+-");
    EXPECT_EQ(h.Separators(), u"+-");
    // Setting the separators replaces the delimiters from code 27 up and leaves 0 to 26 in place.
    // The space, code 32, is not in "+-" and so stops being a delimiter.
    for (int c = 0; c <= 26; ++c) EXPECT_TRUE(h.Delimiters()[c]) << c;
    EXPECT_FALSE(h.Delimiters()[' ']);
}

TEST(ExtHighlighter, CircularSubHighlighterChainIsRefused) {
    TExtHighlighter a(nullptr), b(nullptr), c(nullptr);
    a.SetSubHighlighter(&b);
    b.SetSubHighlighter(&c);
    try {
        // The links a to b to c already exist, so this one would close a ring. It is refused
        // before it is stored, and c keeps a null link.
        c.SetSubHighlighter(&a);
        FAIL() << "no exception";
    } catch (const tk::Exception& e) {
        EXPECT_EQ(e.Message(), u"Circular highlighting references");
    }
    EXPECT_EQ(c.SubHighlighter(), nullptr);
    // A link to itself is the shortest ring; the refusal leaves the earlier link to b in place.
    EXPECT_THROW(a.SetSubHighlighter(&a), tk::Exception);
    EXPECT_EQ(a.SubHighlighter(), &b);
}

TEST(ExtHighlighter, FreedHighlightersLeaveTheirUsersWorking) {
    TExtHighlighter a(nullptr);
    // Created with new because the test deletes it itself while `a` still refers to it.
    auto* sub = new TExtHighlighter(nullptr);
    sub->Keywords()->AddExtKeyWord(u"if", kWhole, 1, 'I', 0, 0, 0, clKeyNone, 255);
    a.SetSubHighlighter(sub);
    EXPECT_EQ(Contexts("if x", a), "II..");
    // Deleting the sub-highlighter must clear the link in `a`; otherwise the next parse would call
    // a dead object.
    delete sub;
    EXPECT_EQ(a.SubHighlighter(), nullptr);
    EXPECT_EQ(Contexts("if x", a), "....");

    auto memo = MemoWith("int x; /* c */");
    auto* cpp = new TCPPHighlighter(nullptr);
    memo->SetHighlighter(cpp);
    ParseAll(*memo);
    delete cpp;
    EXPECT_EQ(memo->Highlighter(), nullptr);
    // The edit, ReApplyKeywords and the parse each give the memo a chance to reach the deleted
    // highlighter. The contexts it had set must be gone as well.
    EditAndReparse(*memo, 0, 3, u"long");
    memo->ReApplyKeywords();
    ParseAll(*memo);
    for (const auto& line : Attributes(*memo))
        for (const CharAttr& c : line) EXPECT_EQ(c.context, 0);
}

TEST(ExtHighlighter, InactiveListsStillAskTheSubHighlighter) {
    TExtHighlighter a(nullptr), b(nullptr);
    a.Keywords()->AddExtKeyWord(u"x", kWhole, 1, 'X', 0, 0, 0, clKeyNone, 255);
    b.Keywords()->AddExtKeyWord(u"y", kWhole, 1, 'Y', 0, 0, 0, clKeyNone, 255);
    a.SetSubHighlighter(&b);
    EXPECT_EQ(Contexts("x y", a), "X.Y");
    // Active governs a's own lists: x loses its colour, but the text is still offered to b, which
    // finds y.
    a.SetActive(false);
    EXPECT_EQ(Contexts("x y", a), "..Y");
}

TEST(ExtHighlighter, EventsMayVetoEachMatch) {
    TExtHighlighter h(nullptr);
    h.Keywords()->AddExtKeyWord(u"no", kWhole, 1, 'K', 0, 0, 0, clKeyNone, 255);
    h.Keywords()->AddExtKeyWord(u"ok", kWhole, 1, 'K', 0, 0, 0, clKeyNone, 255);
    h.StartStopKeys()->AddExStartStopKey(u"(", u")", 0, 0, 'R', 0, 0, 0, clKeyNone, 255, 0);
    std::vector<int32_t> seen;
    // `k` is the index of the keyword in the list and the two navigators enclose the match, here
    // two characters. Refusing index 0 leaves "no" plain while "ok" is coloured.
    h.OnKeyword = [&](tk::TObject* sender, TVelaNavigator* a, TVelaNavigator* b, int32_t k, bool& accept) {
        EXPECT_EQ(sender, &h);
        EXPECT_EQ(b->Pos() - a->Pos(), 2);
        seen.push_back(k);
        accept = k != 0;
    };
    // Only the second ")" closes a range.
    int stops = 0;
    // The ")" at position 8 is refused, so the range opened at 6 runs on to the one at 11.
    h.OnStop = [&](tk::TObject*, TVelaNavigator*, TVelaNavigator*, int32_t, bool& accept) {
        accept = ++stops > 1;
    };
    EXPECT_EQ(Contexts("no ok (a) b)", h), "...KK.RRRRRR");
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1}));
    // A start refused by OnStart is not opened.
    h.OnStart = [](tk::TObject*, TVelaNavigator* a, TVelaNavigator* b, int32_t, bool& accept) {
        EXPECT_EQ(b, nullptr);
        accept = a->Pos() > 0;
    };
    // OnStop is still attached; starting from 1, its next count is 2, so it accepts from the first
    // call on.
    stops = 1;
    EXPECT_EQ(Contexts("(a) (b)", h), "....RRR");
}

TEST(ExtHighlighter, EqualStartAndStopCloseInsteadOfNesting) {
    TExtHighlighter h(nullptr);
    // This priority lets the key apply inside its own range too, so the second quote could be read
    // as a new start. It has to be taken as the stop. The last quote has no partner, and its range
    // runs to the end of the text.
    h.StartStopKeys()->AddExStartStopKey(u"\"", u"\"", 0, 0, 'S', 0, vmPriorityEverywhere, 0, clKeyNone, 255,
                                         0);
    EXPECT_EQ(Contexts("a \"b\" c \"d", h), "..SSS...SS");
}

TEST(ExtHighlighter, ChainedKeyContinuesTheRangeOfTheKeyBeforeIt) {
    TExtHighlighter h(nullptr);
    h.StartStopKeys()->AddExStartStopKey(u"<", u">", 0, 0, 'A', 0, 0, 0, clKeyNone, 255, 0);
    h.StartStopKeys()->AddExStartStopKey(u"<", u"/", 0, 0, 'B', 0, 0, 0, clKeyNone, 255, 0);
    // A key of another scope does not continue the chain.
    h.StartStopKeys()->AddExStartStopKey(u"<", u"!", 0, 0, 'C', 5, 0, 0, clKeyNone, 255, 0);
    // After ">" closes A, the second key, which has the same start and scope, takes over at once
    // without a new "<" and colours "b/" as B. The third key has scope 5, so the "c" stays plain.
    EXPECT_EQ(Contexts("x<a>b/c", h), ".AAABB.");
}

TEST(ExtHighlighter, ComponentStreamKeepsListsAndProperties) {
    TExtHighlighter h(nullptr);
    h.SetName(u"Ext1");
    h.SetActive(false);
    h.SetSeparators(u" +");
    h.Keywords()->AddExtKeyWord(u"one", kWhole, 1, 10, 100, 7, 0, clKeyNone, 255);
    h.StartStopKeys()->AddExStartStopKey(u"$", u"", 0, 2, 3, 4, 5, 0, 0xFF00, 255,
                                         SSOpt(ssoDelStop) | SSOpt(ssoCollapsible));
    tk::TMemoryStream s;
    tk::WriteComponent(s, &h);
    s.SetPosition(0);
    TExtHighlighter back(nullptr);
    tk::ReadComponent(s, &back);
    EXPECT_FALSE(back.Active());
    EXPECT_EQ(back.Separators(), u" +");
    tk::TStringList a, b;
    h.Keywords()->SaveToIniStrings(&a);
    // Comparing the text forms of the lists checks at once each attribute that this form carries,
    // without naming them one by one.
    back.Keywords()->SaveToIniStrings(&b);
    EXPECT_EQ(a.Text(), b.Text());
    h.StartStopKeys()->SaveToIniStrings(&a);
    back.StartStopKeys()->SaveToIniStrings(&b);
    EXPECT_EQ(a.Text(), b.Text());
}

TEST(ExtHighlighter, RegistrationPutsTheNumberHighlighterOnThePalette) {
    RegisterExtHighlighters();
    EXPECT_EQ(tk::PalettePageOf(u"TNumberHighlighter"), u"VelaMemo");
    // Registered as a class, so it can be found by name for streaming, but given no palette page;
    // an empty string means none.
    EXPECT_EQ(tk::PalettePageOf(u"TCPPHighlighter"), u"");
    EXPECT_TRUE(tk::GetClass(u"TCPPHighlighter"));
    EXPECT_TRUE(tk::GetClass(u"TExtHighlighter"));
}

TEST(ExtHighlighter, ReApplyKeysShowsListChangesInEveryAttachedControl) {
    // The highlighter keeps the controls it styles: real controls, not bare hosts.
    TExtHighlighter h(nullptr);
    TVelaMemo a(nullptr), b(nullptr);
    a.SetText(u"if x");
    b.SetText(u"x if");
    a.SetHighlighter(&h);
    b.SetHighlighter(&h);
    // Parses the control first and then reads the first paragraph, so a result reflects the keys
    // in force at the call.
    auto contexts = [](TVelaMemo& m) {
        m.DoDynParse(0, m.ParagraphCount() - 1, false);
        ParInfo& par = *m.IParList()->Par(0);
        std::string out;
        int32_t j = 0;
        for (int32_t x = 0; x < GetParLength(par); ++x) {
            const DynInfoRec& d = keyengine::GoverningAt(par, x, j);
            out += d.Active() && d.Context != 0 ? static_cast<char>(d.Context) : '.';
        }
        return out;
    };
    EXPECT_EQ(contexts(a), "....");
    h.Keywords()->AddExtKeyWord(u"if", kWhole, 1, 'I', 0, 0, 0, clKeyNone, 255);
    // Both controls were already parsed without the keyword. One call on the highlighter has to
    // reach them both, not just the control attached last.
    h.ReApplyKeys();
    EXPECT_EQ(contexts(a), "II..");
    EXPECT_EQ(contexts(b), "..II");
    a.SetHighlighter(nullptr);
    b.SetHighlighter(nullptr);
}
