#include "Ours.h"
#include "OursStore.h"

#include "VelaMemo/navigation_layout/Navigator.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#ifdef VELA_BENCH_HAVE_QT_BACKEND
#include "../peers/QtSupport.h"
#endif

namespace bench::ours {

namespace {

// The edit primitive alone, in the 100 MB text held by a control without a window, each call timed:
// one character at a time into the middle paragraph, where every later paragraph's offset moves by
// one; or a line break at a time, where every later paragraph record also moves one place.
Result InsertInMiddle(const Context& ctx, bool lineBreaks) {
    Result r;
    try {
        vela::TVelaMemo memo;
        memo.SetWordWrap(false);
        memo.LoadFromStream(*StreamOf(ctx.inputs.text), true);
        vela::TParagraphsList& list = *memo.IParList();
        const int32_t par = list.Count() / 2, count = list.Count();
        const int32_t start = list.Par(par)->StartOffset;
        const int32_t lastStart = list.Par(count - 1)->StartOffset;
        const int ops = lineBreaks ? std::min(ctx.keystrokes, 100) : ctx.keystrokes;
        const int32_t each = lineBreaks ? 2 : 1;
        vela::TVelaNavigator a(&memo), b(&memo);
        const std::string typed = kTypedText;
        const auto all = Clock::now();
        for (int i = 0; i < ops; ++i) {
            a.SetPos(start + i * each);
            b.SetPos(start + i * each);
            const char16_t ch[2] = {static_cast<char16_t>(typed[static_cast<size_t>(i) % typed.size()]), 0};
            int32_t lengthChange = 0, linesChange = 0;
            bool removed = false;
            const auto t0 = Clock::now();
            list.InsertBuf(lineBreaks ? u"\r\n" : ch, a, b, false, false, lengthChange, linesChange, removed);
            r.perOp.push_back(SecondsSince(t0));
        }
        r.runs.push_back(SecondsSince(all));
        const int32_t last = list.Count() - 1;
        if (list.Count() != count + (lineBreaks ? ops : 0) ||
            list.Par(last)->StartOffset != lastStart + ops * each)
            return Failed("failed: the last paragraph did not move");
        vela::CheckStoreIntegrity(list);
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
    r.note = lineBreaks ? "InsertBuf of a line break in the middle paragraph, no window"
                        : "InsertBuf of one character in the middle paragraph, no window";
    return r;
}

} // namespace

size_t LaterRecordBytes(const Context& ctx) {
    return static_cast<size_t>(ctx.inputs.textLines + 1) / 2 * sizeof(vela::ParInfo);
}

// The highlighted text in a window without word wrap (as on the peers), shown from its middle
// paragraph with the caret before that paragraph's break.  Then keys go through Qt key press and
// release events to the control's client widget, each followed by event processing and the window's
// repaint: letters, as many Backspaces (which take the letters back), and as many Enters.
Rows TypeInMiddle(const Context& ctx) {
    Rows rows;
#ifdef VELA_BENCH_HAVE_QT_BACKEND
    try {
        MemoWindow window(BenchBackend(), vela::umOnNeed, false);
        auto* target = static_cast<QWidget*>(window.KeyTarget());
        if (!target) throw std::runtime_error("no Qt window for the keys");
        vela::TVelaMemo& memo = window.Memo();
        LoadHighlighted(memo, ctx.inputs.text);
        const int32_t par = memo.ParagraphCount() / 2, count = memo.ParagraphCount();
        const std::u16string before = memo.getParString(par);
        // the display scrolled so that the middle paragraph is its top line
        memo.DisplayStartNav()->SetPos(memo.getParsOffset(par));
        memo.fTopOrigin = memo.DisplayStartNav()->VisibleLineNumber() * memo.LineHeightRT();
        memo.Invalidate();
        memo.SetSelStart(memo.getParsOffset(par) + static_cast<int32_t>(before.size()));
        window.PaintNow();
        auto paint = [&] { window.PaintNow(); };
        const std::string note = std::string("no wrap; Qt key events to the client widget, umOnNeed, ") +
                                 BackendName(window.GetBackend()) + ", repaint after each";
        int letters = 0, backspaces = 0; // Backspaces take back exactly the letters typed
        for (KeyKind kind : {KeyKind::Letter, KeyKind::Backspace, KeyKind::Enter}) {
            Result r =
                TimeKeys(ctx, target, kind, kind == KeyKind::Backspace ? letters : ctx.keystrokes, paint);
            const int n = static_cast<int>(r.perOp.size());
            if (kind == KeyKind::Letter) letters = n;
            if (kind == KeyKind::Backspace) backspaces = n;
            const std::u16string line = memo.getParString(par);
            std::u16string expect = before;
            // the letters still on the line: a Backspace row cut short by the limit leaves some
            const int kept =
                kind == KeyKind::Letter ? n : letters - (kind == KeyKind::Backspace ? n : backspaces);
            for (int i = 0; i < kept; ++i)
                expect += static_cast<char16_t>(kTypedText[i % std::strlen(kTypedText)]);
            bool ok = kind == KeyKind::Letter      ? line == expect
                      : kind == KeyKind::Backspace ? line == expect
                                                   : memo.ParagraphCount() == count + n && line == expect;
            // letters and Backspaces keep the line on screen; Enters move the caret down the window
            if (kind != KeyKind::Enter && memo.DisplayStartNav()->ParNumber() != par) ok = false;
            if (!ok)
                r = Failed(std::string("failed: the ") + KeyName(kind) +
                           " keys did not give the expected text");
            else
                r.note = note + TypingLimitNote(ctx, r);
            rows.push_back({"ours", std::move(r), KeyName(kind)});
        }
    } catch (const std::exception& e) {
        rows.push_back({"ours", Failed(e.what()), "letter"});
    }
#else
    rows.push_back({"ours", NotAvailable("built without the Qt backend"), "letter"});
#endif
    rows.push_back({"ours: store InsertBuf", InsertInMiddle(ctx, false), "letter"});
    rows.push_back({"ours: store line break", InsertInMiddle(ctx, true), "Enter"});
    return rows;
}

} // namespace bench::ours
