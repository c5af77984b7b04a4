// The edit engine: the input decodes into a sequence of operations on a control in a window, with
// keywords and start-stop keys: selection moves and replacements, paragraph and line edits through
// the string-list views, static and dynamic styles, collapsible blocks, word-wrap and update-mode
// switches, undo and redo. After each one the store is consistent and the text equals a plain string
// model (without style codes the text itself; under static format the text with every style code taken
// out, since codes are balanced and merged by the store). At the end the highlighting equals a fresh parse of
// the same text, in every update mode, unless dynamic styles were set by hand; and since every edit is
// recorded, undoing everything gives the start text back and redoing everything the newest text.
#include "FuzzSupport.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/control/VelaMemoStrings.h"
#include "VelaMemo/navigation_layout/Navigator.h"
#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/rtl/Application.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace vela;

namespace {

void Language(TVelaMemo& m) {
    TStartStopKeyList& ss = *m.StartStopKeys();
    ss.AddStartStopKey(u"/*", u"*/", 0, 2, 'C', 0, clKeyNone, 0x808080, false);
    ss.AddStartStopKey(u"\"", u"\"", 0, 0, 'S', 0, 0xFFFF00, clKeyNone, true);
    ss.AddStartStopKey(u"{", u"}", 0, 0, 'B', 0, clKeyNone, clKeyNone, false);
    m.Keywords()->AddKeyWord(u"ab", WordOpt(woWholeWordsOnly), 1, 'K', 0, clKeyNone, 0xFF);
    m.Keywords()->AddKeyWord(u"x", 0, 2, 'X', 0, clKeyNone, 0xFF00);
}

// The context of every character after both passes, '.' for none.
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

// Where paragraph p of a text with CR LF breaks starts and ends.
void ParBounds(const std::u16string& s, int32_t p, size_t& start, size_t& end) {
    start = 0;
    for (int32_t i = 0; i < p; ++i) start = s.find(u"\r\n", start) + 2;
    end = s.find(u"\r\n", start);
    if (end == std::u16string::npos) end = s.size();
}

void Settle(TVelaMemo& m) {
    if (m.UpdateMode() != umBackground) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (m.FormatCompleted() < m.ParagraphCount()) {
        if (std::chrono::steady_clock::now() > end) __builtin_trap(); // the background layout stalls
        tk::Application().ProcessMessages();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::TFuzzInput in(data, size);
    const uint8_t setup = in.Byte();
    auto form = std::make_unique<tk::TForm>(nullptr);
    form->SetBounds(0, 0, 140, 100);
    TVelaMemo* memo = new TVelaMemo(form.get());
    TVelaMemo& m = *memo;
    m.SetUpdateMode(static_cast<TvmUpdateMode>(setup % 3));
    m.SetBounds(0, 0, 120, 80);
    m.SetParent(form.get());
    form->HandleNeeded();
    const bool codes = setup & 4;
    m.SetStaticFormat(codes);
    m.SetWordWrap(setup & 8);
    if (setup & 16) Language(m);
    m.SetText(in.Text(32));
    m.ClearUndo();
    Settle(m);
    std::u16string model = m.Text();
    const std::u16string start = model;
    auto check = [&] {
        Settle(m);
        m.CheckIntegrity();
        const std::u16string text = m.Text();
        if (codes ? fuzz::WithoutStyleCodes(text) != fuzz::WithoutStyleCodes(model) : text != model)
            fuzz::Diverged("text after an edit", text, model);
        // The store is the truth for the codes it balances and merges.
        model = text;
    };
    // Dynamic styles set or cleared by hand stand over what the highlighter finds.
    bool restyled = false;
    static const bool trace = std::getenv("VELA_FUZZ_TRACE") != nullptr;
    for (int step = 0; step < 64 && !in.Empty(); ++step) {
        const int32_t len = m.CharCount();
        const int op = in.Byte() % 16;
        if (trace)
            std::fprintf(stderr, "step %d op %d sel %d..%d\n", step, op, m.SelStartNav()->Pos(),
                         m.SelStopNav()->Pos());
        switch (op) {
        case 0:
            m.SetSelStart(in.Below(len + 3) - 1);
            break;
        case 1:
            m.SetSelLength(in.Below(21) - 10);
            break;
        case 2:
        case 3: {
            int32_t a = std::min(m.SelStartNav()->Pos(), m.SelStopNav()->Pos());
            int32_t b = std::max(m.SelStartNav()->Pos(), m.SelStopNav()->Pos());
            const std::u16string t = in.Text(12);
            // A column block, or virtual columns before the text, make their own edit: the store is
            // the model for those.
            if (m.ColumnBlockSelection() || !m.ExtraCols().empty()) {
                m.SetSelText(t);
                model = m.Text();
                break;
            }
            m.SetSelText(t);
            // A position inside a break stands at the paragraph end.
            auto fix = [&](int32_t& p) {
                if (p > 0 && p < static_cast<int32_t>(model.size()) && model[p] == u'\n' &&
                    model[p - 1] == u'\r')
                    --p;
            };
            fix(a);
            fix(b);
            std::u16string norm;
            // The store keeps CR LF breaks only: a lone CR or LF typed in is a break too.
            for (size_t i = 0; i < t.size(); ++i) {
                if (t[i] == u'\r' || t[i] == u'\n') {
                    norm += u"\r\n";
                    if (i + 1 < t.size() && t[i + 1] != t[i] && (t[i + 1] == u'\r' || t[i + 1] == u'\n')) ++i;
                } else {
                    norm.push_back(t[i]);
                }
            }
            model.replace(a, b - a, norm);
            break;
        }
        case 4: {
            const int32_t p = in.Below(m.ParagraphCount());
            std::u16string s = in.Text(8);
            std::erase_if(s, [](char16_t c) { return c == u'\r' || c == u'\n'; });
            if (trace)
                std::fprintf(stderr, "  paragraph %d of %d set to %zu characters\n", p, m.ParagraphCount(),
                             s.size());
            m.setParString(p, s);
            size_t start, end;
            ParBounds(model, p, start, end);
            model.replace(start, end - start, s);
            break;
        }
        case 5: {
            // Paragraph and line views: inserts, deletes, replacements.
            tk::TStrings* view = in.Bool() ? static_cast<tk::TStrings*>(m.Paragraphs())
                                           : static_cast<tk::TStrings*>(m.Lines());
            const int32_t n = view->Count();
            std::u16string s = in.Text(8);
            std::erase_if(s, [](char16_t c) { return c == u'\r' || c == u'\n'; });
            try {
                switch (in.Byte() % 4) {
                case 0:
                    view->Insert(in.Below(n + 2) - 1, s);
                    break;
                case 1:
                    view->Delete(in.Below(n + 2) - 1);
                    break;
                case 2:
                    view->Add(s);
                    break;
                case 3:
                    view->SetStrings(in.Below(n + 2) - 1, s);
                    break;
                }
            } catch (const tk::Exception&) {
                // An index out of range changes nothing.
            }
            model = m.Text();
            break;
        }
        case 6: {
            restyled = true;
            const int32_t x = in.Below(len + 1), y = in.Below(len + 1);
            m.SetDynStyle(std::min(x, y), std::max(x, y), in.Byte(), in.Bool(), in.Byte(), 0, tk::clNone,
                          tk::clNone, in.Bool());
            break;
        }
        case 7:
            restyled = true;
            if (in.Bool())
                m.ClearStyle(in.Below(len + 1));
            else
                m.ClearStyleRange(in.Below(len + 1), in.Below(len + 1));
            break;
        case 8:
            switch (in.Byte() % 5) {
            case 0:
                m.SetBold();
                break;
            case 1:
                m.SetItalic();
                break;
            case 2:
                m.SetUnderline();
                break;
            case 3:
                m.SetHighlight();
                break;
            case 4:
                m.SetAltFontStyle();
                break;
            }
            break;
        case 9: {
            // Folding changes what is shown, never the text.
            const int32_t n = m.ParagraphCount();
            const int32_t p = in.Below(n), q = std::min(p + in.Below(4), n - 1);
            const int32_t levels = static_cast<int32_t>(m.GetBlocksStates(p).size());
            switch (in.Byte() % 8) {
            case 0:
                m.MakeCollapsibleBlock(p, q);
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
                m.CollapseSel();
                break;
            case 5:
                m.ExpandSel();
                break;
            case 6:
                m.CollapseAll(in.Bool(), true, true);
                break;
            case 7:
                m.ExpandAll(true, true, true);
                break;
            }
            break;
        }
        case 10:
            m.SetUpdateMode(static_cast<TvmUpdateMode>(in.Byte() % 3));
            break;
        case 11:
            m.SetWordWrap(!m.WordWrap());
            break;
        case 12:
            m.SelectBlock(in.Below(12), in.Below(m.LineCount() + 1), in.Below(12),
                          in.Below(m.LineCount() + 1));
            break;
        case 13:
            if (in.Bool())
                m.SelectAll();
            else
                m.MoveCp(in.Below(len + 1));
            break;
        case 14:
        case 15:
            // A step back or forward swaps recorded text: the store is the model after it.
            if (op == 14)
                m.Undo();
            else
                m.Redo();
            m.CheckUndoIntegrity();
            model = m.Text();
            break;
        }
        check();
        if (trace) fuzz::Show("text", m.Text());
    }
    // Back to the start and forward to the newest state, each step consistent.
    auto walk = [&](bool back) {
        for (int32_t n = m.UndoCount() + 1; n > 0 && (back ? m.CanUndo() : m.CanRedo()); --n) {
            if (back)
                m.Undo();
            else
                m.Redo();
            Settle(m);
            m.CheckIntegrity();
            m.CheckUndoIntegrity();
        }
    };
    walk(false);
    const std::u16string newest = m.Text();
    walk(true);
    if (m.Text() != start) fuzz::Diverged("text after undoing every edit", m.Text(), start);
    walk(false);
    if (m.Text() != newest) fuzz::Diverged("text after redoing every edit", m.Text(), newest);
    if ((setup & 16) && !restyled) {
        TVelaMemo fresh;
        fresh.SetStaticFormat(codes);
        Language(fresh);
        fresh.SetText(m.Text());
        // Codes that style nothing may go when the text is set again; compare only the same texts.
        if (fresh.Text() == m.Text()) {
            const std::string got = Contexts(m), want = Contexts(fresh);
            if (got != want) fuzz::Diverged("contexts after the edits", got, want);
        }
        fresh.Finalize();
    }
    memo->Finalize();
    form.reset();
    return 0;
}
