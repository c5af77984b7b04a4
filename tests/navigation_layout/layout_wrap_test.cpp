// Line breaking on the headless metrics: word wrap, narrow widths, wrap characters, column wrap,
// tabs in pixels and columns, style codes, alignment without word wrap, widths and justification data.
#include "layout_fixture.h"

namespace vela::test {
namespace {

struct WrapCase {
    const char* name;
    std::u16string text;
    int32_t width; // client width; the margins take 16
    std::string breaks;
    int32_t columnWrap = 0;
    std::u16string wrapChars = u"";
    bool wordWrap = true;
    TAlignment align = taLeftJustify;
    int32_t tabStops = 8;
    bool staticFormat = false;
};

TEST(Layout, BreaksTable) {
    const WrapCase cases[] = {
        {"word boundary", u"aaa bbb ccc", 56, "aaa |bbb |ccc"},
        {"fits", u"aaa bbb", 72, "aaa bbb"},
        {"narrower than a character", u"ab c", 17, "a|b |c"},
        {"word wider than the line", u"abcdefgh", 48, "abcd|efgh"},
        {"hyphen breaks after it", u"well-known fact", 76, "well-|known |fact", 0, u"-"},
        {"hyphen among several", u"well-known fact", 76, "well-|known |fact", 0, u"/-"},
        {"no wrap characters", u"well-known fact", 76, "well-kno|wn fact"},
        {"column wrap", u"abcdefghijklmnopqrstuvwxy", 1000, "abcdefghij|klmnopqrst|uvwxy", 10},
        {"negative column wrap is pixels", u"aaa bbb", 1000, "aaa |bbb", -40},
        {"no word wrap, left", u"aaa bbb ccc ddd", 40, "aaa bbb ccc ddd", 0, u"", false},
        {"no word wrap, centred", u"aaa bbb ccc", 56, "aaa |bbb |ccc", 0, u"", false, taCenter},
        {"no word wrap, right", u"aaa bbb ccc", 56, "aaa |bbb |ccc", 0, u"", false, taRightJustify},
        {"blanks ending the paragraph", u"aaaa      ", 56, "aaaa      "},
        {"spaces only", u"       ", 20, "       "},
        {"empty", u"", 20, ""},
        {"tab stops in pixels", u"a\tb c", 56, "a\tb |c", 0, u"", true, taLeftJustify, 4},
        {"tab stops in columns", u"ab\tcd ef", 1000, "ab\tcd |ef", 7, u"", true, taLeftJustify, 4},
        {"codes take no width", u"ab\x02\x02\x02\x02 cd", 48, "ab\x02\x02\x02\x02 |cd", 0, u"", true,
         taLeftJustify, 8, true},
        {"bold widens",
         u"aaa \x02"
         u"bbb",
         72, "aaa \x02|bbb", 0, u"", true, taLeftJustify, 8, true},
    };
    for (const WrapCase& c : cases) {
        TLayoutMemo memo(c.width);
        memo.SetWordWrap(c.wordWrap);
        memo.SetAlignment(c.align);
        memo.fColumnWrap = c.columnWrap;
        memo.fWordWrapChars = c.wrapChars;
        memo.fTabStops = c.tabStops;
        Load(memo, c.text, c.staticFormat);
        LayoutAll(memo);
        EXPECT_EQ(Breaks(memo), c.breaks) << c.name;
        CheckAll(*memo.IParList());
    }
}

// Widths, blanks and justification data of each line.
TEST(Layout, LineRecords) {
    TLayoutMemo memo(72); // wrap limit 56
    memo.fTabStops = 4;   // stops every 32 pixels
    Load(memo, u"aa bb  cc\r\naa\tb c dddd");
    LayoutAll(memo);
    ASSERT_EQ(Breaks(memo, 0), "aa bb  |cc");
    ASSERT_EQ(Breaks(memo, 1), "aa\tb c |dddd");
    auto lines = LinesOf(memo, 0);
    // Text up to bb is 40, 56 with the blanks; only the space between the words is justifiable.
    EXPECT_EQ(lines[0].LineWidth, 40);
    EXPECT_EQ(lines[0].TotalWidth, 56);
    EXPECT_EQ(lines[0].Spaces, 1);
    EXPECT_EQ(lines[0].JustifyStart, 0);
    // The last line is never justified and keeps its blanks.
    EXPECT_EQ(lines[1].JustifyStart, 9);
    EXPECT_EQ(lines[1].Spaces, 0);
    lines = LinesOf(memo, 1);
    // The tab forgets the spaces before it and starts the justified part.
    EXPECT_EQ(lines[0].JustifyStart, 2);
    EXPECT_EQ(lines[0].Spaces, 1);
    EXPECT_EQ(lines[0].LineWidth, 56);
    EXPECT_EQ(lines[0].TotalWidth, 64);
}

TEST(Layout, StyleAndRecordAtLineStarts) {
    TLayoutMemo memo(56); // limit 40
    Load(memo,
         u"aaa \x02"
         u"bbb ccc\x02 ddd",
         true);
    LayoutAll(memo);
    // A code between words belongs to the blanks that end the line before.
    ASSERT_EQ(Breaks(memo), "aaa \x02|bbb |ccc\x02 |ddd");
    const auto lines = LinesOf(memo, 0);
    EXPECT_EQ(lines[0].StartAttrib, 0);
    EXPECT_EQ(lines[1].StartAttrib, 1);
    EXPECT_EQ(lines[2].StartAttrib, 1);
    EXPECT_EQ(lines[3].StartAttrib, 0);
    EXPECT_EQ(lines[1].LineWidth, 27);  // bold bbb: 3 * 9
    EXPECT_EQ(lines[1].TotalWidth, 36); // and a bold space
}

TEST(Layout, DynamicRecordsChangeFontsAndAreCountedBeforeLineStarts) {
    TLayoutMemo memo(68); // limit 52
    Load(memo, u"aaaa bbbb cccc");
    ParInfo* par = memo.IParList()->getParPointers(0);
    DynInfoRec bold = DefaultDynInfo;
    bold.DynStyle = vmdsActive | 0x01;
    bold.DynOffset = 5;
    DynInfoRec plain = DefaultDynInfo;
    plain.DynOffset = 10;
    SetParDyns(*par, {bold, plain});
    LayoutAll(memo);
    // "aaaa " is 40, bold "bbbb" 36 more: too wide for 52.
    ASSERT_EQ(Breaks(memo), "aaaa |bbbb |cccc");
    const auto lines = LinesOf(memo, 0);
    EXPECT_EQ(lines[1].LineWidth, 36);
    EXPECT_EQ(lines[1].StartDynNb, 0u); // the record at 5 is not strictly before the start
    EXPECT_EQ(lines[2].StartDynNb, 1u);
}

TEST(Layout, OneLineParagraphStaysCompactAndWidestLineIsKept) {
    TLayoutMemo memo(1000);
    memo.SetWordWrap(false);
    Load(memo, u"ab\r\nmmmm\r\nabc");
    LayoutAll(memo);
    for (int32_t p = 0; p < 3; ++p) EXPECT_FALSE(memo.IParList()->getParPointers(p)->HasExtra());
    EXPECT_EQ(int32_t(memo.IParList()->getParPointers(1)->LineWidth), 48);
    EXPECT_EQ(memo.fMaxLineWidth, 48);
    EXPECT_EQ(memo.fMaxLineNumber, 1);
}

TEST(Layout, WithoutCanvasOneUnmeasuredLine) {
    TLayoutMemo memo(56);
    Load(memo, u"aaa bbb ccc");
    LayoutAll(memo);
    ASSERT_EQ(LinesOf(memo, 0).size(), 3u);
    int32_t first = 2, last = 0, change = 0, count = 0, rsw = 0, kern = 0;
    ReformatParP(memo, nullptr, true, 56, nullptr, 0, first, last, true, rsw, kern, change, count);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(change, -2);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Breaks(memo), "aaa bbb ccc");
    EXPECT_THROW(
        ReformatParP(memo, nullptr, true, 56, nullptr, 5, first, last, true, rsw, kern, change, count),
        tk::ERangeError);
}

// Loads text into a wide memo that wraps at column 10, laid out in full.
void LoadWrappedAtTen(TLayoutMemo& memo, const std::u16string& text) {
    memo.fColumnWrap = 10;
    Load(memo, text);
    LayoutAll(memo);
}

// Deletes count characters at paragraph offset off of paragraph 0 with the edit primitive, which
// shifts the line records in place, then lays out again from the edited line.
struct Edit {
    int32_t first, last, change, count;
};
Edit DeleteAndRelayout(TLayoutMemo& memo, int32_t off, int32_t count, bool complete) {
    TVelaNavigator a(&memo), b(&memo);
    a.SetPos(off);
    b.SetPos(off + count);
    const int32_t line = a.ParLine();
    int32_t lc = 0, lines = 0;
    bool removed = false;
    memo.IParList()->InsertBuf(nullptr, a, b, false, false, lc, lines, removed);
    Edit e{line, 0, 0, 0};
    int32_t rsw = memo.fRunningSpaceWidth, kern = memo.fSpaceKern;
    ReformatParP(memo, memo.LayoutCanvas(), true, memo.LayoutWidth(), nullptr, 0, e.first, e.last, complete,
                 rsw, kern, e.change, e.count);
    memo.IParList()->fTrueLineCount += e.change;
    memo.IParList()->fVisibleLineCount += e.change;
    return e;
}

TEST(Layout, PullBackAfterADeletion) {
    TLayoutMemo memo(1000);
    LoadWrappedAtTen(memo, u"aaaa bbbbbb cc");
    ASSERT_EQ(Breaks(memo), "aaaa |bbbbbb cc");
    const Edit e = DeleteAndRelayout(memo, 6, 1, true);
    EXPECT_EQ(Breaks(memo), "aaaa bbbbb |cc");
    EXPECT_EQ(e.first, 0); // one less: the word went back up
    EXPECT_EQ(e.count, 2);
    const auto lines = LinesOf(memo, 0);
    EXPECT_EQ(lines[0].Spaces, 1);
    EXPECT_EQ(lines[0].LineWidth, 10);
    EXPECT_EQ(lines[0].TotalWidth, 11); // the hanging blank
    EXPECT_EQ(memo.fMaxLineWidth, 10);  // the line that grew is the widest now
}

// When the text after an edit moves up into the line before until the paragraph ends, that line
// becomes the last one: no empty line is left behind, and the records match a full layout.
TEST(Layout, PullBackToTheParagraphEndLeavesNoEmptyLine) {
    struct Case {
        std::u16string text;
        std::string before;
        int32_t off, count;
        std::string after;
    } cases[] = {
        {u"aaaa bb ccc", "aaaa bb |ccc", 8, 1, "aaaa bb cc"},
        {u"aaaa bb ccc  ", "aaaa bb |ccc  ", 8, 1, "aaaa bb cc  "},
        {u"aaaa bb ccc", "aaaa bb |ccc", 8, 3, "aaaa bb "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        TLayoutMemo memo(1000);
        LoadWrappedAtTen(memo, c.text);
        ASSERT_EQ(Breaks(memo), c.before);
        const Edit e = DeleteAndRelayout(memo, c.off, c.count, true);
        EXPECT_EQ(Breaks(memo), c.after);
        EXPECT_EQ(e.count, 1);
        EXPECT_EQ(e.change, -1);
        const std::vector<LineInfo> incremental = LinesOf(memo, 0);
        LayoutAll(memo);
        EXPECT_EQ(LinesOf(memo, 0), incremental);
    }
}

TEST(Layout, IncrementalLayoutStopsWhereBreaksMeet) {
    TLayoutMemo memo(1000);
    LoadWrappedAtTen(memo, u"aaaa bbbb cccc dddd eeee ffff gggg");
    ASSERT_EQ(Breaks(memo), "aaaa bbbb |cccc dddd |eeee ffff |gggg");
    const std::vector<LineInfo> before = LinesOf(memo, 0);
    Edit e = DeleteAndRelayout(memo, 11, 1, false); // "ccc dddd": same break
    EXPECT_EQ(Breaks(memo), "aaaa bbbb |ccc dddd |eeee ffff |gggg");
    EXPECT_EQ(e.first, 1);
    EXPECT_EQ(e.last, 1);
    EXPECT_EQ(e.change, 0);
    // Complete layout of the same text agrees with the incremental one.
    std::vector<LineInfo> incremental = LinesOf(memo, 0);
    LayoutAll(memo);
    EXPECT_EQ(LinesOf(memo, 0), incremental);
    // An edit that moves breaks goes on to the end.
    e = DeleteAndRelayout(memo, 14, 4, false);
    EXPECT_EQ(Breaks(memo), "aaaa bbbb |ccc  eeee |ffff gggg");
    EXPECT_EQ(e.change, -1);
    EXPECT_EQ(e.last, 2);
    CheckAll(*memo.IParList());
}

// The incremental stop compares the style at the next line's start, not the style after the word
// that starts it: deleting the code inside "cc\x02cc" changes the style the third line starts with,
// though the word that opens it toggles back to the old one.
TEST(Layout, IncrementalStopComparesTheStyleAtTheLineStart) {
    TLayoutMemo memo(1000);
    memo.fColumnWrap = 10;
    Load(memo,
         u"aaaa bbbb cc\x02"
         u"cc dddd e\x02"
         u"eee ffff",
         true);
    LayoutAll(memo);
    ASSERT_EQ(Breaks(memo), "aaaa bbbb |cc\x02"
                            "cc dddd |e\x02"
                            "eee ffff");
    ASSERT_NE(LinesOf(memo, 0)[2].StartAttrib, 0);
    DeleteAndRelayout(memo, 12, 1, false);
    const std::vector<LineInfo> incremental = LinesOf(memo, 0);
    EXPECT_EQ(incremental[2].StartAttrib, 0);
    LayoutAll(memo);
    EXPECT_EQ(LinesOf(memo, 0), incremental);
}

// Columns of a, tab, b with tab stops every 4 columns: 0 a 1 tab 4 b 5.
TEST(Layout, ColumnConversions) {
    TLayoutMemo memo;
    Load(memo,
         u"a\tb\x02"
         u"c",
         true);
    const ParInfo& par = *memo.IParList()->getParPointers(0);
    struct Case {
        int32_t col, offset, extra;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 1, 2}, {4, 2, 0}, {5, 4, 0}, {6, 5, 0}, {9, 5, 3}};
    for (auto& c : cases) {
        EXPECT_EQ(ColToOffset(par, c.col, 4, true), c.offset) << c.col;
        EXPECT_EQ(ColToExtra(par, c.col, 4, true), c.extra) << c.col;
    }
    EXPECT_EQ(OffsetToCol(par, 3, 4, true), 5);
    EXPECT_EQ(OffsetToCol(par, 5, 4, true), 6);
    EXPECT_EQ(OffsetToCol(par, 5, 4, false), 7); // the code is a character
    EXPECT_EQ(OffsetToCol(par, 3, 0, true), 3);  // no tab stops: a tab is one column
}

} // namespace
} // namespace vela::test

