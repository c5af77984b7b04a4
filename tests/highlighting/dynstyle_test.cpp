/*
 * Applies SetDynStyleP to small memos and checks the attribute entries left in each paragraph.
 * Attr builds the attribute and Style applies it through two navigators. The result is read back
 * as offset and context pairs, as one letter per character, or straight from the array. An entry
 * governs the characters from its offset up to the next entry, so styling a stretch means opening
 * it and then bringing back what was in effect before.
 */
#include "HlFixture.h"

#include <gtest/gtest.h>

using namespace vela;
using namespace vela::test;

namespace {

// Starts from DefaultDynInfo, so that fields not set here, the collapse state among them, keep
// their defaults.
DynInfoRec Attr(char ctx, uint16_t startKlen = 0) {
    DynInfoRec d = DefaultDynInfo;
    d.DynStyle = 1; // bold
    d.Context = ctx;
    d.Level = -1;
    d.StartKlen = startKlen;
    return d;
}

// The end navigator is passed first on purpose. The checks afterwards compare the lower and the
// higher position, so the two may come back swapped but must still bound the same stretch.
void Style(HlMemo& memo, int32_t from, int32_t to, const DynInfoRec& d, bool on = true) {
    TVelaNavigator a(&memo), b(&memo);
    a.SetPos(from);
    b.SetPos(to);
    SetDynStyleP(*memo.IParList(), b, a, d, on, false); // either order
    EXPECT_EQ(std::min(a.Pos(), b.Pos()), from);
    EXPECT_EQ(std::max(a.Pos(), b.Pos()), to);
}

// Shows an inactive entry, one that returns to plain text, as '-' whatever context it stores.
std::vector<std::pair<int32_t, char>> Entries(HlMemo& memo, int32_t par) {
    std::vector<std::pair<int32_t, char>> r;
    for (const DynInfoRec& d : GetDynArray(*memo.IParList()->Par(par)))
        r.push_back({int32_t(d.DynOffset), d.Active() ? static_cast<char>(d.Context) : '-'});
    return r;
}

using E = std::vector<std::pair<int32_t, char>>;

} // namespace

TEST(SetDynStyleP, StylesAndRestores) {
    auto memo = MemoWith("0123456789abcdefghijklmn");
    Style(*memo, 5, 10, Attr('A'));
    EXPECT_EQ(Entries(*memo, 0), (E{{5, 'A'}, {10, '-'}}));
    // Inside an existing range the old attribute comes back after the stretch, its opening key shortened
    // by the stretch's length, never below 0.
    const struct {
        int32_t from, to, klen, restored;
    } cases[] = {
        {5, 10, 7, 2}, {2, 4, 7, 5}, {3, 12, 7, 0}, {0, 7, 7, 0}, {5, 10, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "-" << c.to << " key " << c.klen);
        auto ranged = MemoWith("0123456789abcdefghijklmn");
        Style(*ranged, 0, 20, Attr('R', static_cast<uint16_t>(c.klen)));
        Style(*ranged, c.from, c.to, Attr('A'));
        const TDynInfoArray& dyn = GetDynArray(*ranged->IParList()->Par(0));
        // A stretch from 0 takes the place of the range's own first entry, leaving A, R, end, so
        // the restoring entry is at index 1. Otherwise the order is R, A, R, end and it is at
        // index 2.
        const DynInfoRec& back = dyn[c.from == 0 ? 1 : 2];
        EXPECT_EQ(int32_t(back.DynOffset), c.to);
        EXPECT_EQ(int32_t(back.Context), 'R');
        EXPECT_EQ(int32_t(back.StartKlen), c.restored);
    }
    auto ranged = MemoWith("0123456789abcdefghijklmn");
    Style(*ranged, 0, 20, Attr('R', 7));
    Style(*ranged, 2, 4, Attr('A'));
    Style(*ranged, 8, 12, Attr('B'));
    EXPECT_EQ(AllContexts(*ranged), "RRAARRRRBBBBRRRRRRRR....");
    // The second stretch starts at the first restoring entry (key 5 left) and removes none: 5 - 4.
    const TDynInfoArray& dyn = GetDynArray(*ranged->IParList()->Par(0));
    // R at 0, A at 2, R at 4, B at 8, R at 12 and the end at 20. The key shrinks from 7 to 5
    // behind A and from 5 to 1 behind B.
    ASSERT_EQ(dyn.size(), 6u);
    EXPECT_EQ(int32_t(dyn[4].DynOffset), 12);
    EXPECT_EQ(int32_t(dyn[4].StartKlen), 1);
}

TEST(SetDynStyleP, ClearingPlainTextAndStylingToTheEndAddNothing) {
    auto memo = MemoWith("plain text");
    Style(*memo, 2, 6, Attr('A'), false);
    EXPECT_TRUE(Entries(*memo, 0).empty());
    // The text is 10 characters long, so nothing follows the stretch and no closing entry is
    // stored.
    Style(*memo, 6, 10, Attr('A'));
    EXPECT_EQ(Entries(*memo, 0), (E{{6, 'A'}}));
    Style(*memo, 0, 10, Attr('A'), false);
    EXPECT_TRUE(Entries(*memo, 0).empty());
}

TEST(SetDynStyleP, ParagraphsInsideShareOneStartRecord) {
    auto memo = MemoWith("ab\r\ncd\r\nef\r\ngh");
    // A break takes two positions, so the paragraphs start at 0, 4, 8 and 12. The stretch from 1
    // to 9 covers the starts of paragraphs 1 and 2 but not that of 3.
    Style(*memo, 1, 9, Attr('A'));
    TParagraphsList& pars = *memo->IParList();
    const DynInfoRec* s1 = GetStartDynAttrib(*pars.Par(1));
    EXPECT_EQ(s1, GetStartDynAttrib(*pars.Par(2)));
    EXPECT_EQ(int32_t(s1->DynOffset), 2); // the reference count
    EXPECT_EQ(int32_t(s1->Context), 'A');
    EXPECT_EQ(GetStartDynAttrib(*pars.Par(3)), &DefaultDynInfo);
    EXPECT_EQ(AllContexts(*memo), ".A|AA|A.|..");
    // Clearing gives the inner paragraphs the default start again.
    Style(*memo, 0, 13, Attr('A'), false);
    EXPECT_EQ(GetStartDynAttrib(*pars.Par(1)), &DefaultDynInfo);
    EXPECT_EQ(AllContexts(*memo), "..|..|..|..");
    CheckStoreInvariants(pars);
}

TEST(SetDynStyleP, CollapsibleSectionsNestOneDeeper) {
    auto memo = MemoWith("0123456789");
    DynInfoRec outer = Attr('O');
    outer.CollpsState.Include(vmdCollapsible);
    outer.CollpsState.Include(vmdCollapsed); // never born collapsed
    Style(*memo, 0, 8, outer);
    DynInfoRec inner = Attr('I');
    inner.CollpsState.Include(vmdCollapsible);
    Style(*memo, 2, 4, inner);
    const TDynInfoArray& dyn = GetDynArray(*memo->IParList()->Par(0));
    EXPECT_EQ(int32_t(dyn[0].CollpsLevel), 1);
    EXPECT_FALSE(dyn[0].CollpsState.Contains(vmdCollapsed));
    EXPECT_EQ(int32_t(dyn[1].CollpsLevel), 2);
    EXPECT_EQ(int32_t(dyn[2].CollpsLevel), 1); // the outer section resumes
}
