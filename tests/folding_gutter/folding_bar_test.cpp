// The folding bar: golden images of its bars and signs (pen width 7 on lines 17 pixels high: bars at
// x = 3, 11, 19, signs 7 pixels square at top 5), clicks on the signs that fold and unfold blocks and
// sections with the gutter's numbers checked, the cursors, the consumed messages and the hint.
#include "FoldFixture.h"
#include "control/golden_support.h"

#include "VelaMemo/toolkit/controls/WinApi.h"

namespace vela::test {
namespace {

constexpr int kLine = 17;

DynInfoRec SectionRec(int32_t level, bool opens) {
    DynInfoRec r = DefaultDynInfo;
    r.DynStyle = vmdsActive;
    r.CollpsLevel = static_cast<int8_t>(level);
    if (opens) r.CollpsState.Include(vmdCollapsible);
    return r;
}

// Sections opened and closed by records: each paragraph holds one record at offset 1 that sets the
// collapse level given for it (higher than the paragraph's start level opens a section); the next
// paragraph starts inside that record.
void MakeSections(TVelaMemo& memo, const std::vector<int32_t>& levels) {
    TParagraphsList& list = *memo.IParList();
    TVelaNavigator nav(&memo);
    int32_t level = 0;
    for (int32_t p = 0; p < static_cast<int32_t>(levels.size()); ++p) {
        if (p > 0)
            SetStartDynAttrib(*list.Par(p), NewSharedDynAttrib(GetDynArray(*list.Par(p - 1)).back()), false);
        nav.SetParNumber(p);
        nav.SetParOffset(1);
        nav.AddDyn(SectionRec(levels[p], levels[p] > level));
        level = levels[p];
    }
}

struct TBarCase {
    const char* name;
    const char16_t* text;
    std::function<void(TFoldForm&)> setup;
};

TEST(FoldingBar, GoldenImages) {
    const std::vector<TBarCase> cases = {
        {"blocks_nested", u"a\r\nb\r\nc\r\nd\r\ne\r\nf",
         [](TFoldForm& f) {
             f.memo->MakeCollapsibleBlock(0, 4);
             f.memo->MakeCollapsibleBlock(1, 3);
             f.memo->MakeCollapsibleBlock(2, 3);
         }},
        {"block_folded", u"a\r\nb\r\nc\r\nd\r\ne\r\nf",
         [](TFoldForm& f) {
             f.memo->MakeCollapsibleBlock(0, 3);
             f.memo->MakeCollapsibleBlock(4, 5);
             f.memo->CollapseBlock(0, 1);
         }},
        {"sections", u"{a\r\n{b\r\nc}\r\nd}\r\ne\r\nf",
         [](TFoldForm& f) {
             MakeSections(*f.memo, {1, 2, 1, 0, 0, 0});
         }},
        // Levels from MaxLevels on get no bar; their signs share the last column.
        {"max_levels", u"a\r\nb\r\nc\r\nd\r\ne\r\nf",
         [](TFoldForm& f) {
             f.handler->SetMaxLevels(1);
             f.memo->MakeCollapsibleBlock(0, 4);
             f.memo->MakeCollapsibleBlock(1, 3);
         }},
        // The bars mask the selection's inverted pixels instead of covering them.
        {"bar_over_selection", u"abc\r\nd\r\ne",
         [](TFoldForm& f) {
             f.memo->SetLeftMargin(4);
             f.memo->MakeCollapsibleBlock(0, 2);
             f.memo->SetHideSelection(false);
             f.memo->SelectAll();
         }},
    };
    for (const TBarCase& c : cases) {
        TFoldForm f;
        f.memo->SetText(c.text);
        c.setup(f);
        f.memo->Invalidate();
        EXPECT_TRUE(MatchesGoldenImage(f.MemoShot(), "folding_gutter", std::string("bar_") + c.name))
            << c.name;
    }
}

TEST(FoldingBar, DefaultPenAndGeometry) {
    TFoldForm f;
    EXPECT_EQ(f.handler->BarPen()->Color(), tk::clSkyBlue);
    EXPECT_EQ(f.handler->BarPen()->Width(), 7);
    EXPECT_EQ(f.handler->MaxLevels(), 4);
    f.memo->SetText(u"a\r\nb\r\nc\r\nd\r\ne\r\nf");
    f.memo->MakeCollapsibleBlock(0, 4);
    f.memo->MakeCollapsibleBlock(1, 3);
    f.memo->MakeCollapsibleBlock(2, 3);
    const tk::TImageData img = f.MemoShot();
    const uint32_t sky = tk::ColorToRGB(tk::clSkyBlue);
    auto px = [&](int x, int y) { return img.At(x, y) & 0xFFFFFF; };
    // Line 3 (y 51..67) lies inside all three blocks, which end on it or later: bars at 3, 11, 19.
    for (int x : {3, 11, 19}) EXPECT_EQ(px(x, 3 * kLine + 1), sky) << x;
    EXPECT_EQ(px(27, 3 * kLine + 1), 0xFFFFFFu);
    // The sign of line 0 is a box from (0, 5) to (6, 11) with a minus at row 8.
    EXPECT_EQ(px(0, 5), 0u);
    EXPECT_EQ(px(6, 11), 0u);
    EXPECT_EQ(px(3, 8), 0u);
    EXPECT_EQ(px(3, 6), 0xFFFFFFu);
}

// Pixel position of the sign of level column k on display line `line`.
int SignX(int k) {
    return k * 8 + 3;
}
int SignY(int line) {
    return line * kLine + 8;
}

void ClickSign(TFoldForm& f, int k, int line) {
    tk::headless::MouseMove(f.memo, SignX(k), SignY(line));
    tk::headless::Click(f.memo, SignX(k), SignY(line));
}

using Numbers = std::vector<std::string>;

TEST(FoldingBar, ClicksFoldAndUnfoldBlocks) {
    TFoldForm f;
    f.memo->SetText(u"a\r\nb\r\nc\r\nd\r\ne\r\nf");
    f.memo->MakeCollapsibleBlock(0, 4);
    f.memo->MakeCollapsibleBlock(1, 3);
    struct Step {
        int k, line;
        Numbers visible;
    };
    const std::vector<Step> steps = {
        {1, 1, {"1", "2", "5", "6"}},           // the inner block folds
        {0, 0, {"1", "6"}},                     // then the outer one
        {0, 0, {"1", "2", "5", "6"}},           // the outer unfolds; the inner stays folded
        {1, 1, {"1", "2", "3", "4", "5", "6"}}, // and the inner unfolds
    };
    for (const Step& s : steps) {
        ClickSign(f, s.k, s.line);
        EXPECT_EQ(f.GutterTexts(), s.visible) << s.k << " " << s.line;
        EXPECT_FALSE(f.handler->MouseIsDown());
    }
}

TEST(FoldingBar, ClicksFoldAndUnfoldSections) {
    TFoldForm f;
    f.memo->SetText(u"{a\r\n{b\r\nc}\r\nd}\r\ne\r\nf");
    MakeSections(*f.memo, {1, 2, 1, 0, 0, 0});
    ClickSign(f, 1, 1);
    EXPECT_EQ(f.GutterTexts(), (Numbers{"1", "2", "4", "5", "6"}));
    ClickSign(f, 0, 0);
    EXPECT_EQ(f.GutterTexts(), (Numbers{"1", "5", "6"}));
    ClickSign(f, 0, 0);
    EXPECT_EQ(f.GutterTexts(), (Numbers{"1", "2", "4", "5", "6"}));
    ClickSign(f, 1, 1);
    EXPECT_EQ(f.GutterTexts(), (Numbers{"1", "2", "3", "4", "5", "6"}));
}

TEST(FoldingBar, LastColumnActsOnTheFirstBlockStartingOnTheLine) {
    TFoldForm f;
    f.handler->SetMaxLevels(1);
    f.memo->SetText(u"a\r\nb\r\nc\r\nd\r\ne\r\nf");
    f.memo->MakeCollapsibleBlock(0, 4);
    f.memo->MakeCollapsibleBlock(1, 3);
    // Line 1 starts only the level-2 block; column 0 is the last column and stands for it.
    ClickSign(f, 0, 1);
    EXPECT_EQ(f.GutterTexts(), (Numbers{"1", "2", "5", "6"}));
}

TEST(FoldingBar, CursorsFollowTheSignUnderTheMouse) {
    TFoldForm f;
    f.memo->SetText(u"a\r\nb\r\nc");
    f.memo->MakeCollapsibleBlock(0, 1);
    auto& host = tk::headless::Host();
    tk::headless::MouseMove(f.memo, SignX(0), SignY(0));
    EXPECT_EQ(host.Cursor(), CollapseCursor());
    EXPECT_EQ(f.memo->MouseNav()->fExtra, 1);
    tk::headless::Click(f.memo, SignX(0), SignY(0));
    // After the release the line shows a cross, and the mouse still stands on it.
    EXPECT_EQ(host.Cursor(), ExpandCursor());
    EXPECT_EQ(f.memo->MouseNav()->fExtra, -1);
    // Above the sign, beside it, or in the text: no fold request.
    for (auto [x, y] : {std::pair{SignX(0), 2}, std::pair{30, SignY(0)}, std::pair{60, SignY(0)}}) {
        tk::headless::MouseMove(f.memo, x, y);
        EXPECT_EQ(f.memo->MouseNav()->fExtra, 0) << x << "," << y;
    }
    EXPECT_NE(CollapseCursor(), nullptr);
    EXPECT_NE(ExpandCursor(), nullptr);
}

// A listener placed after the handler sees which messages reach the control.
struct TMsgSpy : IvmsNotify {
    std::vector<tk::UINT> reached;
    TVelaMemo* memo = nullptr;
    void Notify(tk::TComponent*, TvmEvents e) override {
        if (e.Contains(vmeMessage) && memo->WinMsg.Result != vmMsgConsumed)
            reached.push_back(memo->WinMsg.Msg);
    }
};

TEST(FoldingBar, AFoldClickIsConsumedUpToItsRelease) {
    TFoldForm f;
    f.memo->SetText(u"a\r\nb\r\nc");
    f.memo->MakeCollapsibleBlock(0, 1);
    f.memo->SetSelStart(5);
    TMsgSpy spy;
    spy.memo = f.memo;
    f.memo->MsgList().push_back(&spy);
    tk::headless::MouseMove(f.memo, SignX(0), SignY(0));
    spy.reached.clear();
    tk::headless::MouseDown(f.memo, tk::mbLeft, SignX(0), SignY(0));
    EXPECT_TRUE(f.handler->MouseIsDown());
    tk::headless::MouseMove(f.memo, SignX(0) + 40, SignY(0), {tk::ssLeft});
    tk::headless::MouseUp(f.memo, tk::mbLeft, SignX(0) + 40, SignY(0));
    EXPECT_FALSE(f.handler->MouseIsDown());
    for (tk::UINT m : spy.reached)
        EXPECT_TRUE(m != tk::WM_LBUTTONDOWN && m != tk::WM_MOUSEMOVE && m != tk::WM_LBUTTONUP) << m;
    EXPECT_EQ(f.memo->SelStart(), 5);
    EXPECT_EQ(f.GutterTexts(), (Numbers{"1", "3"}));
    f.memo->MsgList().erase(std::find(f.memo->MsgList().begin(), f.memo->MsgList().end(), &spy));
}

TEST(FoldingBar, HintShowsTheFoldedParagraphs) {
    TFoldForm f;
    f.handler->SetHintCollapsedText(true);
    f.memo->SetText(u"head\r\none\r\ntwo\r\ntail");
    f.memo->MakeCollapsibleBlock(0, 2);
    f.memo->CollapseBlock(0, 1);
    tk::headless::MouseMove(f.memo, 60, SignY(0));
    EXPECT_EQ(Str(f.memo->Hint()), "\rone\rtwo");
    tk::headless::MouseMove(f.memo, 60, SignY(1));
    EXPECT_EQ(Str(f.memo->Hint()), "");
}

TEST(FoldingBar, LinksAndUnlinksWithTheControl) {
    TFoldForm f;
    EXPECT_EQ(f.handler->MemoList(), std::vector<TVelaMemo*>{f.memo});
    auto inList = [&] { return std::count(f.memo->MsgList().begin(), f.memo->MsgList().end(), f.handler); };
    EXPECT_EQ(inList(), 1);
    f.memo->SetCollapseHandler(nullptr);
    EXPECT_TRUE(f.handler->MemoList().empty());
    EXPECT_EQ(inList(), 0);
    f.memo->SetCollapseHandler(f.handler);
    EXPECT_EQ(inList(), 1);
    // A handler destroyed first leaves the control without one.
    delete f.handler;
    EXPECT_EQ(f.memo->CollapseHandler(), nullptr);
    EXPECT_EQ(f.memo->CollapseHandlerIntf(), nullptr);
    f.memo->SetText(u"still paints");
    f.MemoShot();
}

TEST(FoldingBar, RegisteredOnThePalettePage) {
    RegisterFoldingGutter();
    EXPECT_EQ(Str(tk::PalettePageOf(u"TvmCollapseHandler")), "VelaMemo");
    EXPECT_EQ(Str(tk::PalettePageOf(u"TVelaGutter")), "VelaMemo");
}

} // namespace
} // namespace vela::test

