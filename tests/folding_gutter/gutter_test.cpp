// The gutter: golden images of its numbers, icons, alignment and border; its width; bookmarks set,
// cleared, moved by edits and keys, jumped to and vetoed; scrolling by moving its pixels.
#include "FoldFixture.h"
#include "control/golden_support.h"

#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/rtl/Streams.h"

namespace vela::test {
namespace {

using Numbers = std::vector<std::string>;

const char16_t* const kTen = u"one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\neight\r\nnine\r\nten";

struct TGutterCase {
    const char* name;
    std::function<void(TFoldForm&)> setup;
};

TEST(Gutter, GoldenImages) {
    const std::vector<TGutterCase> cases = {
        {"numbers_centre", [](TFoldForm&) {}},
        {"numbers_right", [](TFoldForm& f) { f.gutter->SetAlignment(taRightJustify); }},
        {"numbers_left_no_border",
         [](TFoldForm& f) {
             f.gutter->SetAlignment(taLeftJustify);
             f.gutter->SetRightBorder(false);
         }},
        // A bookmark's icon takes the place of its line's number.
        {"icons",
         [](TFoldForm& f) {
             f.gutter->BookmarkLine(1, 0);
             f.gutter->BookmarkLine(3, 7);
         }},
        {"icons_right",
         [](TFoldForm& f) {
             f.gutter->SetAlignment(taRightJustify);
             f.gutter->BookmarkLine(0, 9);
         }},
        // Scrolled by two lines and a half: the numbers stand on the control's lines.
        {"scrolled", [](TFoldForm& f) { f.memo->SetTopLeft(2 * 17 + 8, 0, 0); }},
        {"two_digits_right",
         [](TFoldForm& f) {
             f.gutter->SetAlignment(taRightJustify);
             f.memo->SetTopLeft(5 * 17, 0, 0);
         }},
        // Paragraph numbers stand on a wrapped paragraph's first line only.
        {"paragraph_numbers_wrapped",
         [](TFoldForm& f) {
             f.memo->SetWordWrap(true);
             f.memo->SetText(u"aa bb cc dd ee ff\r\nx\r\nyy zz ww vv");
             f.gutter->SetParagraphNumbers(true);
         }},
    };
    for (const TGutterCase& c : cases) {
        TFoldForm f;
        f.memo->SetText(kTen);
        c.setup(f);
        f.form->Invalidate();
        EXPECT_TRUE(MatchesGoldenImage(f.GutterShot(), "folding_gutter", std::string("gutter_") + c.name))
            << c.name;
    }
}

TEST(Gutter, ParagraphNumbersOnlyOnAParagraphsFirstLine) {
    TFoldForm f(60);
    f.memo->SetWordWrap(true);
    f.memo->SetText(u"aa bb cc dd\r\nx\r\nyy zz");
    EXPECT_EQ(f.GutterTexts(), (Numbers{"1", "2", "3", "4", "5", "6"}));
    f.gutter->SetParagraphNumbers(true);
    EXPECT_EQ(f.GutterTexts(), (Numbers{"1", "2", "3"}));
    f.gutter->SetParagraphNumbers(false);
    f.gutter->SetLineNumbers(false);
    EXPECT_TRUE(f.GutterTexts().empty());
}

TEST(Gutter, IgnoresALastEmptyLineOnRequest) {
    TFoldForm f;
    f.memo->SetText(u"a\r\nb\r\n");
    EXPECT_EQ(f.GutterTexts(), (Numbers{"1", "2", "3"}));
    f.gutter->SetIgnoreLastLineIfEmpty(true);
    EXPECT_EQ(f.GutterTexts(), (Numbers{"1", "2"}));
}

TEST(Gutter, AutoWidthByLineCount) {
    const struct {
        int32_t lines, digits;
    } table[] = {{0, 2}, {97, 2}, {98, 3}, {989, 3}, {990, 4}, {9950, 5}, {99950, 6}, {999950, 7}};
    for (auto c : table) EXPECT_EQ(GutterAutoWidth(c.lines, 8), (c.digits + 1) * 8 + 3) << c.lines;

    TFoldForm f;
    f.gutter->SetAutoWidth(true);
    EXPECT_EQ(f.gutter->Width(), 3 * 8 + 3);
    UnicodeString text;
    for (int i = 0; i < 97; ++i) text += u"x\r\n";
    f.memo->SetText(text); // 98 lines
    EXPECT_EQ(f.gutter->Width(), 4 * 8 + 3);
    // A font twice the size has digits twice as wide.
    f.gutter->Font()->SetSize(20);
    EXPECT_EQ(f.gutter->Width(), 4 * 16 + 3);
}

TEST(Gutter, DrawItemTakesOverEachLine) {
    TFoldForm f;
    f.memo->SetText(u"a\r\nb\r\nc");
    std::vector<int32_t> asked;
    f.gutter->SetOnDrawItem([&](tk::TObject*, int32_t line, UnicodeString& text, tk::TGraphic*&) {
        asked.push_back(line);
        if (line != 1) text = u"L" + tk::IntToStr(line);
    });
    // Text keeps its last value from line to line.
    EXPECT_EQ(f.GutterTexts(), (Numbers{"L0", "L0", "L2"}));
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 1, 2}));
}

