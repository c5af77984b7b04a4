#include "Ours.h"
#include "OursStore.h"

#include "navigation_layout/Navigator.h"

#include <algorithm>
#include <stdexcept>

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
// paragraph with the caret before that paragraph's break; then one character at a time through the
// selection text, each followed by the window's paint.  The control has no key handling yet, so the
// keystroke goes through SelText, the path a typed character takes; its time includes the start/stop
// re-parse and the re-layout the edit pipeline does synchronously.
Rows TypeInMiddle(const Context& ctx) {
    Result r;
    int32_t par = 0;
    try {
        MemoWindow window(BenchBackend(), vela::umOnNeed, false);
        vela::TVelaMemo& memo = window.Memo();
        memo.LoadFromStream(*StreamOf(ctx.inputs.text), true);
        AddRules(memo);
        memo.DynParseKeys(0, memo.ParagraphCount() - 1, false);
        memo.FormatNow(0, memo.ParagraphCount() - 1, true, false);
        par = memo.ParagraphCount() / 2;
        // the display scrolled so that the middle paragraph is its top line
        memo.DisplayStartNav()->SetPos(memo.getParsOffset(par));
        memo.fTopOrigin = memo.DisplayStartNav()->VisibleLineNumber() * memo.LineHeightRT();
        memo.Invalidate();
        memo.SetSelStart(memo.getParsOffset(par) + static_cast<int32_t>(memo.getParString(par).size()));
        memo.Update();

        const std::string typed = kTypedText;
        PeakMemory mem;
        mem.Start();
        const auto all = Clock::now();
        for (int i = 0; i < ctx.keystrokes; ++i) {
            const auto t0 = Clock::now();
            memo.SetSelText(
                std::u16string(1, static_cast<char16_t>(typed[static_cast<size_t>(i) % typed.size()])));
            memo.Update();
            r.perOp.push_back(SecondsSince(t0));
        }
        r.runs.push_back(SecondsSince(all));
        r.peakBytes = mem.Stop();

        std::u16string expect;
        for (int i = 0; i < ctx.keystrokes; ++i)
            expect += static_cast<char16_t>(typed[static_cast<size_t>(i) % typed.size()]);
        const std::u16string line = memo.getParString(par);
        if (line.size() < expect.size() ||
            line.compare(line.size() - expect.size(), expect.size(), expect) != 0)
            return {{"ours", Failed("failed: the typed text did not arrive")}};
        if (memo.DisplayStartNav()->ParNumber() != par)
            return {{"ours", Failed("failed: the display moved")}};
    } catch (const std::exception& e) {
        return {{"ours", Failed(e.what())}};
    }
    r.note = std::string("no wrap; SelText per key (no key handling yet), umOnNeed, ") +
             BackendName(BenchBackend()) + ", paint after each";
    return {{"ours", r},
            {"ours: store InsertBuf", InsertInMiddle(ctx, false)},
            {"ours: store line break", InsertInMiddle(ctx, true)}};
}

} // namespace bench::ours
