// The extended highlighter's keyword index, shared by its component face and its passes.
#pragma once

#include "VelaMemo/highlighting/KeyEngineWork.h"
#include "VelaMemo/highlighting/KeywordBuckets.h"
#include "VelaMemo/highlighting/StartStopKeyList.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vela {

struct ExtMatch {
    int32_t keyword, offset, length;
};

using KeyCandidate = TKeyCandidate;
using KeyGroup = TKeyBuckets;

// The start keys as the start search reads them, kept while the keys stay the same.
struct ExtStartKeys {
    std::vector<const StartStopInfo*> items;
    std::vector<bool> upper;                     // start key compared with the upper-cased text
    std::vector<bool> stopUpper;                 // stop key compared with the upper-cased text
    keyengine::TCharScan firstPlain, firstUpper; // the first characters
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