// ---- bookmarks ----

struct TKeyStep {
    int line;         // caret line before the key
    int digit;        // the digit key
    bool shift;       // Ctrl+Shift (set, move, clear) or Ctrl alone (jump)
    int bookmarkLine; // the bookmark's line afterwards, -1 unset
    int caretLine;    // the caret's line afterwards
};

TEST(Gutter, BookmarkKeys) {
    TFoldForm f;
    f.memo->SetText(kTen);
    const std::vector<TKeyStep> steps = {
        {2, 3, true, 2, 2},  // Ctrl+Shift+3 sets bookmark 3 at the caret
        {2, 3, true, -1, 2}, // again on that line clears it
        {1, 3, true, 1, 1},  // set again
        {4, 3, true, 4, 4},  // on another line it moves there
        {0, 3, false, 4, 4}, // Ctrl+3 jumps to it
        {0, 5, false, 4, 0}, // Ctrl+5 unset: nothing
    };
    for (const TKeyStep& s : steps) {
        f.memo->SetSelLine(s.line);
        tk::TShiftState shift{tk::ssCtrl};
        if (s.shift) shift.Include(tk::ssShift);
        tk::headless::PressKey(f.memo, static_cast<tk::WORD>('0' + s.digit), shift);
        EXPECT_EQ(f.gutter->getBookmarks(3), s.bookmarkLine) << s.line << " " << s.digit;
        EXPECT_EQ(f.memo->SelLine(), s.caretLine) << s.line << " " << s.digit;
    }
    // Alt, or no Ctrl, does nothing.
    f.memo->SetSelLine(7);
    tk::headless::PressKey(f.memo, '6', {tk::ssCtrl, tk::ssShift, tk::ssAlt});
    tk::headless::PressKey(f.memo, '6', {tk::ssShift});
    EXPECT_EQ(f.gutter->getBookmarks(6), -1);
    f.gutter->SetBookmarks(false);
    tk::headless::PressKey(f.memo, '6', {tk::ssCtrl, tk::ssShift});
    EXPECT_EQ(f.gutter->getBookmarks(6), -1);
}

