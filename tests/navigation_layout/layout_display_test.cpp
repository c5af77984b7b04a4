// Display coordinates on the headless metrics: margins, scrolling, alignment, tabs, zero-width codes,
// justification shares, hit-testing at character middles, lines above and below the text.
#include "layout_fixture.h"

namespace vela::test {
namespace {

// A navigator on column col of display line line of paragraph par.
void Place(TVelaNavigator& nav, int32_t par, int32_t line, int32_t col) {
    nav.SetParNumber(par);
    nav.SetParLine(line);
    nav.SetCol(col);
}

TEST(DisplayCoords, XFollowsAlignmentMarginsAndScrolling) {
    struct Case {
        TAlignment align;
        int32_t left, scroll;
        std::vector<int32_t> xs; // columns 0..5 of "mil a" (line width 36)
    } cases[] = {
        {taLeftJustify, 8, 0, {8, 20, 24, 28, 36, 44}},
        {taLeftJustify, 8, 5, {3, 15, 19, 23, 31, 39}},
        {taLeftJustify, 20, 0, {20, 32, 36, 40, 48, 56}},
        {taRightJustify, 8, 0, {156, 168, 172, 176, 184, 192}}, // 200 - 8 - 36 = 156
        {taCenter, 8, 0, {8 + 74, 94, 98, 102, 110, 118}},      // (200 - 16 - 36) / 2 = 74
        {taCenter, 8, 10, {72, 84, 88, 92, 100, 108}},
    };
    for (const Case& c : cases) {
        TLayoutMemo memo(200);
        memo.SetAlignment(c.align);
        memo.fLeftMargin = c.left;
        memo.fDisplayLeft = c.scroll;
        Load(memo, u"mil a");
        LayoutAll(memo);
        TVelaNavigator nav(&memo);
        for (int32_t col = 0; col <= 5; ++col) {
            Place(nav, 0, 0, col);
            EXPECT_EQ(DisplayX(nav), c.xs[col]) << "align " << int(c.align) << " col " << col;
        }
    }
}

// Hit-testing: a point on a character's middle goes to its right.
TEST(DisplayCoords, HitTestingAtCharacterMiddles) {
    TLayoutMemo memo(200);
    Load(memo, u"mil");
    LayoutAll(memo);
    TVelaNavigator nav(&memo);
    struct Case {
        int32_t x, col;
    } cases[] = {{-50, 0}, {8, 0}, {13, 0}, {14, 1}, {21, 1}, {22, 2}, {25, 2}, {26, 3}, {500, 3}};
    for (auto& c : cases) {
        Place(nav, 0, 0, 0);
        SetDisplayX(nav, c.x);
        EXPECT_EQ(nav.Col(), c.col) << c.x;
    }
    memo.fDisplayLeft = 6;
    SetDisplayX(nav, 8); // text x 14: the middle of m
    EXPECT_EQ(nav.Col(), 1);
}

TEST(DisplayCoords, TabsInBothUnits) {
    struct Case {
        int32_t tabStops, afterTab, hitLeft, hitRight;
    } cases[] = {
        {4, 40, 27, 28},   // stops every 4 spaces of 8: the tab spans 16..40 of the line
        {-20, 28, 21, 22}, // every 20 pixels: 16..28
        {0, 16, 16, 16},   // no stops: a tab has no width
    };
    for (const Case& c : cases) {
        TLayoutMemo memo(200);
        memo.fTabStops = c.tabStops;
        Load(memo, u"a\tb");
        LayoutAll(memo);
        TVelaNavigator nav(&memo);
        Place(nav, 0, 0, 2);
        EXPECT_EQ(DisplayX(nav), c.afterTab) << c.tabStops;
        SetDisplayX(nav, c.hitLeft - 1);
        EXPECT_EQ(nav.Col(), 1) << c.tabStops;
        SetDisplayX(nav, c.hitRight);
        EXPECT_EQ(nav.Col(), 2) << c.tabStops;
    }
}

TEST(DisplayCoords, StyleCodesHaveNoWidth) {
    TLayoutMemo memo(200);
    Load(memo,
         u"a\x02"
         u"bb\x02"
         u"c",
         true);
    LayoutAll(memo);
    TVelaNavigator nav(&memo);
    std::vector<int32_t> xs;
    for (int32_t col = 0; col <= 6; ++col) {
        Place(nav, 0, 0, col);
        xs.push_back(DisplayX(nav));
    }
    // a 8, code, bold b 9 each, code, c 8.
    EXPECT_EQ(xs, (std::vector<int32_t>{8, 16, 16, 25, 34, 34, 42}));
    Place(nav, 0, 0, 2);
    EXPECT_EQ(DisplayWidth(nav), 9);
    Place(nav, 0, 0, 1);
    EXPECT_EQ(DisplayWidth(nav), 0); // the code itself
    Place(nav, 0, 0, 6);
    EXPECT_EQ(DisplayWidth(nav), 0); // paragraph end
    // Hitting the left edge of the first b lands after the code, where it is drawn.
    SetDisplayX(nav, 16);
    EXPECT_EQ(nav.Col(), 2);
    SetDisplayX(nav, 34);
    EXPECT_EQ(nav.Col(), 5);
}

// Justified spaces share the extra pixels with the remainder spread from halfway, and painting draws
// each character where DisplayX puts it.
TEST(DisplayCoords, JustifiedShares) {
    struct Case {
        int32_t client;
        std::vector<int32_t> xs; // columns 0..7 of "a b c d "
    } cases[] = {
        {79, {8, 16, 26, 34, 44, 52, 63, 71}}, // 7 over 3 spaces: 2, 2, 3
        {77, {8, 16, 26, 34, 43, 51, 61, 69}}, // 5 over 3 spaces: 2, 1, 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client);
        TLayoutMemo memo(c.client);
        memo.fJustified = true;
        Load(memo, u"a b c d eeeeeeee");
        LayoutAll(memo);
        ASSERT_EQ(Breaks(memo), "a b c d |eeeeeee|e");
        ASSERT_EQ(LinesOf(memo, 0)[0].Spaces, 3);
        TVelaNavigator nav(&memo);
        for (int32_t col = 0; col < 8; ++col) {
            Place(nav, 0, 0, col);
            const int32_t x = DisplayX(nav);
            EXPECT_EQ(x, c.xs[col]) << col;
            SetDisplayX(nav, x);
            EXPECT_EQ(nav.Col(), col) << col;
        }
        const auto painted = PaintedCharX(memo, 0, 0);
        ASSERT_EQ(painted.size(), 7u); // the space that ends the line is not drawn
        for (const auto& [offset, x] : painted) EXPECT_EQ(x + 8, c.xs[offset]) << offset;
    }
    TLayoutMemo memo(79);
    memo.fJustified = true;
    Load(memo, u"a b c d eeeeeeee");
    LayoutAll(memo);
    TVelaNavigator nav(&memo);
    // The middle of the second space (16 + 10 / 2) goes to its right.
    Place(nav, 0, 0, 0);
    SetDisplayX(nav, 20);
    EXPECT_EQ(nav.Col(), 1);
    SetDisplayX(nav, 21);
    EXPECT_EQ(nav.Col(), 2);
    // Right alignment does not move a justified line.
    memo.SetAlignment(taRightJustify);
    Place(nav, 0, 0, 0);
    EXPECT_EQ(DisplayX(nav), 8);
}

TEST(DisplayCoords, YAndPosAboveAndBelowTheText) {
    TLayoutMemo memo(56);
    Load(memo, u"aaa bbb\r\nccc");
    LayoutAll(memo);
    ASSERT_EQ(memo.IParList()->fVisibleLineCount, 3);
    TVelaNavigator nav(&memo);
    Place(nav, 1, 0, 2);
    EXPECT_EQ(DisplayY(nav), 2 * 17 + 13);
    memo.fTopOrigin = 10;
    EXPECT_EQ(DisplayY(nav), 2 * 17 + 13 - 10);
    EXPECT_EQ(DisplayPos(nav), (tk::TPoint{24, 37}));

    SetDisplayY(nav, 17 - 10); // line 1
    EXPECT_EQ(nav.VisibleLineNumber(), 1);
    SetDisplayY(nav, 3 * 17); // below the last line
    EXPECT_EQ(nav.Pos(), memo.GetTextLen());
    memo.fTopOrigin = 0;
    SetDisplayY(nav, -5); // within one line above the first: line 0
    EXPECT_EQ(nav.VisibleLineNumber(), 0);
    EXPECT_THROW(SetDisplayY(nav, -17), tk::ERangeError);

    SetDisplayPos(nav, {14, 17 + 2}); // line 1 "bbb", middle of its first b
    EXPECT_EQ(nav.ParLine(), 1);
    EXPECT_EQ(nav.Col(), 1);
    SetDisplayPos(nav, {8, 1000});
    EXPECT_EQ(nav.Pos(), memo.GetTextLen());
    SetDisplayPos(nav, {17, -400}); // above the first line: line 0
    EXPECT_EQ(nav.VisibleLineNumber(), 0);
    EXPECT_EQ(nav.Col(), 1);
}

} // namespace
} // namespace vela::test

namespace vela::test {
namespace {

// A navigator asking for the lines of a paragraph not laid out yet gets them laid out, with the line
// counts and later start lines kept in step; inside an update the paragraph keeps its one line.
TEST(DisplayCoords, NavigatorLaysOutTheParagraphItNeeds) {
    TLayoutMemo memo(56);
    Load(memo, u"aaa bbb ccc\r\nddd");
    TVelaNavigator nav(&memo);
    memo.BeginUpdate();
    nav.SetPos(9);
    EXPECT_EQ(nav.ParLine(), 0);
    memo.EndUpdate();
    // A control without a window lays its edits out without measuring; forget that layout so the
    // navigator has to lay the paragraph out itself.
    memo.IParList()->MarkUnformatted();
    nav.Invalidate();
    nav.SetPos(9);
    EXPECT_EQ(nav.ParLine(), 2);
    EXPECT_EQ(memo.IParList()->fVisibleLineCount, 4);
    EXPECT_EQ(int32_t(memo.IParList()->getParPointers(1)->StartLine), 3); // a packed field
    CheckAll(*memo.IParList());
    EXPECT_EQ(DisplayX(nav), 8 + 8);
}

} // namespace
} // namespace vela::test
