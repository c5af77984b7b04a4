/*
 * Times the search for a word that stands at the very end of the text, so a search has to cross
 * all of it. FindWord appends the word to a loaded control and has FindAtEnd run FindTxt with and
 * without MatchCase. ScanUtf16 does the same job with a bare memmem over a UTF-16 copy, as a
 * figure to compare with. Both check the position found before a result counts.
 */
#include "Ours.h"
#include "OursStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace bench::ours {

namespace {

// The word searched for: nowhere in the generated text but at its very end.
constexpr char16_t kEndWord[] = u"Zyzzyva";

Result FindAtEnd(const Context& ctx, vela::TVelaMemo& memo, int32_t at, bool matchCase) {
    // without MatchCase the word is asked for in another case than it has in the text
    const tk::UnicodeString word = matchCase ? tk::UnicodeString(kEndWord) : tk::UnicodeString(u"zYZZYVA");
    // The caret goes back to 0 before the search, which would otherwise start from the previous
    // match. The amount is two bytes for each UTF-16 unit.
    Result r = Measure(
        ctx.policy, 2.0 * memo.GetTextLen(), [&] { memo.SetSelStart(0); },
        [&] {
            if (!memo.FindTxt(word, true, matchCase, false, true))
                throw std::runtime_error("the word was not found");
        },
        [&] {});
    // the match is selected with the caret at its end
    const int32_t start = std::min(memo.SelStart(), memo.SelStart() + memo.SelLength());
    if (r.status == Status::Ok && (start != at || std::abs(memo.SelLength()) != 7))
        return Failed("failed: found at the wrong place");
    if (r.status == Status::Ok)
        r.note = std::string("FindTxt forward from the start, ") +
                 (matchCase ? "MatchCase" : "without MatchCase") + "; MB/s of UTF-16 text";
    return r;
}

} // namespace

Rows FindWord(const Context& ctx) {
    Rows rows;
    try {
        vela::TVelaMemo memo;
        memo.SetWordWrap(false);
        memo.LoadFromStream(*StreamOf(ctx.inputs.text), true);
        memo.SetSelStart(memo.GetTextLen());
        memo.SetSelText(kEndWord);
        // Taken after the insertion: with 1007 units in the control the 7-unit word starts at
        // 1000.
        const int32_t at =
            memo.GetTextLen() - static_cast<int32_t>(std::char_traits<char16_t>::length(kEndWord));
        rows.push_back({"ours", FindAtEnd(ctx, memo, at, true), "MatchCase"});
        rows.push_back({"ours", FindAtEnd(ctx, memo, at, false), "any case"});
    } catch (const std::exception& e) {
        rows.push_back({"ours", Failed(e.what()), "MatchCase"});
    }
    return rows;
}

Result ScanUtf16(const Context& ctx) {
    std::u16string text = Widen(ctx.inputs.text);
    text += kEndWord;
    // Without the terminating zero: 16 bytes less 2 leaves 14.
    const size_t wordBytes = sizeof kEndWord - sizeof(char16_t);
    size_t found = 0;
    Result r = Measure(
        ctx.policy, 2.0 * static_cast<double>(text.size()), [] {},
        [&] {
            // byte-wise memmem, keeping only matches on a whole unit
            const char* base = reinterpret_cast<const char*>(text.data());
            const size_t bytes = text.size() * sizeof(char16_t);
            size_t from = 0;
            // No real index equals this, so a miss can't pass for a hit or keep an earlier run's
            // answer.
            found = SIZE_MAX;
            while (from < bytes) {
                const void* hit = memmem(base + from, bytes - from, kEndWord, wordBytes);
                if (!hit) break;
                const size_t off = static_cast<size_t>(static_cast<const char*>(hit) - base);
                // An odd offset means the bytes matched across two units: a hit at 5 is dropped
                // and the scan resumes at 6, one byte on, so that no overlapping match is skipped.
                if (off % 2 == 0) {
                    found = off / 2;
                    break;
                }
                from = off + 1;
            }
        },
        [] {});
    if (r.status == Status::Ok && found != text.size() - wordBytes / 2)
        return Failed("failed: scan missed the word");
    if (r.status == Status::Ok)
        r.note = "memmem of the word's UTF-16 bytes over the widened text, case as it is";
    return r;
}

} // namespace bench::ours