TEST(Gutter, BookmarksFollowEdits) {
    // text edit at 'pos' of 'del' characters replaced by 'ins'; the bookmark on line 2 ("three")
    struct Case {
        const char* name;
        bool keep;
        int32_t pos, del;
        const char16_t* ins;
        int32_t line; // afterwards, -1 removed
    };
    const Case cases[] = {
        {"line inserted before", true, 0, 0, u"new\r\n", 3},
        {"line deleted before", true, 0, 5, u"", 1},
        {"edit after", true, 20, 3, u"", 2},
        {"its text deleted, kept", true, 6, 12, u"", 1},
        {"its text deleted, removed", false, 6, 12, u"", -1},
        {"line inserted before, not kept", false, 0, 0, u"new\r\n", 3},
    };
    for (const Case& c : cases) {
        TFoldForm f;
        f.memo->SetText(kTen);
        f.gutter->SetKeepBookmarks(c.keep);
        ASSERT_TRUE(f.gutter->BookmarkLine(2, 4)) << c.name;
        f.memo->SetSelStart(c.pos);
        f.memo->SetSelLength(c.del);
        f.memo->SetSelText(c.ins);
        EXPECT_EQ(f.gutter->getBookmarks(4), c.line) << c.name;
        EXPECT_EQ(f.gutter->getBookmarkList(4) != nullptr, c.line >= 0) << c.name;
        f.memo->CheckIntegrity();
    }
}

TEST(Gutter, BookmarkVetoes) {
    TFoldForm f;
    f.memo->SetText(kTen);
    bool allowSet = false, allowClear = false;
    std::vector<std::string> log;
    f.gutter->OnSetBookmark = [&](tk::TObject* s, TBookmarkRange i, TVelaNavigator* nav, bool& accept) {
        EXPECT_EQ(s, f.gutter);
        log.push_back("set " + std::to_string(i) + " line " + std::to_string(nav->TrueLineNumber()));
        accept = allowSet;
    };
    f.gutter->OnClearBookmark = [&](tk::TObject*, TBookmarkRange i, TVelaNavigator*, bool& accept) {
        log.push_back("clear " + std::to_string(i));
        accept = allowClear;
    };
    EXPECT_FALSE(f.gutter->BookmarkLine(5, 2));
    EXPECT_EQ(f.gutter->getBookmarks(2), -1);
    f.gutter->BookmarkPos(0, 2);
    EXPECT_EQ(f.gutter->getBookmarks(2), -1);
    allowSet = true;
    EXPECT_TRUE(f.gutter->BookmarkLine(5, 2));
    // Another bookmark on a line that holds one: nothing, no question.
    EXPECT_FALSE(f.gutter->BookmarkLine(5, 1));
    // A set bookmark moves without being asked.
    f.gutter->BookmarkPos(0, 2);
    EXPECT_EQ(f.gutter->getBookmarks(2), 0);
    EXPECT_FALSE(f.gutter->BookmarkLine(0, 2));
    EXPECT_EQ(f.gutter->getBookmarks(2), 0);
    f.gutter->ClearBookmarks();
    EXPECT_EQ(f.gutter->getBookmarks(2), 0);
    allowClear = true;
    EXPECT_TRUE(f.gutter->BookmarkLine(0, 2));
    EXPECT_EQ(f.gutter->getBookmarks(2), -1);
    EXPECT_EQ(log,
              (Numbers{"set 2 line 5", "set 2 line 0", "set 2 line 5", "clear 2", "clear 2", "clear 2"}));
}

TEST(Gutter, NewContentClearsAndJumpScrolls) {
    TFoldForm f;
    UnicodeString text;
    for (int i = 0; i < 40; ++i) text += u"line\r\n";
    f.memo->SetText(text);
    f.gutter->BookmarkLine(30, 1);
    f.gutter->JumpToBookmark(1);
    EXPECT_EQ(f.memo->SelLine(), 30);
    EXPECT_GT(f.memo->TopOrigin(), 0);
    EXPECT_EQ(f.GutterTexts().front(), std::to_string(f.memo->TopOrigin() / 17 + 1));
    tk::TMemoryStream s;
    const std::u16string t = u"fresh";
    s.Write(t.data(), static_cast<int32_t>(t.size() * 2));
    s.SetPosition(0);
    f.memo->LoadFromStream(s, false);
    EXPECT_EQ(f.gutter->getBookmarkList(1), nullptr);
}

