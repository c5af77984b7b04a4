/*
 * Checks how a highlighter attached to a memo takes part in parsing and how the two let go of each
 * other. WordHighlighter overrides the keyword pass and styles its own word through SetDynStyleP,
 * so its effect can be read from the contexts and key indices after ParseAll. The base class
 * serves as the neutral case and for the attach and detach checks, where the order of destruction
 * is what matters.
 */
#include "HlFixture.h"

#include <gtest/gtest.h>

using namespace vela;
using namespace vela::test;

namespace {

// Marks every "hl" through the styling primitive, with its own key index 0 above the control's.
class WordHighlighter : public TVelaHighlighter {
public:
    using TVelaHighlighter::TVelaHighlighter;
    std::vector<int32_t> bases;
    // Goes through whole paragraphs from Start's to Stop's, whatever the offsets inside them. Each
    // hit is laid over the attribute already in effect there, so the outer levels and their key
    // indices are kept.
    void ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) override {
        bases.push_back(KeywordBase);
        IvmTextHost& memo = *Start.fVMemo;
        for (int32_t p = Start.ParNumber(); p <= Stop.ParNumber(); ++p) {
            ParInfo& par = *memo.IParList()->Par(p);
            const std::u16string_view text(par.ParText ? par.ParText : u"", GetParLength(par));
            for (size_t at = text.find(u"hl"); at != text.npos; at = text.find(u"hl", at + 2)) {
                TVelaNavigator a(&memo), b(&memo);
                a.SetPos(par.StartOffset + static_cast<int32_t>(at));
                // Moves past an entry at this very position, so that the attribute read below is
                // that of the character to the right.
                a.RightOfDyn();
                b.SetPos(a.Pos() + 2);
                DynInfoRec d = a.GetDynInfo();
                // Plain text has level -1, so a hit there gets level 0 and its index goes into
                // KeyIndex[0]. Inside a range of level 0 it would use KeyIndex[1].
                d.Level = static_cast<int8_t>(DynToLevel(d) + 1);
                d.KeyIndex[d.Level] = static_cast<int16_t>(KeywordBase);
                d.DynStyle = vmdsKeyed;
                d.Context = 'H';
                SetDynStyleP(*memo.IParList(), a, b, d, true, false);
            }
        }
    }
};

} // namespace

TEST(Highlighter, BaseChangesNothing) {
    auto memo = MemoWith("/* hl */ if");
    AddKeyword(*memo, u"if", 'I');
    memo->StartStopKeys()->AddStartStopKey(u"/*", u"*/", 0, 0, 'C', 0, clKeyNone, clKeyNone, false);
    auto plain = MemoWith("/* hl */ if");
    AddKeyword(*plain, u"if", 'I');
    plain->StartStopKeys()->AddStartStopKey(u"/*", u"*/", 0, 0, 'C', 0, clKeyNone, clKeyNone, false);
    // Declared after both memos and so destroyed before them, while memo is still attached and
    // alive.
    TVelaHighlighter hl(nullptr);
    memo->SetHighlighter(&hl);
    ParseAll(*memo);
    ParseAll(*plain);
    EXPECT_EQ(Attributes(*memo), Attributes(*plain));
}

// The control's own keywords take the indices from 0 up and the highlighter's follow. With x
// registered, x has index 0 and the base handed over is 1; without it the base is 0.
TEST(Highlighter, KeyIndicesStartAtTheControlsOwnCount) {
    for (bool ownKeyword : {false, true}) {
        auto memo = MemoWith("hl x");
        if (ownKeyword) AddKeyword(*memo, u"x", 'X');
        WordHighlighter hl(nullptr);
        memo->SetHighlighter(&hl);
        ParseAll(*memo);
        EXPECT_EQ(AllContexts(*memo), ownKeyword ? "HH.X" : "HH..");
        TVelaNavigator nav(memo.get());
        nav.RightOfDyn();
        EXPECT_EQ(int32_t(nav.GetDynInfo().KeyIndex[0]), ownKeyword ? 1 : 0);
        // Asked even when the control's own keywords are switched off.
        memo->SetApplyKeyWords(false);
        memo->ReApplyKeywords();
        ParseAll(*memo);
        // The x has lost its X even where it is a keyword, while the highlighter's stretch stays.
        EXPECT_EQ(AllContexts(*memo), "HH..");
        memo->SetHighlighter(nullptr);
        EXPECT_TRUE(hl.MemoList.empty());
    }
}

// A highlighter being destroyed detaches every host still attached, also one that moved to it from
// another highlighter; a host destroyed first leaves the highlighter it had.
TEST(Highlighter, AttachDetachAndDestroy) {
    auto a = MemoWith("x");
    auto b = MemoWith("y");
    auto* hl = new TVelaHighlighter(nullptr);
    TVelaHighlighter other(nullptr);
    a->SetHighlighter(hl);
    b->SetHighlighter(hl);
    b->SetHighlighter(&other);
    EXPECT_EQ(b->Highlighter(), &other);
    b->SetHighlighter(hl);
    delete hl;
    EXPECT_EQ(a->Highlighter(), nullptr);
    EXPECT_EQ(b->Highlighter(), nullptr);
    {
        // This memo dies while attached, and the highlighter outlives it until the end of the
        // test. An entry left in its list would then point to a freed host.
        auto c = MemoWith("z");
        c->SetHighlighter(&other);
    }
    // Nothing is left to detach: the highlighter's end touches no freed host.
    auto d = MemoWith("w");
    {
        TVelaHighlighter last(nullptr);
        d->SetHighlighter(&last);
    }
    EXPECT_EQ(d->Highlighter(), nullptr);
}
