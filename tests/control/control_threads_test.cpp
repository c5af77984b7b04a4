// Two controls on two worker threads share no mutable state: each loads, highlights with its own
// keys, edits and lays out, and ends with what the same steps give on one thread.
#include "ControlFixture.h"

#include "VelaMemo/highlighting/KeyEngine.h"
#include "VelaMemo/toolkit/graphics/Graphics.h"

#include <thread>

namespace vela::test {
namespace {

struct TRunResult {
    std::string contexts;
    int32_t lines = 0, pars = 0;
    std::u16string text;
    bool operator==(const TRunResult&) const = default;
};

// One control's whole life: keys of its own (the keyword differs per control, so a keyword index
// shared between the controls would mark the wrong word), a text, typed edits and a measured layout
// on a bitmap of its own.
TRunResult RunControl(const std::u16string& keyword, int rounds) {
    tk::TBitmap bitmap(4, 4);
    TVelaMemo m;
    m.SetUpdateMode(umImmediate);
    m.TVelaMemoLayout::fCanvas = &bitmap.Canvas();
    m.fW = 120;
    m.UpdateFontDependantFields();
    m.StartStopKeys()->AddStartStopKey(u"/*", u"*/", 0, 2, 'C', 0, clKeyNone, 0x808080, false);
    m.Keywords()->AddKeyWord(keyword, WordOpt(woWholeWordsOnly), 1, 'K', 0, clKeyNone, 0xFF);
    std::u16string text;
    for (int i = 0; i < 40; ++i) text += u"for while /* note */ if else words to wrap\r\n";
    m.SetText(text);
    m.ReApplyKeywords();
    for (int r = 0; r < rounds; ++r) {
        m.SetSelStart((r * 37) % (m.CharCount() + 1));
        m.SetSelText(r % 3 == 0 ? u"/*" : r % 3 == 1 ? u" while " : u"\r\nif ");
        m.FormatNow(0, m.ParagraphCount() - 1, true, false);
    }
    m.DoDynParse(0, m.ParagraphCount() - 1, false);
    m.CheckIntegrity();
    TRunResult out;
    TVelaNavigator nav(&m);
    for (int32_t p = 0; p < m.CharCount(); ++p) {
        nav.SetPos(p);
        nav.RightOfDyn();
        const DynInfoRec d = nav.DynAttr();
        out.contexts += d.Active() && d.Context ? static_cast<char>(d.Context) : '.';
    }
    out.lines = m.LineCount();
    out.pars = m.ParagraphCount();
    out.text = m.Text();
    m.TVelaMemoLayout::fCanvas = nullptr;
    return out;
}

TEST(ControlThreads, TwoControlsOnTwoThreadsShareNothing) {
    tk::UseHeadlessBackend();
    const int rounds = 200;
    const TRunResult expectFor = RunControl(u"for", rounds);
    const TRunResult expectWhile = RunControl(u"while", rounds);
    ASSERT_NE(expectFor.contexts, expectWhile.contexts);
    ASSERT_GT(expectFor.lines, expectFor.pars); // wrapped on the bitmap

    TRunResult gotFor, gotWhile;
    std::thread a([&] { gotFor = RunControl(u"for", rounds); });
    std::thread b([&] { gotWhile = RunControl(u"while", rounds); });
    a.join();
    b.join();
    EXPECT_EQ(gotFor, expectFor);
    EXPECT_EQ(gotWhile, expectWhile);
    FreeWorkNavigators();
}

} // namespace
} // namespace vela::test
