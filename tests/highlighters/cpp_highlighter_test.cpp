// The C++ and number highlighters: token classes and their changes, the "ModFormats" stream data, and the
// number rules.
#include "HighlightDump.h"
#include "VelaMemo/highlighters/CPPHilit.h"
#include "VelaMemo/toolkit/rtl/Filer.h"

#include <gtest/gtest.h>

using namespace vela;
using namespace vela::test;

namespace {

// Bit values of a keyword's style byte. The tests below write the alternate font as a plain 0x20,
// so italic plus alternate font is 0x22.
constexpr TKeyFontStyles kBold = 1, kItalic = 2, kUnderline = 4;

// Hands out a reference into the highlighter's own list, so a call after a change reads the new
// values; don't keep it beyond the highlighter.
const TKeywordInfo& Keyword(TCPPHighlighter& h, int32_t i) {
    return h.Keywords()->KeyEntry(i)->BasicPart;
}

// A stream of a TCPPHighlighter named "Cpp" whose only data is "ModFormats", written by `body`.
template <class Body> void WriteModFormats(tk::TMemoryStream& s, Body body) {
    // The order of the writes is the stream format: signature, class name, component name, then
    // property name and value. The reader meets them in this sequence, so a body must write just
    // the list items and leave the two list marks to this function.
    tk::TWriter w(s);
    w.WriteSignature();
    w.WriteStr(u"TCPPHighlighter");
    w.WriteStr(u"Cpp");
    w.WriteStr(u"ModFormats"); // a property name is a short string
    w.WriteListBegin();
    body(w);
    w.WriteListEnd();
    // The first null ends the property list and the second ends the list of child components;
    // without both the reader would run off the end of the stream.
    w.WriteValue(tk::vaNull);
    w.WriteValue(tk::vaNull);
}

} // namespace

TEST(CPPHighlighter, KeywordsAndKeysAreTheBuiltInOnes) {
    TCPPHighlighter h(nullptr);
    // ASSERT rather than EXPECT, because the lookups below go up to index 96 and need a list of at
    // least 97 entries.
    ASSERT_EQ(h.Keywords()->Count(), TCPPHighlighter::kKeywordCount);
    EXPECT_EQ(h.Keywords()->getKeywords(0), u"__rrti");
    EXPECT_EQ(h.Keywords()->getKeywords(35), u"unsigned __int64");
    EXPECT_EQ(h.Keywords()->getKeywords(96), u"__asm");
    const TKeywordInfo& k = Keyword(h, 50);
    EXPECT_EQ(k.Options, WordOpt(woMatchCase) | WordOpt(woWholeWordsOnly));
    EXPECT_EQ(k.Style, kBold);
    EXPECT_EQ(k.ContextNumber, 1);
    ASSERT_EQ(h.StartStopKeys()->Count(), 4);
    EXPECT_EQ(h.StartStopKeys()->Items(3)->StartKeyStr, u"/*");
    EXPECT_EQ(h.StartStopKeys()->Items(3)->Attributes.Foregnd, 0x008000);
    // Made at run time, the block comment keeps the key's own colour until the token class changes.
    EXPECT_EQ(h.CommentMultiLine()->Foreground(), 0x800000);
    // Changing the token class is what copies its colour into key 3; until here the key held
    // 0x008000 while the class said 0x800000.
    h.CommentMultiLine()->SetForeground(0x123456);
    EXPECT_EQ(h.StartStopKeys()->Items(3)->Attributes.Foregnd, 0x123456);
    // The Numbers class has no key in the list: its change goes to the separate number
    // highlighter.
    h.Numbers()->SetAltFont(true);
    EXPECT_TRUE(h.NumberHighlighter()->AltFont());
}

TEST(CPPHighlighter, KeywordStyleChangeKeepsCustomisedBits) {
    TCPPHighlighter h(nullptr);
    // Bold is the class's current style and underline the customised part. When the class goes
    // from bold to italic, 1|4 becomes 2|4: the class's old bit is replaced and the underline
    // stays. Entry 6 had bold alone and ends as italic alone.
    h.Keywords()->KeyEntry(5)->BasicPart.Style = kBold | kUnderline;
    h.CPPKeywords()->SetStyle(tk::TFontStyles{tk::fsItalic});
    EXPECT_EQ(Keyword(h, 5).Style, kItalic | kUnderline);
    EXPECT_EQ(Keyword(h, 6).Style, kItalic);
    h.CPPKeywords()->SetForeground(0xFF);
    EXPECT_EQ(Keyword(h, 6).Foregnd, 0xFF);
    // A change of one colour leaves the other as it was, here -1.
    EXPECT_EQ(Keyword(h, 6).Backgnd, -1);
    h.CPPKeywords()->SetAltFont(true);
    EXPECT_EQ(Keyword(h, 6).Style, kItalic | 0x20);
}