// The numbers the gutter draws for what act does after a full paint.
Numbers NumbersDrawnBy(TFoldForm& f, const std::function<void()>& act) {
    f.GutterShot();
    f.FormWindow().ClearTextDraws();
    act();
    tk::headless::RunPaints();
    Numbers drawn;
    for (const tk::THeadlessTextDraw& d : f.FormWindow().TextDraws())
        if (d.X < f.gutter->Width()) drawn.push_back(Str(d.Text));
    return drawn;
}

// The numbers the gutter draws when the control scrolls to top after a full paint.
Numbers NumbersDrawnByScroll(TFoldForm& f, int32_t top) {
    return NumbersDrawnBy(f, [&] { f.memo->SetTopLeft(top, 0, 0); });
}

TEST(Gutter, ScrollingMovesThePaintedNumbers) {
    TFoldForm f;
    f.memo->SetText(kTen);
    // Only the uncovered last line is drawn again.
    EXPECT_EQ(NumbersDrawnByScroll(f, 17), (Numbers{"7"}));
    // What stands there is what a whole repaint shows.
    const tk::TImageData scrolled = f.GutterShot();
    f.gutter->Invalidate();
    EXPECT_EQ(f.GutterShot().Pixels, scrolled.Pixels);
}

TEST(Gutter, MouseMemoLine) {
    TFoldForm f;
    f.memo->SetText(kTen);
    f.memo->SetTopLeft(17, 0, 0);
    tk::headless::MouseMove(f.form.get(), 5, 2 * 17 + 3);
    EXPECT_EQ(f.gutter->MouseMemoLine(), 3);
}

TEST(Gutter, ChangingTheControlFreesTheBookmarks) {
    TFoldForm f;
    f.memo->SetText(kTen);
    f.gutter->SetKeepBookmarks(false);
    f.gutter->BookmarkLine(1, 1);
    const size_t navs = f.memo->INavigators().size();
    f.gutter->SetVelaMemo(nullptr);
    EXPECT_EQ(f.memo->INavigators().size(), navs - 1);
    EXPECT_EQ(f.gutter->getBookmarkList(1), nullptr);
    EXPECT_TRUE(f.GutterTexts().empty());
    f.gutter->SetVelaMemo(f.memo);
    f.gutter->BookmarkLine(1, 1);
    // The control goes first: the gutter forgets it and its bookmarks.
    delete f.memo;
    EXPECT_EQ(f.gutter->VelaMemo(), nullptr);
    EXPECT_EQ(f.gutter->getBookmarkList(1), nullptr);
    f.form->Invalidate();
    tk::headless::RunPaints();
    f.memo = new TVelaMemo(f.form.get());
}

} // namespace
} // namespace vela::test

namespace vela::test {
namespace {

// With folded lines the shown counts still match, so scrolling moves pixels and shows the numbers
// of the visible lines.
TEST(Gutter, FoldedTextScrollsByMovingPixels) {
    TFoldForm f;
    f.memo->SetText(kTen);
    f.memo->MakeCollapsibleBlock(1, 3);
    f.memo->CollapseBlock(1, 1);
    EXPECT_EQ(NumbersDrawnByScroll(f, 17), (Numbers{"9"}));
    EXPECT_EQ(f.GutterTexts(), (Numbers{"2", "5", "6", "7", "8", "9"}));
}

} // namespace
} // namespace vela::test