namespace vela::test {
namespace {

// The host is asked for keywords before measuring, once per paragraph: here it makes "bbb" bold, which
// then no longer fits.
TEST(Layout, KeywordsAreAppliedFirst) {
    TLayoutMemo memo(72); // limit 56: "aaa bbb" just fits in plain text
    std::vector<int32_t> asked;
    memo.OnKeywords = [&](int32_t p) {
        asked.push_back(p);
        TVelaNavigator nav(&memo);
        DynInfoRec bold = DefaultDynInfo;
        bold.DynStyle = vmdsActive | 1;
        bold.Context = 1;
        nav.SetPos(4);
        nav.AddDyn(bold);
        nav.SetPos(7);
        nav.AddDyn(DefaultDynInfo);
    };
    Load(memo, u"aaa bbb");
    LayoutAll(memo);
    EXPECT_EQ(Breaks(memo), "aaa |bbb");
    EXPECT_EQ(LinesOf(memo, 0)[1].LineWidth, 27);
    const ParInfo* par = memo.IParList()->getParPointers(0);
    EXPECT_TRUE(par->ParState.Contains(vmpKeywDone));
    EXPECT_TRUE(par->ParState.Contains(vmpFormatted));
    LayoutAll(memo);
    EXPECT_EQ(asked, std::vector<int32_t>{0});
}

} // namespace
} // namespace vela::test
