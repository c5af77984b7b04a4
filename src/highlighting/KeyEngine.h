// The key engine: the passes that turn keyword and start/stop lists into dynamic attributes, the
// primitive that styles a stretch of text, and the predicates they share.
#pragma once

#include "VelaMemo/navigation_layout/Navigator.h"
#include "VelaMemo/text_store/VMSupport.h"

#include <cstdint>

namespace vela {

// DynStyle bits 6 and 7 together: an entry made by a keyword or a start/stop key.
constexpr uint8_t vmdsKeyed = vmdsContentDependent | vmdsActive;
// The deepest nesting level; a key is not applied where this level is already in effect.
constexpr int32_t vmMaxKeyLevel = 15;

inline bool IsKeyed(const DynInfoRec& d) {
    return (d.DynStyle & vmdsKeyed) == vmdsKeyed;
}
// A style the keys did not make: active and outside the key levels, either fixed (not content-dependent,
// whatever its Level field holds) or set by hand with level -1.  The passes keep such entries.
inline bool IsHandSet(const DynInfoRec& d) {
    return d.Active() && DynToLevel(d) < 0;
}

// Start keys may begin in plain text, in hand-set styles and in keywords, not inside a start/stop range.
bool StartAllowed(const DynInfoRec& d);
// Keywords may lie in plain text and in ranges of context 0; over an existing keyword only with
// resetKeywords.
bool KeywordAllowed(const DynInfoRec& d, bool resetKeywords);
// The two attributes stand for the same key state: same keyed/active bits and, when active, the same
// level, context and key stack.
bool SameDynKey(const DynInfoRec& a, const DynInfoRec& b);
// Every character from 255 up is tested as 255.
inline bool IsDelimiter(const TvmCharSet& dels, char16_t c) {
    return dels[c < 255 ? c : 255];
}

// Gives the stretch between Start and Stop (either order) the attribute Dyn, or takes attributes away
// (On = false): every entry inside is replaced by one at the start, the attribute in effect at the end
// before is restored there, and paragraphs inside begin with the new attribute.  Afterwards the earlier
// navigator lies just past the new entry and the later one at the stretch end, past the restoring entry.
// ExtendMods records the stretch as modified so the control lays it out again.
void SetDynStyleP(TParagraphsList& Paragraphs, TVelaNavigator& Start, TVelaNavigator& Stop,
                  const DynInfoRec& Dyn, bool On, bool ExtendMods);

// Keyword pass over the text between two navigators of one control (the attached highlighter first).
void ApplyKeywordsListP(TVelaNavigator& Start, TVelaNavigator& Stop);

// Start/stop pass.  FinalDyn holds the attribute that followed the range before the pass; the pass stops
// as soon as the attribute at the end of what it parsed has the same key state, and otherwise carries its
// end attribute into the next paragraph, which is parsed later.  On return Start lies at the start and
// Stop at the end of what was parsed: a stretch that begins inside a range or keyword is parsed from
// where its paragraph was last at top level, so run the keyword pass from Start afterwards.
void ApplyStartStopKeyListP(TVelaNavigator& Start, TVelaNavigator& Stop, DynInfoRec& FinalDyn);

// Start/stop pass over whole paragraphs FirstPar to LastPar, none of them parsed yet, in one run: each
// is parsed and hands its end state on as a pass over it alone would (FinalDyn ends as that pass over
// LastPar leaves it).
void ApplyStartStopKeyListParagraphs(IvmTextHost& Memo, int32_t FirstPar, int32_t LastPar,
                                     DynInfoRec& FinalDyn);

// Searches a start key reaching past Nav1 and beginning no later than Nav2 (both in one paragraph); on
// success the range entry is inserted and Nav2 stands right after the key.
bool FindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2);
// Searches the end of the range in effect at Nav1, no later than a stop key overlapping Nav2 (or the
// paragraph end for ranges that end there); on success the entry that follows the range is inserted at
// the stop's end, where Nav2 then stands.
bool FindStop(TVelaNavigator& Nav1, TVelaNavigator& Nav2);

// Removes the entries of a paragraph with offsets in [lo, hi], hand-set styles excepted; the paragraph
// is laid out again when any went.
void RemoveKeyStyles(ParInfo& par, int32_t lo, int32_t hi);

// Frees the calling thread's work navigators (they are made again on the next use).
void FreeWorkNavigators();

} // namespace vela
