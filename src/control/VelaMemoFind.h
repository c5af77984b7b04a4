// Plain-text search in a control: the next or previous occurrence of a text, with or without case,
// optionally as a whole word, from the caret or from an end of the text; the match is selected.
#pragma once

#include "VelaMemo/toolkit/rtl/SysUtils.h"

namespace vela {

class TVelaMemo;

// Searches Text paragraph by paragraph (a match never spans a paragraph break) and selects the match:
// going forward with the caret at its end, going backward with the caret at its start, so that the
// next search in the same direction goes on past it. Without MatchCase both sides are compared in
// the control's upper-cased form (UpperCaseType); WholeWordsOnly accepts a match only between
// Delimiters or paragraph ends; Global starts at the text's start (forward) or end (backward)
// instead of at the caret. Answers whether a match was found; the selection is unchanged otherwise,
// and an empty Text finds nothing.
bool FindTextP(TVelaMemo& Memo, const tk::UnicodeString& Text, bool GoForward, bool MatchCase,
               bool WholeWordsOnly, bool Global);

} // namespace vela
