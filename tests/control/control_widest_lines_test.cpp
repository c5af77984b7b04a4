// The widest line: the runs that answer it without a full scan, against a plain list of widths, and
// the control's widest width (the horizontal scroll range) after edits that shrink or remove the
// widest line.
#include "ControlFixture.h"

#include "VelaMemo/control/WidestLines.h"
#include "VelaMemo/toolkit/controls/WinApi.h"

#include <algorithm>
#include <random>

namespace vela::test {
namespace {

TvmWidestLines::TWidest Scan(const std::vector<int32_t>& widths) {
    TvmWidestLines::TWidest best;
    for (size_t i = 0; i < widths.size(); ++i)
        if (best.ParNb < 0 || widths[i] > best.Width) best = {static_cast<int32_t>(i), widths[i]};
    return best;
}

// Random replacements (some of thousands of paragraphs, so that runs merge and split), width
// changes and layout passes that lay paragraphs out again in order; after each, the runs name the
// same paragraph as a scan of every width.
TEST(WidestLines, FollowsReplacementsChangesAndPassesLikeAFullScan) {
    std::mt19937 rnd(7);
    auto pick = [&](int32_t n) { return static_cast<int32_t>(rnd() % static_cast<uint32_t>(n)); };
    std::vector<int32_t> widths(5000);
    for (int32_t& w : widths) w = pick(500);
    TvmWidestLines runs;
    auto widthOf = [&](int32_t p) { return widths[static_cast<size_t>(p)]; };
    for (int step = 0; step < 400; ++step) {
        const int32_t n = static_cast<int32_t>(widths.size());
        const int kind = pick(5);
        if (kind == 4) {
            const int32_t from = pick(n), to = std::min(n - 1, from + pick(3000));
            for (int32_t p = from; p <= to; ++p) {
                if (pick(3) == 0) {
                    runs.Changed(p);
                    widths[static_cast<size_t>(p)] = pick(600);
                }
                runs.Measured(p, widths[static_cast<size_t>(p)]);
            }
        } else if (kind == 0) {
            const int32_t p = pick(n);
            widths[static_cast<size_t>(p)] = pick(600);
            runs.Changed(p);
        } else {
            const int32_t from = pick(n);
            const int32_t to = std::min(n - 1, from + (kind == 1 ? 0 : pick(kind == 2 ? 3000 : 5)));
            const int32_t added = kind == 3 && pick(3) == 0 ? pick(4000) : pick(3);
            std::vector<int32_t> fresh(static_cast<size_t>(added));
            for (int32_t& w : fresh) w = pick(600);
            if (widths.size() == static_cast<size_t>(to - from + 1) && added == 0) fresh.push_back(1);
            widths.erase(widths.begin() + from, widths.begin() + to + 1);
            widths.insert(widths.begin() + from, fresh.begin(), fresh.end());
            runs.Replaced(from, to, static_cast<int32_t>(fresh.size()));
        }
        const auto expect = Scan(widths);
        const auto got = runs.Widest(static_cast<int32_t>(widths.size()), widthOf);
        ASSERT_EQ(got.ParNb, expect.ParNb) << "step " << step;
        ASSERT_EQ(got.Width, expect.Width) << "step " << step;
    }
}

// After a layout pass through the whole text, only the run an edit touched is measured again.
TEST(WidestLines, APassLeavesOnlyEditedRunsToMeasure) {
    std::vector<int32_t> widths(5000, 10);
    widths[4000] = 50;
    TvmWidestLines runs;
    int asked = 0;
    auto widthOf = [&](int32_t p) {
        ++asked;
        return widths[static_cast<size_t>(p)];
    };
    runs.Start(5000);
    for (int32_t p = 0; p < 5000; ++p) runs.Measured(p, widths[static_cast<size_t>(p)]);
    EXPECT_EQ(runs.Widest(5000, widthOf).ParNb, 4000);
    EXPECT_EQ(asked, 0);
    widths[4000] = 5;
    runs.Replaced(4000, 4000, 1);
    EXPECT_EQ(runs.Widest(5000, widthOf).ParNb, 0);
    EXPECT_LE(asked, TvmWidestLines::RunLength);
}

TEST(WidestLines, ACountItDidNotFollowStartsAgainFromAFullScan) {
    std::vector<int32_t> widths{3, 9, 4};
    TvmWidestLines runs;
    auto widthOf = [&](int32_t p) { return widths[static_cast<size_t>(p)]; };
    EXPECT_EQ(runs.Widest(3, widthOf).ParNb, 1);
    widths = {1, 2, 8, 8}; // a new text of another length, unannounced
    EXPECT_EQ(runs.Widest(4, widthOf).ParNb, 2);
    EXPECT_EQ(runs.Widest(0, widthOf).ParNb, -1);
}

// Lines added above the widest line move it down; shortening it afterwards still narrows the
// widest width to the next line's.
TEST(WidestLines, TheWidestLineFollowsLinesAddedAboveIt) {
    TWindowed w(umImmediate, 300, 200);
    TVelaMemo& m = *w.memo;
    m.SetWordWrap(false);
    m.SetText(u"aa\r\nwwwwwwwwww\r\nbbb");
    const int32_t wide = m.fMaxLineWidth;
    m.SetSelStart(0);
    m.SetSelText(u"\r\n\r\n");
    EXPECT_EQ(m.fMaxLineWidth, wide);
    m.SetSelStart(m.getParsOffset(3));
    m.SetSelLength(9);
    m.SetSelText(u"");
    EXPECT_EQ(m.getParString(3), u"w");
    EXPECT_EQ(m.fMaxLineWidth, GetFirstLine(*m.IParList()->Par(4)).TotalWidth);
}

// The control's widest width against the widths of its lines, after random edits of a text of
// several runs: typing, deleting across paragraphs, breaking and joining lines, pasting many lines.
TEST(WidestLines, ControlWidestWidthFollowsEditsOfTheWidestLine) {
    TWindowed w(umImmediate, 300, 200);
    TVelaMemo& m = *w.memo;
    m.SetWordWrap(false);
    m.SetScrollBars(tk::ssBoth);
    std::mt19937 rnd(11);
    auto pick = [&](int32_t n) { return static_cast<int32_t>(rnd() % static_cast<uint32_t>(n)); };
    UnicodeString text;
    for (int i = 0; i < 2600; ++i) {
        if (i) text += u"\r\n";
        text += UnicodeString(static_cast<size_t>(pick(30)), u'x');
    }
    text += u"\r\n" + UnicodeString(60, u'w'); // the widest line, last
    m.SetText(text);
    auto widest = [&] {
        int32_t best = 0;
        for (int32_t p = 0; p < m.ParagraphCount(); ++p)
            best = std::max(best, GetFirstLine(*m.IParList()->Par(p)).TotalWidth);
        return best;
    };
    ASSERT_EQ(m.fMaxLineWidth, widest());
    for (int step = 0; step < 150; ++step) {
        // Half of the edits hit the widest line, where the width can shrink.
        int32_t par = pick(m.ParagraphCount());
        if (step % 2 == 0) {
            for (int32_t p = 0; p < m.ParagraphCount(); ++p)
                if (GetFirstLine(*m.IParList()->Par(p)).TotalWidth == m.fMaxLineWidth) par = p;
        }
        const int32_t len = static_cast<int32_t>(m.getParString(par).size());
        m.SetSelStart(m.getParsOffset(par) + pick(len + 1));
        UnicodeString insert;
        switch (pick(5)) {
        case 0:
            insert = u"mm";
            break;
        case 1:
            insert = u"\r\n";
            break;
        case 2:
            for (int i = 0; i < 40; ++i) insert += u"x\r\n";
            break;
        default:
            break; // a deletion
        }
        const int32_t room = m.CharCount() - m.SelStart();
        m.SetSelLength(insert.empty() ? std::min(room, 1 + pick(60)) : 0);
        m.SetSelText(insert);
        ASSERT_EQ(m.fMaxLineWidth, widest()) << "step " << step;
    }
    m.CheckIntegrity();
    // The horizontal range is the one of a control given the final text at once.
    TWindowed fresh(umImmediate, 300, 200);
    fresh.memo->SetWordWrap(false);
    fresh.memo->SetScrollBars(tk::ssBoth);
    fresh.memo->SetText(m.Text());
    const tk::TScrollBarState a = tk::ScrollBarState(m.Handle(), tk::SB_HORZ);
    const tk::TScrollBarState b = tk::ScrollBarState(fresh.memo->Handle(), tk::SB_HORZ);
    EXPECT_EQ(a.Max, b.Max);
    EXPECT_EQ(a.Page, b.Page);
    EXPECT_EQ(m.fMaxLineWidth, fresh.memo->fMaxLineWidth);
}

} // namespace
} // namespace vela::test