namespace vela::test {
namespace {

// Folds, unfolds and edits that move lines leave the rows that keep their content to a move of
// pixels: only rows that show something new are drawn, and the gutter then looks as a whole
// repaint makes it. The window holds six rows of seventeen pixels.
TEST(Gutter, FoldsMoveThePaintedNumbers) {
    auto click = [](TFoldForm& f, int line) {
        // the level-1 sign of the folding bar on that display line
        tk::headless::MouseMove(f.memo, 3, line * 17 + 8);
        tk::headless::Click(f.memo, 3, line * 17 + 8);
    };
    struct Step {
        const char* name;
        std::function<void(TFoldForm&)> act;
        Numbers drawn;
    };
    const std::vector<Step> steps = {
        {"fold by a click", [&](TFoldForm& f) { click(f, 1); }, {"7", "8"}},
        {"unfold by a click", [&](TFoldForm& f) { click(f, 1); }, {"3", "4"}},
        {"fold by a call", [](TFoldForm& f) { f.memo->CollapseBlock(1, 1); }, {"7", "8"}},
        {"unfold by a call", [](TFoldForm& f) { f.memo->ExpandBlock(1, 1); }, {"3", "4"}},
        // From here the first and the last row stand half out of the gutter.
        {"scrolled by half a line", [](TFoldForm& f) { f.memo->SetTopLeft(17 + 8, 0, 0); }, {"7", "8"}},
        // The row that comes up from the half one is drawn whole.
        {"fold below a half row", [](TFoldForm& f) { f.memo->CollapseBlock(1, 1); }, {"8", "9", "10"}},
        {"unfold below a half row", [](TFoldForm& f) { f.memo->ExpandBlock(1, 1); }, {"3", "4"}},
        // Only the last, half row changes.
        {"fold in the last row", [](TFoldForm& f) { f.memo->CollapseBlock(6, 1); }, {"10"}},
        {"unfold in the last row", [](TFoldForm& f) { f.memo->ExpandBlock(6, 1); }, {"8"}},
        // A line typed after line 2 pushes the bookmark's icon from line 5 down a row; the numbers
        // above and below it stay.
        {"bookmark pushed down",
         [](TFoldForm& f) {
             f.memo->SetSelStart(8);
             f.memo->SetSelTextBuf(u"\r\nnew");
         },
         {"5"}},
    };
    TFoldForm f;
    f.memo->SetText(kTen);
    f.memo->MakeCollapsibleBlock(1, 3);
    f.memo->MakeCollapsibleBlock(6, 8);
    f.gutter->BookmarkLine(4, 2);
    for (const Step& s : steps) {
        EXPECT_EQ(NumbersDrawnBy(f, [&] { s.act(f); }), s.drawn) << s.name;
        const tk::TImageData moved = f.GutterShot();
        f.gutter->Invalidate();
        EXPECT_EQ(f.GutterShot().Pixels, moved.Pixels) << s.name;
    }
}

// Paragraph numbers on wrapped text leave empty rows that any shift matches: edits that add and
// take away display lines still leave the gutter as a whole repaint draws it.
TEST(Gutter, WrappedParagraphNumbersFollowEdits) {
    TFoldForm f;
    f.memo->SetWordWrap(true);
    f.memo->SetText(u"aa bb cc dd ee ff\r\nx\r\nyy zz ww vv\r\nw\r\nuu tt ss rr\r\nq");
    f.gutter->SetParagraphNumbers(true);
    const std::vector<std::pair<int32_t, const char16_t*>> edits = {
        {0, u"gg hh ii jj\r\n"}, // a wrapped paragraph comes in above the others
        {0, u"k\r\n"},           // a one-line paragraph comes in
        {2, u" ll mm nn oo"},    // the first paragraph grows by a line
    };
    for (const auto& [at, text] : edits) {
        const Numbers drawn = NumbersDrawnBy(f, [&] {
            f.memo->SetSelStart(at);
            f.memo->SetSelTextBuf(text);
        });
        const tk::TImageData moved = f.GutterShot();
        const Numbers all = f.GutterTexts();
        EXPECT_EQ(f.GutterShot().Pixels, moved.Pixels) << Str(text);
        EXPECT_LT(drawn.size(), all.size()) << Str(text);
    }
}

} // namespace
} // namespace vela::test
