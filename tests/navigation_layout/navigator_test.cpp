// The navigator: resolution, its coordinate systems, record stepping, words, text and sections.
#include "text_store/StoreTestUtil.h"

#include <random>

namespace vela::test {
namespace {

DynInfoRec Section(int8_t level, bool collapsible) {
    DynInfoRec r = DefaultDynInfo;
    r.DynStyle = vmdsActive;
    r.CollpsLevel = level;
    if (collapsible) r.CollpsState.Include(vmdCollapsible);
    return r;
}

TEST(Navigator, ResolvesEveryPositionOfALargeText) {
    // More than 32768 paragraphs of uneven length exercise the scaled interpolation.
    std::string text;
    std::mt19937 rng(5);
    for (int k = 0; k < 40000; ++k) text += std::string(rng() % 20, 'x') + "\r\n";
    auto memo = MemoWith(text);
    TParagraphsList& list = *memo->fParagraphs;
    TVelaNavigator nav(memo.get());
    for (int k = 0; k < 20000; ++k) {
        int32_t pos = static_cast<int32_t>(rng() % (list.fTextLen + 1));
        nav.SetPos(pos);
        if (k % 2) nav.Invalidate();
        int32_t p = nav.ParNumber();
        const ParInfo& par = *list.Par(p);
        ASSERT_GE(pos, +par.StartOffset);
        ASSERT_LE(pos, par.StartOffset + GetParLength(par) + 1);
        ASSERT_EQ(nav.ParOffset(), pos - +par.StartOffset);
    }
    // A sequential scan passes every position once, in order.
    TVelaNavigator scan(memo.get());
    int32_t lastPar = 0;
    for (int32_t pos = 0; pos <= list.fTextLen; ++pos) {
        scan.SetPos(pos);
        ASSERT_GE(scan.ParNumber(), lastPar);
        lastPar = scan.ParNumber();
    }
    EXPECT_EQ(lastPar, list.Count() - 1);
}

TEST(Navigator, BreakCharactersAndOffsets) {
    auto memo = MemoWith("ab\r\ncd");
    TVelaNavigator nav(memo.get());
    const char16_t expect[] = {u'a', u'b', 13, 10, u'c', u'd', 13};
    for (int32_t pos = 0; pos <= 6; ++pos) {
        nav.SetPos(pos);
        EXPECT_EQ(nav.Text(), expect[pos]) << pos;
    }
    nav.SetPos(0);
    nav.SetParOffset(10);
    EXPECT_EQ(nav.ParOffset(), 2); // clamped to the paragraph length
    EXPECT_EQ(nav.Pos(), 2);
    nav.SetParNumber(1);
    EXPECT_EQ(nav.Pos(), 4);
    EXPECT_THROW(nav.SetParNumber(2), tk::ERangeError);
    EXPECT_EQ(nav.Line(), u"cd");
    EXPECT_EQ(nav.AnsiText(), u'c');
}

TEST(Navigator, WrapBoundaries) {
    auto memo = MemoWith("aaaa bbbb cccc");
    memo->SetWordWrap(true);
    TParagraphsList& list = *memo->fParagraphs;
    ParInfo& par = *list.Par(0);
    TLinesList lines;
    lines.LLPar = &par;
    lines.SetCount(3);
    int32_t starts[] = {0, 5, 10, 14};
    for (int k = 0; k < 3; ++k) {
        LineInfo* li = lines.GetLinesPointer(k);
        li->Start = starts[k];
        li->Stop = li->JustifyStart = starts[k + 1];
    }
    list.fTrueLineCount = list.fVisibleLineCount = 3;
    CheckAll(list);
    TVelaNavigator nav(memo.get());
    nav.SetPos(2);
    EXPECT_EQ(nav.ParLine(), 0);
    nav.SetPos(5); // forward across the boundary: start of the lower line
    EXPECT_EQ(nav.ParLine(), 1);
    EXPECT_EQ(nav.Col(), 0);
    nav.SetParOffset(5); // with a known line: end of the upper line
    EXPECT_EQ(nav.ParLine(), 0);
    nav.SetParLine(2);
    EXPECT_EQ(nav.ParOffset(), 10);
    nav.SetCol(99);
    EXPECT_EQ(nav.ParOffset(), 14);
    EXPECT_EQ(nav.TrueLineNumber(), 2);
    nav.SetTrueLineNumber(1);
    EXPECT_EQ(nav.Pos(), 5);
    EXPECT_EQ(nav.ParLine(), 1);
    EXPECT_THROW(nav.SetTrueLineNumber(-1), tk::ERangeError);
}

TEST(Navigator, VisibleLinesSkipHiddenParagraphs) {
    auto memo = MemoWith("p0\r\np1\r\np2\r\np3\r\np4\r\np5");
    TParagraphsList& list = *memo->fParagraphs;
    list.MakeCollapsibleBlock(1, 3);
    list.CollapseExpandBlock(1, 1, true);
    CheckAll(list);
    TVelaNavigator nav(memo.get());
    for (int p : {2, 3}) {
        nav.SetParNumber(p);
        EXPECT_EQ(nav.VisibleLineNumber(), 2); // the line of paragraph 4
        EXPECT_FALSE(nav.IsVisible());
    }
    struct Case {
        int32_t line, par;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 4}, Case{3, 5}, Case{9, 5}}) {
        nav.SetParNumber(0);
        nav.SetVisibleLineNumber(c.line);
        EXPECT_EQ(nav.ParNumber(), c.par) << c.line;
        memo->SetWordWrap(true); // the estimate path too
        nav.SetParNumber(5);
        nav.SetVisibleLineNumber(c.line);
        EXPECT_EQ(nav.ParNumber(), c.par) << c.line;
        memo->SetWordWrap(false);
    }
}

