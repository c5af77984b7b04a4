// Random edit sequences against a plain string model in every update mode, incremental highlighting
// through the edit path, and the background thread's life.
#include "ControlFixture.h"

#include "highlighting/KeyEngine.h"

#include <random>

namespace vela::test {
namespace {

// Runs a seeded sequence of selection and text operations and compares text and selection with a
// plain string after every step.
void RunModel(TVelaMemo& m, uint32_t seed, int steps, const std::function<void()>& settle) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    std::u16string model;
    int32_t a = 0, b = 0; // selection in the model
    const char16_t* pieces[] = {u"x", u"yz", u"\r\n", u"ab\r\ncd", u"  ", u"\x02", u"word "};
    for (int step = 0; step < steps; ++step) {
        const int32_t len = static_cast<int32_t>(model.size());
        const int op = pick(7);
        switch (op) {
        case 0: {
            const int32_t p = pick(len + 3) - 1;
            m.SetSelStart(p);
            a = b = std::clamp(p, 0, len);
            break;
        }
        case 1: {
            const int32_t l = pick(11) - 5;
            const int32_t caret = m.SelStart();
            m.SetSelLength(l);
            const int32_t far = std::clamp(caret + l, 0, len);
            a = std::min(caret, far);
            b = std::max(caret, far);
            break;
        }
        case 2:
        case 3: {
            const std::u16string t = pieces[pick(7)];
            m.SetSelText(t);
            // An end inside a break goes back to the paragraph end.
            auto fix = [&](int32_t& p) {
                if (p > 0 && p < len && model[p] == u'\n' && model[p - 1] == u'\r') --p;
            };
            fix(a);
            fix(b);
            model.replace(a, b - a, t);
            a = b = a + static_cast<int32_t>(t.size());
            break;
        }
        case 4: {
            if (pick(8) == 0) {
                const std::u16string t = pick(2) ? u"fresh\r\ntext" : u"";
                m.SetTextBuf(t.c_str());
                model = t;
                a = b = 0;
            }
            break;
        }
        case 5: {
            const int32_t p = pick(m.ParagraphCount());
            m.setParString(p, u"par");
            // The model follows the control's paragraph rule: the caret's paragraph loses the caret.
            model = std::u16string(m.Text());
            a = std::min(m.SelStartNav()->Pos(), m.SelStopNav()->Pos());
            b = std::max(m.SelStartNav()->Pos(), m.SelStopNav()->Pos());
            break;
        }
        case 6: {
            const int32_t x = pick(len + 1), y = pick(len + 1);
            m.SetDynStyle(std::min(x, y), std::max(x, y), 1, pick(2) == 0, 5, 0, tk::clNone, tk::clNone,
                          pick(2) == 0);
            break;
        }
        }
        settle();
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
        ASSERT_EQ(m.Text(), model);
        ASSERT_EQ(m.SelStartNav()->Pos(), a);
        ASSERT_EQ(m.SelStopNav()->Pos(), b);
        ASSERT_NO_THROW(m.CheckIntegrity());
        if (step % 16 == 15) {
            m.SetWordWrap(!m.WordWrap());
            settle();
        }
    }
}

TEST(ControlModel, RandomEditsWithoutWindow) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        TVelaMemo m;
        RunModel(m, seed, 300, [] {});
    }
}

TEST(ControlModel, RandomEditsInEveryUpdateMode) {
    for (TvmUpdateMode mode : {umImmediate, umOnNeed, umBackground}) {
        TWindowed w(mode, 120, 80);
        TVelaMemo& m = *w.memo;
        auto settle = [&] {
            if (mode == umBackground) {
                ASSERT_TRUE(PumpUntil([&] { return m.FormatCompleted() >= m.ParagraphCount(); }));
            }
        };
        SCOPED_TRACE("mode " + std::to_string(mode));
        RunModel(m, 10 + mode, 250, settle);
        if (mode != umOnNeed) {
            EXPECT_EQ(m.FormatCompleted(), m.ParagraphCount());
        }
    }
}

// Start/stop keys and keywords of a small C-like language.
void Language(TVelaMemo& m) {
    TStartStopKeyList& ss = *m.StartStopKeys();
    ss.AddStartStopKey(u"/*", u"*/", 0, 2, 'C', 0, clKeyNone, 0x808080, false);
    ss.AddStartStopKey(u"\"", u"\"", 0, 0, 'S', 0, 0xFFFF00, clKeyNone, true);
    m.Keywords()->AddKeyWord(u"for", WordOpt(woWholeWordsOnly), 1, 'K', 0, clKeyNone, 0xFF);
}

