// Random edit sequences against a plain string model in every update mode, incremental highlighting
// through the edit path, and the background thread's life.
#include "ControlFixture.h"

#include "VelaMemo/highlighting/KeyEngine.h"

#include <random>

namespace vela::test {
namespace {

bool IsCode(char16_t c) {
    return c == 1 || c == 2 || c == 3 || c == 4 || c == 21;
}

// The plain-string side of one replacement of [a, b) by t. Under static format the codes of the new
// text and of the replaced range that toggle a style are balanced by codes after the new text, so the
// style after the edit stays; then, in the paragraphs from the start's to the new end's, a code
// followed (with only codes between) by the same code styles nothing and both go. So a lone code
// typed in vanishes with its balancing twin. Returns the caret after the edit.
int32_t ModelReplace(std::u16string& model, int32_t a, int32_t b, const std::u16string& t, bool codes) {
    if (a == b && t.empty()) return a;
    std::u16string balance;
    if (codes) {
        bool odd[22] = {};
        for (int32_t i = a; i < b; ++i)
            if (IsCode(model[i])) odd[model[i]] = !odd[model[i]];
        for (char16_t c : t)
            if (IsCode(c)) odd[c] = !odd[c];
        for (char16_t c : {u'\x15', u'\x01', u'\x02', u'\x03', u'\x04'})
            if (odd[c]) balance.push_back(c);
    }
    model.replace(a, b - a, t + balance);
    int32_t caret = a + static_cast<int32_t>(t.size() + balance.size());
    if (!codes) return caret;
    const size_t brk = a > 0 ? model.rfind(u"\r\n", a - 1) : std::u16string::npos;
    size_t i = brk == std::u16string::npos ? 0 : brk + 2;
    for (;;) {
        size_t end = model.find(u"\r\n", caret);
        if (end == std::u16string::npos) end = model.size();
        if (i >= end) break;
        size_t j = i + 1;
        if (IsCode(model[i])) {
            while (j < end && IsCode(model[j]) && model[j] != model[i]) ++j;
            if (j < end && model[j] == model[i]) {
                model.erase(j, 1);
                model.erase(i, 1);
                caret -= (static_cast<int32_t>(j) < caret) + (static_cast<int32_t>(i) < caret);
                continue;
            }
        }
        ++i;
    }
    return caret;
}

// Every navigator with a bound paragraph agrees with its position, read without applying pending
// shifts.
void ExpectNavigatorsAgree(TVelaMemo& m) {
    const TParagraphsList& list = *m.IParList();
    for (const TVelaNavigator* nav : m.INavigators()) {
        if (!nav->fPar) continue;
        ASSERT_LT(nav->fParNb, list.Count());
        ASSERT_EQ(nav->fPar, list.PeekPar(nav->fParNb));
        ASSERT_EQ(nav->fOffset, nav->fPos - list.ParStartOffset(nav->fParNb)) << "navigator at " << nav->fPos;
    }
}

// Runs a seeded sequence of selection, text, style and folding operations and compares the selection
// with a plain string after every step, the text after every `textEvery` steps (reading the whole
// text applies every pending offset shift of the store).
void RunModel(TVelaMemo& m, uint32_t seed, int steps, const std::function<void()>& settle, int textEvery = 1,
              const std::u16string& freshText = u"fresh\r\ntext") {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    const bool codes = m.StaticFormat();
    std::u16string model(m.Text());
    int32_t a = 0, b = 0; // selection in the model
    const char16_t* pieces[] = {u"x", u"yz", u"\r\n", u"ab\r\ncd", u"  ", u"\x02", u"\x01w\x02", u"word "};
    for (int step = 0; step < steps; ++step) {
        const int32_t len = static_cast<int32_t>(model.size());
        const int op = pick(8);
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
            const std::u16string t = pieces[pick(8)];
            m.SetSelText(t);
            // An end inside a break goes back to the paragraph end.
            auto fix = [&](int32_t& p) {
                if (p > 0 && p < len && model[p] == u'\n' && model[p - 1] == u'\r') --p;
            };
            fix(a);
            fix(b);
            a = b = ModelReplace(model, a, b, t, codes);
            break;
        }
        case 4: {
            if (pick(8) == 0) {
                const std::u16string t = pick(2) ? freshText : u"";
                m.SetTextBuf(t.c_str());
                ModelReplace(model, 0, len, t, codes);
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
        case 7: {
            // Folding changes what is shown, never the text or the selection.
            const int32_t n = m.ParagraphCount();
            const int32_t p = pick(n), q = std::min(p + 1 + pick(3), n - 1);
            const int32_t levels = static_cast<int32_t>(m.GetBlocksStates(p).size());
            switch (pick(8)) {
            case 0:
                if (q > p) {
                    m.MakeCollapsibleBlock(p, q);
                    m.CollapseBlock(p, static_cast<int32_t>(m.GetBlocksStates(p).size()));
                }
                break;
            case 1:
                m.RemoveCollapsibleBlock(p);
                break;
            case 2:
                m.CollapseBlock(p, std::max(levels, 1));
                break;
            case 3:
                m.ExpandBlock(p, std::max(levels, 1));
                break;
            case 4:
            case 5: {
                // The static block around the caret ends folded or unfolded, its lines with it.
                const TParagraphsList& pars = *m.IParList();
                const int32_t caretPar = m.SelStopNav()->ParNumber();
                const int32_t level = BlockLevel(pars.Par(caretPar)->BlockState);
                int32_t first = caretPar;
                while (level > 0 && first > 0 && vmsGetParBlockStartLevel(*pars.Par(first)) >= level) --first;
                const int32_t linesBefore = pars.fVisibleLineCount;
                const bool collapse = pick(2) == 0;
                if (collapse)
                    m.CollapseSel();
                else
                    m.ExpandSel();
                if (level > 0) {
                    EXPECT_EQ(vmsGetParCollapsed(*pars.Par(first), level), collapse);
                    if (collapse)
                        EXPECT_LE(pars.fVisibleLineCount, linesBefore);
                    else
                        EXPECT_GE(pars.fVisibleLineCount, linesBefore);
                }
                break;
            }
            case 6:
                m.CollapseAll(pick(2) == 0, true, true);
                break;
            case 7:
                m.ExpandAll(true, true, true);
                break;
            }
            break;
        }
        }
        settle();
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + " op " +
                     std::to_string(op));
        ASSERT_NO_FATAL_FAILURE(ExpectNavigatorsAgree(m));
        if (step % textEvery == 0 || step == steps - 1) {
            ASSERT_EQ(m.Text(), model);
        }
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

TEST(ControlModel, RandomEditsWithStyleCodes) {
    for (uint32_t seed : {4u, 5u, 6u}) {
        TVelaMemo m;
        m.SetStaticFormat(true);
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
        m.SetStaticFormat(mode == umOnNeed);
        RunModel(m, 10 + mode, 250, settle);
        if (mode != umOnNeed) {
            EXPECT_EQ(m.FormatCompleted(), m.ParagraphCount());
        }
    }
}

TEST(ControlModel, RandomEditsAcrossManyRecordChunks) {
    for (uint16_t per : {1, 3}) {
        SCOPED_TRACE("records per chunk " + std::to_string(per));
        TWindowed w(umImmediate, 120, 80);
        TVelaMemo& m = *w.memo;
        UseSmallChunks(m, per);
        m.SetStaticFormat(per == 3);
        // Far more paragraphs than the window shows: only the shown ones are read after an edit.
        std::u16string text;
        for (int i = 0; i < 60; ++i) text += u"line " + std::u16string(i % 7, u'w') + u"\r\n";
        m.SetTextBuf(text.c_str());
        // Navigators standing here and there, kept across the edits.
        std::vector<std::unique_ptr<TVelaNavigator>> navs;
        for (int32_t pos : {0, 5, 120, 300, 400}) {
            navs.push_back(std::make_unique<TVelaNavigator>(&m));
            navs.back()->SetPos(pos);
            navs.back()->ParLine();
        }
        // Each step moves one of them: anywhere, or a little from where it stands, which starts from
        // its bound record.
        size_t turn = 0;
        std::mt19937 rng(per);
        auto move = [&] {
            TVelaNavigator& nav = *navs[turn % navs.size()];
            switch (turn++ % 3) {
            case 0:
                nav.SetPos(static_cast<int32_t>(rng() % static_cast<uint32_t>(m.CharCount() + 1)));
                break;
            case 1:
                nav.SetPos(std::min(nav.Pos() + 1, m.CharCount()));
                break;
            default:
                nav.SetCol(0);
            }
        };
        RunModel(m, 20 + per, 300, move, 7, text);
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
    return EachCharacter(m, [](std::string& out, const DynInfoRec& d) {
        out += d.Active() && d.Context ? static_cast<char>(d.Context) : '.';
    });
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
