// Internals shared by the keyword and start/stop passes.
#pragma once

#include "highlighting/KeyEngine.h"
#include "highlighting/KeywordList.h"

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

} // namespace keyengine
} // namespace vela
