// The extended highlighter's keyword index, shared by its component face and its passes.
#pragma once

#include "highlighting/KeyEngineWork.h"
#include "highlighting/StartStopKeyList.h"

#include <bitset>
#include <cstdint>
#include <utility>
#include <vector>

namespace vela {

struct ExtMatch {
    int32_t keyword, offset, length;
};

struct KeyCandidate {
    char16_t first, second; // second: 0 for a keyword of one character
    int32_t length;
    const char16_t* text;
    int32_t index;
};

// Keywords by the low byte of their first character, in list order, beside the pairs of low bytes that
// begin one of two or more characters and the low bytes of those of one: most positions are dismissed
// by one look-up.
struct KeyGroup {
    std::vector<KeyCandidate> buckets[256];
    std::bitset<65536> pairs;
    std::bitset<256> singles;
    bool empty = true;

    static size_t PairOf(char16_t c0, char16_t c1) { return (size_t(c0 & 255) << 8) | (c1 & 255); }
    void Add(const KeyCandidate& k) {
        empty = false;
        buckets[k.first & 255].push_back(k);
        if (k.length == 1)
            singles.set(k.first & 255);
        else
            pairs.set(PairOf(k.first, k.second));
    }
    bool MayBegin(char16_t c0, char16_t c1) const { return singles[c0 & 255] || pairs[PairOf(c0, c1)]; }
    // Records every keyword of the group occurring at x of buf (n characters).
    void Collect(const char16_t* buf, int32_t x, int32_t n,
                 std::vector<std::pair<int32_t, int32_t>>& hits) const {
        const char16_t c0 = buf[x];
        const char16_t c1 = x + 1 < n ? buf[x + 1] : 0;
        if (!MayBegin(c0, c1)) return;
        for (const KeyCandidate& k : buckets[c0 & 255])
            if (k.first == c0 &&
                (k.length == 1 || (k.second == c1 && x + k.length <= n &&
                                   keyengine::SameChars(k.text + 2, buf + x + 2, k.length - 2))))
                hits.push_back({k.index, x});
    }
};

// The start keys as the start search reads them, kept while the keys stay the same.
struct ExtStartKeys {
    std::vector<const StartStopInfo*> items;
    std::vector<bool> upper;                            // compared with the upper-cased text
    uint8_t firstPlain[256] = {}, firstUpper[256] = {}; // low bytes of the first characters
    bool anyUpper = false;
    bool valid = false;
    TvmUpperCase upperCaseType = vmuAscii;
};

// Whole-word keywords can only be taken where a word begins (a refused occurrence does not move the
// search on), so they are looked for at word starts only; the others everywhere.
struct ExtKeywordIndex {
    uint64_t generation = ~uint64_t(0);
    KeyGroup word, wordUpper, any, anyUpper;
    ExtStartKeys starts;
    // The delimiters as a byte table, for the scan.
    TvmCharSet dels;
    uint8_t isDel[256] = {};
    bool delsValid = false;
    // Scratch space of the scan, kept between paragraphs.
    std::vector<std::pair<int32_t, int32_t>> hits; // keyword, window position
    std::vector<ExtMatch> matches;
};

// The number of a paragraph's entries at or before an offset.
int32_t EntriesUpTo(ParInfo& par, int32_t offset);
// The closing-key length 0 on the attribute in effect after the first nb entries of a paragraph.
void ClearStopKLen(TParagraphsList& pars, int32_t parNb, int32_t nb);
// Styles offsets [p, p + n) of a paragraph with nw, right after its first nb entries (those at or before
// p), replacing the entries over the stretch as the styling primitive does.
void StyleInParagraph(TParagraphsList& pars, ParInfo& par, int32_t nb, int32_t p, int32_t n, DynInfoRec nw);

} // namespace vela