TEST(Navigator, DynamicRecordStepping) {
    auto memo = MemoWith("abcd\r\nefgh\r\nijkl");
    TVelaNavigator nav(memo.get());
    auto add = [&](int32_t pos, int ctx) {
        nav.SetPos(pos);
        nav.RightOfDyn();
        DynInfoRec r = DefaultDynInfo;
        r.DynStyle = vmdsActive;
        r.Context = ctx;
        nav.AddDyn(r);
    };
    add(1, 1);
    add(1, 2);
    add(13, 3);
    nav.SetPos(1);
    EXPECT_EQ(nav.DynNb(), 0);
    EXPECT_EQ(nav.Context(), 0);
    nav.RightOfDyn();
    EXPECT_EQ(nav.DynNb(), 2);
    EXPECT_EQ(nav.Context(), 2);
    nav.SetPos(1);
    nav.Invalidate();
    EXPECT_TRUE(nav.AdvanceDyn());
    EXPECT_EQ(nav.Context(), 1);
    EXPECT_TRUE(nav.NextDyn()); // the second record, same offset
    EXPECT_EQ(nav.Context(), 2);
    EXPECT_TRUE(nav.NextDyn()); // into paragraph 2
    EXPECT_EQ(nav.Pos(), 13);
    EXPECT_EQ(nav.Context(), 3);
    EXPECT_FALSE(nav.NextDyn()); // the last record: no move
    EXPECT_EQ(nav.Pos(), 13);
    EXPECT_TRUE(nav.PreviousDyn()); // to paragraph 2's start: the record before the one in effect
    EXPECT_EQ(nav.Pos(), 12);
    EXPECT_TRUE(nav.PreviousDyn());
    EXPECT_EQ(nav.Pos(), 1);
    EXPECT_EQ(nav.Context(), 1);
    nav.SetPos(6);
    EXPECT_TRUE(nav.ForwardToDyn(100));
    EXPECT_EQ(nav.Pos(), 13);
    EXPECT_EQ(nav.DynNb(), 0);
    nav.SetPos(6);
    EXPECT_FALSE(nav.ForwardToDyn(12));
    EXPECT_TRUE(nav.BackToDyn(0));
    EXPECT_EQ(nav.Pos(), 1);
    EXPECT_EQ(nav.DynNb(), 1);
    nav.SetPos(3);
    try {
        nav.RemoveDyn();
        FAIL();
    } catch (const tk::Exception& e) {
        EXPECT_EQ(e.Message(), u"Internal VelaMemo error");
    }
    nav.SetPos(1);
    nav.RemoveDyn();
    EXPECT_EQ(GetDynCount(*memo->fParagraphs->Par(0)), 1);
    CheckAll(*memo->fParagraphs);
    // Cached indexes are dropped for navigators at or after a position, up to a paragraph.
    TVelaNavigator other(memo.get());
    other.SetPos(13);
    other.DynNb();
    InvalidateNavs(memo->fNavigators, 5, 2);
    EXPECT_EQ(other.fDynNb, -1);
}