namespace vela::test {
namespace {

// A form stream keeps the links between the control, its folding bar and its gutter by name.
TEST(FoldingGutterStream, LinksRoundTripByName) {
    tk::UseHeadlessBackend();
    tk::RegisterClass<tk::TComponent>();
    tk::RegisterClass<TVelaMemo>();
    RegisterFoldingGutter();
    tk::TComponent root(nullptr);
    root.SetName(u"Root");
    auto* memo = new TVelaMemo(&root);
    memo->SetName(u"Memo1");
    auto* handler = new TvmCollapseHandler(&root);
    handler->SetName(u"Folds");
    handler->SetMaxLevels(6);
    auto* gutter = new TVelaGutter(&root);
    gutter->SetName(u"Gutter1");
    gutter->SetParagraphNumbers(true);
    memo->SetCollapseHandler(handler);
    gutter->SetVelaMemo(memo);
    tk::TMemoryStream s;
    tk::WriteComponent(s, &root);
    s.SetPosition(0);
    std::unique_ptr<tk::TComponent> back(tk::ReadComponent(s, nullptr));
    ASSERT_NE(back, nullptr);
    auto* m2 = dynamic_cast<TVelaMemo*>(back->FindComponent(u"Memo1"));
    auto* h2 = dynamic_cast<TvmCollapseHandler*>(back->FindComponent(u"Folds"));
    auto* g2 = dynamic_cast<TVelaGutter*>(back->FindComponent(u"Gutter1"));
    ASSERT_TRUE(m2 && h2 && g2);
    EXPECT_EQ(m2->CollapseHandler(), h2);
    EXPECT_EQ(h2->MemoList(), std::vector<TVelaMemo*>{m2});
    EXPECT_EQ(g2->VelaMemo(), m2);
    EXPECT_EQ(h2->MaxLevels(), 6);
    EXPECT_TRUE(g2->ParagraphNumbers());
}

} // namespace
} // namespace vela::test