// Context of every character after both passes, '.' for none.
std::string Contexts(TVelaMemo& m) {
    m.DoDynParse(0, m.ParagraphCount() - 1, false);
    std::string out;
    TVelaNavigator nav(&m);
    for (int32_t p = 0; p < m.CharCount(); ++p) {
        nav.SetPos(p);
        nav.RightOfDyn();
        const DynInfoRec d = nav.DynAttr();
        out += d.Active() && d.Context ? static_cast<char>(d.Context) : '.';
    }
    return out;
}

TEST(ControlModel, IncrementalHighlightingEqualsAFreshParse) {
    TWindowed w(umImmediate);
    TVelaMemo& m = *w.memo;
    Language(m);
    m.SetText(u"for a /* b */ c \"s\"\r\nx for y\r\nz");
    std::mt19937 rng(7);
    const char16_t* typed[] = {u"/", u"*", u"\"", u"f", u"o", u"r", u" ", u"\r\n"};
    for (int step = 0; step < 120; ++step) {
        const int32_t len = m.CharCount();
        m.SetSelStart(static_cast<int32_t>(rng() % static_cast<uint32_t>(len + 1)));
        if (rng() % 4 == 0) m.SetSelLength(static_cast<int32_t>(rng() % 3));
        if (rng() % 5 == 0)
            m.ClearSelection();
        else
            m.SetSelText(typed[rng() % 8]);
        TVelaMemo fresh;
        Language(fresh);
        fresh.SetText(m.Text());
        SCOPED_TRACE(Str(m.Text()));
        ASSERT_EQ(Contexts(m), Contexts(fresh));
        m.CheckIntegrity();
    }
}

std::u16string BigText(int pars) {
    std::u16string t;
    for (int i = 0; i < pars; ++i)
        t += u"a line of text that wraps at the control's width " + UnicodeString(u"\r\n");
    return t;
}

TEST(ControlBackground, LargeTextIsLaidOutInChunks) {
    TWindowed w(umBackground, 200, 100);
    TVelaMemo& m = *w.memo;
    std::vector<int32_t> seen;
    bool finalReport = false;
    m.SetProgressInterval(0);
    m.OnProgress = [&](tk::TObject*) {
        seen.push_back(m.FormatCompleted());
        if (m.FormatCompleted() == m.ParagraphCount()) finalReport = true;
    };
    m.SetText(BigText(60000));
    EXPECT_LT(m.FormatCompleted(), m.ParagraphCount());
    ASSERT_TRUE(PumpUntil([&] { return m.FormatCompleted() == m.ParagraphCount(); }));
    EXPECT_TRUE(finalReport);
    EXPECT_GT(seen.size(), 2u);                   // several chunks
    EXPECT_GT(m.LineCount(), m.ParagraphCount()); // wrapped
    m.CheckIntegrity();
}

TEST(ControlBackground, ThreadEndsCleanly) {
    // Destruction while work is pending.
    {
        TWindowed w(umBackground);
        w.memo->SetText(BigText(20000));
        EXPECT_NE(w.memo->FormatThread(), nullptr);
        delete w.memo;
        w.memo = nullptr;
        w.form.reset();
        PumpUntil([] { return false; }, 50);
        w.form = std::make_unique<tk::TForm>(nullptr);
        w.memo = new TVelaMemo(w.form.get());
    }
    // A mode switch and Finalize.
    {
        TWindowed w(umBackground);
        TVelaMemo& m = *w.memo;
        m.SetText(BigText(20000));
        m.SetUpdateMode(umImmediate);
        EXPECT_EQ(m.FormatThread(), nullptr);
        EXPECT_EQ(m.FormatCompleted(), m.ParagraphCount());
        m.SetUpdateMode(umBackground);
        EXPECT_NE(m.FormatThread(), nullptr);
        m.SetText(BigText(20000));
        m.Finalize();
        EXPECT_EQ(m.FormatThread(), nullptr);
        PumpUntil([] { return false; }, 50);
        m.CheckIntegrity();
    }
}

} // namespace
} // namespace vela::test