TEST(Navigator, WordMotion) {
    auto memo = MemoWith("one two,  three\r\nfour");
    const TvmCharSet& dels = memo->Delimiters();
    TVelaNavigator nav(memo.get());
    struct Case {
        int32_t from;
        void (TVelaNavigator::*move)(const TvmCharSet&);
        int32_t to;
    };
    const Case cases[] = {
        {0, &TVelaNavigator::ToNextWord, 4},      {4, &TVelaNavigator::ToNextWord, 10},
        {10, &TVelaNavigator::ToNextWord, 17},    {15, &TVelaNavigator::ToNextWord, 17}, // CR: two steps
        {10, &TVelaNavigator::ToPreviousWord, 4}, {17, &TVelaNavigator::ToPreviousWord, 10},
        {5, &TVelaNavigator::ToEndOfWord, 7},     {19, &TVelaNavigator::ToEndOfWord, 21},
        {6, &TVelaNavigator::ToStartOfWord, 4},   {9, &TVelaNavigator::ToStartOfWord, 4},
        {0, &TVelaNavigator::ToPreviousWord, 0},  {21, &TVelaNavigator::ToNextWord, 21},
    };
    for (const Case& c : cases) {
        nav.SetPos(c.from);
        (nav.*c.move)(dels);
        EXPECT_EQ(nav.Pos(), c.to) << c.from;
    }
    nav.SetPos(5);
    EXPECT_EQ(nav.Word(), u"two");
    nav.SetPos(7); // on the comma: the word that ends there
    EXPECT_EQ(nav.Word(), u"two");
}

TEST(Navigator, TextBufAndStyle) {
    auto memo = MemoWith("a\x02"
                         "b\r\ncd",
                         true);
    TVelaNavigator nav(memo.get());
    char16_t buf[8];
    nav.SetPos(1);
    nav.GetTextBuf(buf, 5);
    EXPECT_EQ(std::u16string(buf), u"\x02"
                                   "b\r\nc");
    nav.SetPos(4); // between CR and LF
    nav.GetTextBuf(buf, 3);
    EXPECT_EQ(std::u16string(buf), u"\ncd");
    nav.SetPos(5);
    EXPECT_THROW(nav.GetTextBuf(buf, 3), tk::ERangeError);
    nav.SetPos(3);
    EXPECT_EQ(nav.Style(), 1 << vfsBold);
    nav.SetPos(1);
    EXPECT_EQ(nav.Style(), 0);
}

// A navigator made with a host is in the host's list for its lifetime; OnFree tells of its end.
TEST(Navigator, RegistrationAndOnFree) {
    TTestHost host;
    auto* nav = new TVelaNavigator(&host);
    bool freed = false;
    nav->OnFree = [&](tk::TObject* sender) { freed = sender == nav; };
    EXPECT_EQ(host.fNavigators, std::vector<TVelaNavigator*>{nav});
    {
        TVelaNavigator local(&host);
        EXPECT_EQ(host.fNavigators.size(), 2u);
    }
    EXPECT_EQ(host.fNavigators, std::vector<TVelaNavigator*>{nav});
    delete nav;
    EXPECT_TRUE(freed);
    EXPECT_TRUE(host.fNavigators.empty());
    TVelaNavigator scratch(nullptr); // a detached one joins no list
    EXPECT_TRUE(host.fNavigators.empty());
}

