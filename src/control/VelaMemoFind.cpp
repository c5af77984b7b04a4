#include "VelaMemo/control/VelaMemoFind.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/highlighting/UpperCase.h"

#include <cstring>
#include <string_view>

namespace vela {

namespace {

// The pattern and the rules a candidate must pass, for one search. With asciiFold the text is searched
// as it is stored and each character is compared upper-cased, as a..z onto A..Z: the same answers as
// a search of its ASCII upper-cased copy, without making that copy.
struct TMatcher {
    std::u16string_view pattern;
    bool wholeWords;
    const TvmCharSet& dels;
    bool asciiFold;

    char16_t Fold(char16_t c) const {
        return asciiFold && c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
    }
    bool IsDelimiter(char16_t c) const { return dels[vmChar(Fold(c))]; }

    // The first occurrence of the pattern in text at or after from, or npos.
    size_t Occurrence(std::u16string_view text, size_t from) const {
        const size_t n = pattern.size();
        if (from > text.size() || text.size() - from < n) return text.npos;
        return text.size() - from >= kLongRun && !asciiFold ? LongOccurrence(text, from)
                                                            : ShortOccurrence(text, from);
    }

    // Most paragraphs are short, and the library's substring search costs more to set up than to run
    // over them: there the pattern's first character is looked for four characters at a time.
    static constexpr size_t kLongRun = 256;

    size_t ShortOccurrence(std::u16string_view text, size_t from) const {
        constexpr uint64_t ones = 0x0001000100010001ull, highs = 0x8000800080008000ull;
        const char16_t first = pattern[0];
        // The stored character that folds onto the first one, when there is another.
        const char16_t other = asciiFold && first >= u'A' && first <= u'Z'
                                   ? static_cast<char16_t>(first + (u'a' - u'A'))
                                   : first;
        const uint64_t firsts = ones * first, others = ones * other;
        const size_t n = pattern.size(), last = text.size() - n; // the last possible start
        const char16_t* t = text.data();
        auto matchesAt = [&](size_t k) {
            if (!asciiFold)
                return t[k] == first &&
                       std::memcmp(t + k + 1, pattern.data() + 1, (n - 1) * sizeof(char16_t)) == 0;
            for (size_t j = 0; j < n; ++j)
                if (Fold(t[k + j]) != pattern[j]) return false;
            return true;
        };
        // Whether a lane of x is 0, that is where w holds the character.
        auto anyZeroLane = [](uint64_t x) { return ((x - ones) & ~x & highs) != 0; };
        size_t k = from;
        for (; k + 4 <= last + 1; k += 4) {
            uint64_t w;
            std::memcpy(&w, t + k, sizeof w);
            if (!anyZeroLane(w ^ firsts) && !anyZeroLane(w ^ others)) continue;
            for (size_t j = k; j < k + 4; ++j)
                if (matchesAt(j)) return j;
        }
        for (; k <= last; ++k)
            if (matchesAt(k)) return k;
        return text.npos;
    }

    // The C library's substring search over the bytes; a hit at an odd byte offset straddles two
    // characters and is skipped.
    size_t LongOccurrence(std::u16string_view text, size_t from) const {
        const char* base = reinterpret_cast<const char*>(text.data());
        const size_t total = text.size() * sizeof(char16_t), needle = pattern.size() * sizeof(char16_t);
        for (size_t pos = from * sizeof(char16_t); total - pos >= needle;) {
            const void* hit = memmem(base + pos, total - pos, pattern.data(), needle);
            if (!hit) break;
            const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - base);
            if (at % sizeof(char16_t) == 0) return at / sizeof(char16_t);
            pos = at + 1;
        }
        return text.npos;
    }

    // The first accepted match in text at or after from, or npos. A rejected whole-word candidate
    // lets the search go on one character after it, so overlapping candidates are all tried.
    size_t Find(std::u16string_view text, size_t from) const {
        const size_t n = pattern.size();
        for (size_t k = Occurrence(text, from); k != text.npos; k = Occurrence(text, k + 1)) {
            if (!wholeWords) return k;
            const bool startOk = k == 0 || IsDelimiter(text[k - 1]);
            const bool stopOk = k + n == text.size() || IsDelimiter(text[k + n]);
            if (startOk && stopOk) return k;
        }
        return text.npos;
    }

    // The last accepted match that starts before limit, or npos.
    size_t FindLast(std::u16string_view text, size_t limit) const {
        size_t last = text.npos;
        for (size_t k = Find(text, 0); k != text.npos && k < limit; k = Find(text, k + 1)) last = k;
        return last;
    }
};

} // namespace

bool FindTextP(TVelaMemo& Memo, const tk::UnicodeString& Text, bool GoForward, bool MatchCase,
               bool WholeWordsOnly, bool Global) {
    if (Text.empty()) return false;
    // The pattern is upper-cased once; each paragraph is then searched in place (with case, or
    // folding ASCII letters as it compares) or in the control's cached upper-cased copy of it.
    const tk::UnicodeString pattern = MatchCase ? Text : vmUpperCased(Text, Memo.UpperCaseType());
    const bool inPlace = MatchCase || vmUpperCaseProc(Memo.UpperCaseType()) == vmAsciiUpper;
    const TMatcher matcher{pattern, WholeWordsOnly, Memo.Delimiters(), !MatchCase && inPlace};
    const size_t n = pattern.size();
    TParagraphsList& pars = *Memo.IParList();
    const int32_t count = pars.Count();

    auto parText = [&](int32_t i, ParInfo*& par) -> std::u16string_view {
        par = pars.getParPointers(i);
        const int32_t len = GetParLength(*par);
        if (len <= 0 || static_cast<size_t>(len) < n) return {};
        const char16_t* text = inPlace ? par->ParText : Memo.GetUpText(par, i, 0, len);
        return text ? std::u16string_view(text, static_cast<size_t>(len)) : std::u16string_view();
    };

    int32_t parNb;
    size_t q;
    if (Global) {
        parNb = GoForward ? 0 : count - 1;
        q = GoForward ? 0 : std::u16string_view::npos;
    } else {
        parNb = Memo.SelPar();
        q = static_cast<size_t>(std::max(0, Memo.SelStart() - Memo.getParsOffset(parNb)));
    }

    int32_t found = -1;
    ParInfo* par = nullptr;
    if (GoForward) {
        for (size_t from = q; parNb < count; ++parNb, from = 0) {
            const std::u16string_view text = parText(parNb, par);
            if (from > text.size()) continue;
            if (size_t k = matcher.Find(text, from); k != text.npos) {
                found = par->StartOffset + static_cast<int32_t>(k);
                break;
            }
        }
        if (found < 0) return false;
        Memo.SetSelLength(0);
        Memo.SetSelStart(found + static_cast<int32_t>(n));
        Memo.SetSelLength(-static_cast<int32_t>(n));
    } else {
        for (size_t limit = q; parNb >= 0; --parNb, limit = std::u16string_view::npos) {
            const std::u16string_view text = parText(parNb, par);
            if (size_t k = matcher.FindLast(text, limit); k != text.npos) {
                found = par->StartOffset + static_cast<int32_t>(k);
                break;
            }
        }
        if (found < 0) return false;
        Memo.SetSelStart(found);
        Memo.SetSelLength(static_cast<int32_t>(n));
    }
    return true;
}

bool TVelaMemo::FindTxt(const UnicodeString& Text, bool GoForward, bool MatchCase, bool WholeWordsOnly,
                        bool Global) {
    return FindTextP(*this, Text, GoForward, MatchCase, WholeWordsOnly, Global);
}

} // namespace vela