TEST(CPPHighlighter, DesignTimeKeywordChangeAsksFirst) {
    TCPPHighlighter h(nullptr);
    // In design mode a change of the keyword class is first put to ConfirmFunc, and its answer
    // decides whether the keywords and the class take the new value.
    h.SetDesigning(true);
    std::vector<UnicodeString> asked;
    bool answer = false;
    // ConfirmFunc outlives this test, and the lambda refers to the locals `asked` and `answer`, so
    // it must be removed before they go out of scope.
    ConfirmFunc = [&](const UnicodeString& msg) {
        asked.push_back(msg);
        return answer;
    };
    h.CPPKeywords()->SetStyle(tk::TFontStyles{tk::fsUnderline});
    EXPECT_EQ(h.CPPKeywords()->Style(), tk::TFontStyles{tk::fsBold}); // refused: set back
    EXPECT_EQ(Keyword(h, 0).Style, kBold);
    answer = true;
    h.CPPKeywords()->SetForeground(0xFF);
    EXPECT_EQ(Keyword(h, 0).Foregnd, 0xFF);
    // Cleared ahead of the ASSERT below, which can leave the test early and would otherwise leave
    // a callback with dangling references.
    ConfirmFunc = nullptr;
    // One question per change, the refused one included; style and colour have their own wording.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], u"Are you sure you want to change the style of all your keywords?");
    EXPECT_EQ(asked[1], u"Are you sure you want to change the color of all your keywords?");
}

TEST(CPPHighlighter, ModFormatsAndTokenClassesRoundTrip) {
    TCPPHighlighter h(nullptr);
    h.SetName(u"Cpp");
    h.Strings()->SetStyle(tk::TFontStyles{tk::fsBold});
    h.Directives()->SetBackground(0x00FF00);
    h.CommentMultiLine()->SetAltFont(true);
    h.Numbers()->SetForeground(0x00AA00);
    // Written straight into the entry, past the token class, so entry 3 now differs from
    // CPPKeywords and has to travel in "ModFormats".
    h.Keywords()->KeyEntry(3)->BasicPart.Style = kUnderline;
    h.Keywords()->KeyEntry(3)->BasicPart.Foregnd = 0x0000AA;
    tk::TMemoryStream s;
    tk::WriteComponent(s, &h);
    // Writing leaves the position at the end, so the stream must be rewound before it is read.
    s.SetPosition(0);
    TCPPHighlighter back(nullptr);
    tk::ReadComponent(s, &back);
    EXPECT_EQ(back.Strings()->Style(), tk::TFontStyles{tk::fsBold});
    EXPECT_EQ(back.Directives()->Background(), 0x00FF00);
    EXPECT_TRUE(back.CommentMultiLine()->AltFont());
    EXPECT_EQ(back.Numbers()->Foreground(), 0x00AA00);
    // The customised keyword keeps its attributes after Loaded, the others follow CPPKeywords.
    EXPECT_EQ(Keyword(back, 3).Style, kUnderline);
    EXPECT_EQ(Keyword(back, 3).Foregnd, 0x0000AA);
    EXPECT_EQ(Keyword(back, 4).Style, kBold);
    // Loaded hands the token classes to their keys.
    EXPECT_EQ(back.StartStopKeys()->Items(0)->Attributes.Style, kBold);
    EXPECT_EQ(back.StartStopKeys()->Items(2)->Attributes.Backgnd, 0x00FF00);
    EXPECT_EQ(back.StartStopKeys()->Items(3)->Attributes.Style, kItalic | 0x20);
    // The first test reads 0x008000 from this key on a highlighter that was merely constructed.
    // Loading replaces it with the token class's own 0x800000, though that colour was not changed
    // before saving.
    EXPECT_EQ(back.StartStopKeys()->Items(3)->Attributes.Foregnd, 0x800000);
    EXPECT_EQ(back.NumberHighlighter()->Foreground(), 0x00AA00);
}

TEST(CPPHighlighter, ModFormatsEntryOutsideTheListIsIgnored) {
    tk::TMemoryStream s;
    WriteModFormats(s, [](tk::TWriter& w) {
        // A record is seven integers. The first is the keyword index, the third ends up in Style
        // and the last in Foregnd, as the checks on entry 7 show. The record for 500 must still be
        // consumed whole, or the next one would be read from the wrong place.
        for (int32_t v : {500, 3, 4, 1, 0, -1, 255}) w.WriteInteger(v);
        for (int32_t v : {7, 3, 4, 1, 0, -1, 255}) w.WriteInteger(v);
    });
    s.SetPosition(0);
    TCPPHighlighter h(nullptr);
    tk::ReadComponent(s, &h);
    EXPECT_EQ(Keyword(h, 7).Style, kUnderline);
    EXPECT_EQ(Keyword(h, 7).Foregnd, 255);
}

