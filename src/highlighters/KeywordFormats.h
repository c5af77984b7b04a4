// The built-in keywords of a language highlighter and their customised formats: the merge of a change of
// the keyword token class, the reset after loading and the "ModFormats" stream data, which names keywords
// by their index in the built-in list.
#pragma once

#include "VelaMemo/highlighters/ExtHilit.h"

namespace vela {

// Asks the user to confirm a change that affects every keyword; unset, changes apply without asking.
using TConfirmFunc = std::function<bool(const UnicodeString& Msg)>;
extern TConfirmFunc ConfirmFunc;

namespace keywordformats {

// Carries a change of the keyword class (cur, against its previous values prev) into the first count
// keywords: added and removed style bits, the alternate font and changed colours; keywords keep their own
// other style bits.  In design mode a change asks ConfirmFunc first; refused, cur takes prev's values back
// and false is returned.  Afterwards prev holds cur's values.
bool MergeKeywordClass(bool designing, THighlightInfo& cur, THighlightInfo& prev, TExtKeywordList& keywords,
                       int32_t count);
// The same for the keywords [first, end).
bool MergeKeywordClass(bool designing, THighlightInfo& cur, THighlightInfo& prev, TExtKeywordList& keywords,
                       int32_t first, int32_t end);

// After loading: of the first count keywords, those read as customised (style bit 7) lose the mark, the
// others take options, the class's style and colours, context and cursor 0.  Scope and priority stay.
void ResetUncustomised(TExtKeywordList& keywords, int32_t count, TWordOptions options, int16_t context,
                       const THighlightInfo& cls);
// The same for the keywords [first, end).
void ResetUncustomised(TExtKeywordList& keywords, int32_t first, int32_t end, TWordOptions options,
                       int16_t context, const THighlightInfo& cls);

// Writes, for every keyword whose style or colours differ from the class, its index and its six numbers.
void WriteFormats(tk::TWriter& writer, TExtKeywordList& keywords, const THighlightInfo& cls);
// The same with a class of its own for each keyword index.
void WriteFormats(tk::TWriter& writer, TExtKeywordList& keywords,
                  const std::function<const THighlightInfo&(int32_t index)>& classOf);
// Reads such a list; the entries read are marked as customised.  The entries are all read before any is
// stored, so a malformed list leaves the keywords as they were; indices outside the list are ignored.
// Scope and priority stay.
void ReadFormats(tk::TReader& reader, TExtKeywordList& keywords);

} // namespace keywordformats
} // namespace vela