// Sections: paragraph 1 opens a level-1 section (closed by a level-0 record in paragraph 4); an inner
// level-2 section opens in paragraph 2 and closes in paragraph 3.
std::unique_ptr<TTestHost> Sections() {
    auto memo = MemoWith("p0\r\np1{\r\np2{\r\np3}\r\np4}\r\np5");
    TVelaNavigator nav(memo.get());
    auto put = [&](int32_t par, int32_t off, DynInfoRec r) {
        nav.SetParNumber(par);
        nav.SetParOffset(off);
        nav.RightOfDyn();
        nav.AddDyn(r);
    };
    put(1, 2, Section(1, true));
    put(2, 2, Section(2, true));
    put(3, 3, Section(1, false));
    put(4, 3, Section(0, false));
    // Paragraphs that begin inside a section start with its record.
    TParagraphsList& list = *memo->fParagraphs;
    for (int p : {2, 3, 4}) {
        const TDynInfoArray& prev = GetDynArray(*list.Par(p - 1));
        SetStartDynAttrib(*list.Par(p), &prev.back(), true);
    }
    // The sections stand for parsed attributes: the parse is current.
    for (int32_t p = 0; p < list.Count(); ++p) list.Par(p)->ParState.Include(vmpSSDone);
    list.fLastStartStopParsed = list.Count() - 1;
    CheckAll(list);
    return memo;
}

TEST(Navigator, CollapseAndExpandSections) {
    auto memo = Sections();
    TParagraphsList& list = *memo->fParagraphs;
    TVelaNavigator nav(memo.get());
    nav.SetPos(list.Par(1)->StartOffset + 3);
    memo->SetWordWrap(true);
    EXPECT_FALSE(nav.Collapse(false)); // folding needs unwrapped lines
    memo->SetWordWrap(false);

    // Fold the inner section, then the outer one.
    TVelaNavigator inner(memo.get());
    inner.SetPos(list.Par(2)->StartOffset + 3);
    EXPECT_TRUE(inner.Collapse(false));
    CheckAll(list);
    EXPECT_TRUE(list.Par(3)->ParState.Contains(vmpHidden));
    EXPECT_EQ(list.fVisibleLineCount, 5);
    EXPECT_TRUE(nav.Collapse(false));
    CheckAll(list);
    for (int p : {2, 3, 4}) EXPECT_TRUE(list.Par(p)->ParState.Contains(vmpHidden)) << p;
    EXPECT_EQ(list.fVisibleLineCount, 3);
    EXPECT_EQ(+list.Par(4)->StartLine, 2);
    int32_t s, e, bar;
    EXPECT_TRUE(nav.GetCollapseLevels(s, e, bar));
    EXPECT_EQ(bar, 1);

    // Unfolding the outer section leaves the inner one folded.
    EXPECT_TRUE(nav.Expand(false));
    CheckAll(list);
    EXPECT_FALSE(list.Par(2)->ParState.Contains(vmpHidden));
    EXPECT_TRUE(list.Par(3)->ParState.Contains(vmpHidden));
    EXPECT_FALSE(list.Par(4)->ParState.Contains(vmpHidden));
    EXPECT_EQ(list.fVisibleLineCount, 5);

    // An edit inside the folded inner section unfolds everything around it.
    TVelaNavigator a(memo.get()), b(memo.get());
    a.SetPos(list.Par(3)->StartOffset + 1);
    b.SetPos(a.Pos());
    int32_t lc, lines;
    bool removed;
    list.InsertBuf(u"x", a, b, false, false, lc, lines, removed);
    CheckAll(list);
    EXPECT_EQ(list.fVisibleLineCount, 6);
    EXPECT_EQ(std::u16string(list.Par(3)->ParText), u"px3}");
}

} // namespace
} // namespace vela::test