TEST(CPPHighlighter, MalformedModFormatsRaiseAReadErrorAndKeepTheDefaults) {
    const std::function<void(tk::TWriter&)> bodies[] = {
        [](tk::TWriter& w) {
            // A complete record for entry 3, followed by one that has a string where its second
            // integer belongs.
            for (int32_t v : {3, 3, 4, 1, 0, -1, 255}) w.WriteInteger(v);
            w.WriteInteger(4);
            w.WriteString(u"not a number");
        },
        [](tk::TWriter& w) {
            for (int32_t v : {3, 3, 4}) w.WriteInteger(v); // cut short by the end of the list
        },
    };
    for (const auto& body : bodies) {
        tk::TMemoryStream s;
        WriteModFormats(s, body);
        s.SetPosition(0);
        // A new highlighter for each stream, so the defaults checked below can't be left over from
        // the other body.
        TCPPHighlighter h(nullptr);
        EXPECT_THROW(tk::ReadComponent(s, &h), tk::EReadError);
        // In the first stream the record for entry 3 was complete, yet it is not applied either: a
        // list that fails part way changes nothing here.
        EXPECT_EQ(Keyword(h, 3).Style, kBold);
        EXPECT_EQ(Keyword(h, 3).Foregnd, -1);
    }
}

TEST(NumberHighlighter, WordsThatAreNumbers) {
    struct Case {
        const char16_t* word;
        bool plain, cType;
    };
    // A bare prefix counts as a number: "$" in both modes, "0x" in C mode. The C prefix needs a
    // small x, so "0X1F" fails, while the digits after "$" may have either case. A wrong digit
    // after the prefix, as in "$FG", refuses the whole word.
    const Case cases[] = {
        {u"12", true, true},    {u"007", true, true},    {u"x1", false, false}, {u"1x", false, false},
        {u"0x1F", false, true}, {u"0X1F", false, false}, {u"0x", false, true},  {u"$FF", true, true},
        {u"$ff", true, true},   {u"$FG", false, false},  {u"$", true, true},    {u"0x1G", false, false},
    };
    TNumberHighlighter h(nullptr);
    for (const Case& c : cases) {
        const int32_t n = static_cast<int32_t>(std::u16string_view(c.word).size());
        // The same highlighter serves all cases, so the mode is set before each check and not
        // carried over from the previous word.
        h.SetCTypeHex(false);
        EXPECT_EQ(h.IsNumber(c.word, n), c.plain) << tk::UnicodeToUtf8(c.word);
        h.SetCTypeHex(true);
        EXPECT_EQ(h.IsNumber(c.word, n), c.cType) << tk::UnicodeToUtf8(c.word);
    }
}

TEST(NumberHighlighter, ScopePriorityAndQueryDecideWhereNumbersAreColoured) {
    auto run = [](TNumberHighlighter& h) {
        auto memo = MemoWith("1 ( 2 ) 3");
        // This range belongs to the memo's own list, not to the highlighter; its context 'R' is
        // what the scope set below refers to.
        memo->StartStopKeys()->AddStartStopKey(u"(", u")", 0, 0, 'R', 0, clKeyNone, clKeyNone, false);
        memo->SetHighlighter(&h);
        ParseAll(*memo);
        std::string out;
        const auto attributes = Attributes(*memo);
        // 3000 is the number highlighter's default context, printed as N; another context prints r
        // and none prints a dot.
        for (const CharAttr& a : attributes[0]) out += a.context == 3000 ? 'N' : a.context ? 'r' : '.';
        memo->SetHighlighter(nullptr);
        return out;
    };
    TNumberHighlighter h(nullptr);
    // With scope 0 the 1 and the 3 are coloured but the 2 inside the brackets is not.
    EXPECT_EQ(run(h), "N.rrrrr.N");
    // Scope 'R' turns this round: the 2 at position 4 is coloured and the outer numbers are not.
    h.SetScope('R');
    EXPECT_EQ(run(h), "..rrNrr..");
    // The scope is still 'R', but with priority 1 the numbers outside the range are coloured as
    // well.
    h.SetPriority(1);
    EXPECT_EQ(run(h), "N.rrNrr.N");
    std::vector<int16_t> scopes;
    // The hook gets the context at the number and has the last word: it refuses scope 0, which
    // removes the outer two again.
    h.OnQueryHilit = [&](tk::TObject*, int16_t scope, bool& doHilit) {
        scopes.push_back(scope);
        doHilit = scope != 0;
    };
    EXPECT_EQ(run(h), "..rrNrr..");
    EXPECT_FALSE(scopes.empty());
}

TEST(NumberHighlighter, PublishedDefaults) {
    TNumberHighlighter h(nullptr);
    EXPECT_EQ(h.ContextNum(), 3000);
    EXPECT_EQ(h.Foreground(), 255);
    EXPECT_EQ(h.Background(), tk::clNone);
    EXPECT_FALSE(h.CTypeHex());
    h.SetName(u"Nb");
    // Both values set here differ from the defaults checked above, so a property lost in the
    // stream would show.
    h.SetCTypeHex(true);
    h.SetContextNum(12);
    tk::TMemoryStream s;
    tk::WriteComponent(s, &h);
    s.SetPosition(0);
    TNumberHighlighter back(nullptr);
    tk::ReadComponent(s, &back);
    EXPECT_TRUE(back.CTypeHex());
    EXPECT_EQ(back.ContextNum(), 12);
}
