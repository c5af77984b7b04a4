// Internals shared by the keyword and start/stop passes.
#pragma once

#include "VelaMemo/highlighting/KeyEngine.h"
#include "VelaMemo/highlighting/KeywordList.h"
#include "VelaMemo/highlighting/StartStopKeyList.h"

#include <memory>

namespace vela {

namespace keyengine {

// A lease of the five work navigators, bound to one control for the time of a pass.  A nested pass
// (a highlighter calling back into the engine) gets navigators of its own.
class WorkNavs {
public:
    explicit WorkNavs(IvmTextHost& memo);
    ~WorkNavs();
    WorkNavs(const WorkNavs&) = delete;
    WorkNavs& operator=(const WorkNavs&) = delete;
    TVelaNavigator& operator[](int i) { return *fNav[i]; }

private:
    bool fShared = false;
    std::unique_ptr<TVelaNavigator> fOwn[5];
    TVelaNavigator* fNav[5] = {};
};

// Sets the closing-key length of the attribute in effect at the navigator (which has passed the entries
// at its position): on the last entry at or before it, searched back across paragraphs, and, when that
// entry lies in an earlier paragraph, on the start attribute this paragraph carries of it.
void SetStopKLen(TParagraphsList& pars, TVelaNavigator& nav, int32_t value);

// Drops the navigator's record index; it is counted again on the next use.
inline void ForgetDynNb(TVelaNavigator& nav) {
    nav.fDynNb = -1;
}

// Moves the navigator to a paragraph offset of the paragraph it stands in, right of the entries there.
void GoToOffset(TVelaNavigator& nav, int32_t offset);

// n characters of a key equal those of text upper-cased by the ASCII routine (only a..z change).
inline bool SameCharsAsciiUpper(const char16_t* key, const char16_t* text, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (key[i] != (c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c)) return false;
    }
    return true;
}

// The text of a paragraph (an empty paragraph may have none).
inline const char16_t* ParChars(const ParInfo& par) {
    return par.ParText ? par.ParText : u"";
}

// n characters at a and b are equal (keys are short: a plain loop beats a library call).
inline bool SameChars(const char16_t* a, const char16_t* b, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The attribute that governs a paragraph offset: the last entry at or before it, else the paragraph's
// start attribute.  j is left at the first entry after the offset; it only moves forward, so a walk from
// left to right costs one step per entry (start it at 0).
inline const DynInfoRec& GoverningAt(ParInfo& par, int32_t offset, int32_t& j) {
    const int32_t count = GetDynCount(par);
    if (count == 0) return *GetStartDynAttrib(par);
    const TDynInfoArray& dyn = GetDynArray(par);
    while (j < count && dyn[j].DynOffset <= offset) ++j;
    return j > 0 ? dyn[j - 1] : *GetStartDynAttrib(par);
}

// The entry a key gives its text: base's key stack, one level up at `level` naming the key, and the
// key's attributes; no collapsible section.
DynInfoRec KeyedEntry(const DynInfoRec& base, int32_t level, int32_t keyIndex,
                      const TKeywordInfo& attributes);

// Removes entries [from, to) of a paragraph; the caller keeps its navigators in step.
void EraseEntries(ParInfo& par, int32_t from, int32_t to);

// Moves nav right of the entries at its place and reads the attribute in effect there into d: true
// when it lies inside a key, at a level from 0 to the deepest (d.Level).
inline bool KeyLevelAt(TVelaNavigator& nav, DynInfoRec& d) {
    nav.RightOfDyn();
    d = *nav.GetpDynInfo();
    const int32_t lvl = DynToLevel(d);
    return lvl >= 0 && lvl <= vmMaxKeyLevel;
}

// The first attribute at or before the navigator, walking back entry by entry and across paragraphs,
// whose level is at most maxLevel.
DynInfoRec EnclosingAttribute(TParagraphsList& pars, TVelaNavigator& nav, int32_t maxLevel);

// Characters a scan looks for.  Up to eight are compared exactly, eight text positions at a time;
// with more, a position is a candidate when the low byte of its character is one of theirs (a wider
// net: the caller compares the keys at each candidate in any case).
class TCharScan {
public:
    void Add(char16_t c) {
        if (Has(c)) return;
        if (fCount < 8)
            fChars[fCount++] = c;
        else
            AddWide(c);
    }
    bool Empty() const { return fCount == 0 && !fWide; }
    bool Has(char16_t c) const {
        if (fWide) return fBytes[c & 255] != 0;
        for (int32_t i = 0; i < fCount; ++i)
            if (fChars[i] == c) return true;
        return false;
    }
    // The first position in [at, end) of p that may hold one of the characters, else end.
    int32_t Next(const char16_t* p, int32_t at, int32_t end) const;

private:
    void AddWide(char16_t c);
    char16_t fChars[8] = {};
    int32_t fCount = 0;
    bool fWide = false;
    std::unique_ptr<uint8_t[]> fBytes; // 256 flags, once there are more than eight characters
};

// The next position from q up to end (exclusive) where a start key may begin: its character is one of
// plainFirst, or, with upper-cased text at hand (upper not null), its upper-cased one is one of
// upperFirst.
inline int32_t NextStartCandidate(const char16_t* plain, const char16_t* upper, const TCharScan& plainFirst,
                                  const TCharScan& upperFirst, int32_t q, int32_t end) {
    if (!upper) return plainFirst.Next(plain, q, end);
    while (q < end && !plainFirst.Has(plain[q]) && !upperFirst.Has(upper[q])) ++q;
    return q;
}

// The stretch a start search reads in the paragraph of nav1: from nav1 to nav2 (at most the paragraph
// end), widened on either side by the longest start key and one character, so that a key reaching
// into the stretch and the characters its word checks look at are seen.  Positions in it count from ws.
struct TStartWindow {
    TStartWindow(TVelaNavigator& nav1, TVelaNavigator& nav2, int32_t longestStartKey);
    ParInfo* par;
    int32_t parNb, len, o1, o2, back, ws, fwd, size;
};

// The first offset from `at` to `last` of a paragraph (text, len characters) where the stop key of
// `key` stands and meets its word checks, else -1.  src holds the compared characters from offset
// `from` (upper-cased where the key is); with asciiUpper the plain text is compared with a..z taken
// as A..Z.
int32_t FindStopKey(const StartStopInfo& key, const char16_t* text, int32_t len, const char16_t* src,
                    int32_t from, int32_t at, int32_t last, const TvmCharSet& dels, bool asciiUpper);

// How a range entry stands among collapsible sections: outside them (level 0), at the level in effect,
// or opening a section one level deeper.
enum class TRangeFold : uint8_t { None, Inherit, Open };

// Opens the range of `key` at offset `found` of the paragraph nav1 and nav2 stand in: the entry, stored
// under keyIndex, goes right of the entries there (replacing a closing entry at that offset), the
// entries over the rest of the start key go, and nav2 ends right after the key.  False when the
// nesting is already at its deepest.
bool OpenRange(TParagraphsList& pars, TVelaNavigator& nav1, TVelaNavigator& nav2, int32_t found,
               const StartStopInfo& key, int32_t keyIndex, TRangeFold fold);

} // namespace keyengine
} // namespace vela
