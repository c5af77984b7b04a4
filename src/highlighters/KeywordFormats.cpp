/*
 * Keeps keywords in step with the token class they take their look from, and streams those that
 * deviate from it. A class change is merged as a difference, so a keyword's own deviating style
 * bits survive. On loading, ReadFormats stores the deviating entries with style bit 7 set;
 * ResetUncustomised must run after it, because it tells them from the rest by that bit and then
 * clears it.
 */
#include "VelaMemo/highlighters/KeywordFormats.h"

#include "VelaMemo/toolkit/rtl/Filer.h"

#include <algorithm>
#include <vector>

namespace vela {

TConfirmFunc ConfirmFunc;

namespace keywordformats {

bool MergeKeywordClass(bool designing, THighlightInfo& cur, THighlightInfo& prev, TExtKeywordList& keywords,
                       int32_t count) {
    return MergeKeywordClass(designing, cur, prev, keywords, 0, count);
}

bool MergeKeywordClass(bool designing, THighlightInfo& cur, THighlightInfo& prev, TExtKeywordList& keywords,
                       int32_t first, int32_t end) {
    const bool styleChanged = cur.KeyStyle() != prev.KeyStyle();
    const bool backChanged = cur.Background() != prev.Background();
    const bool foreChanged = cur.Foreground() != prev.Foreground();
    // If style and colour both changed, the question names only the style. A refusal returns
    // before any keyword is touched.
    if (designing && ConfirmFunc && (styleChanged || backChanged || foreChanged)) {
        const UnicodeString msg = UnicodeString(u"Are you sure you want to change ") +
                                  (styleChanged ? u"the style " : u"the color ") + u"of all your keywords?";
        if (!ConfirmFunc(msg)) {
            cur.CopyFrom(prev);
            return false;
        }
    }
    // Only the bits that differ are carried over. With prev 0x01 and cur 0x02, added is 0x02 and
    // removed 0x01, so a keyword at 0x05 becomes 0x06 and keeps its own 0x04.
    const uint8_t added = cur.Style().Bits() & ~prev.Style().Bits();
    const uint8_t removed = prev.Style().Bits() & ~cur.Style().Bits();
    const bool altChanged = cur.AltFont() != prev.AltFont();
    for (int32_t i = first; i < std::min(end, keywords.Count()); ++i) {
        TKeywordInfo& b = keywords.KeyEntry(i)->BasicPart;
        uint8_t style = static_cast<uint8_t>((b.Style | added) & ~removed);
        if (altChanged) style = static_cast<uint8_t>(cur.AltFont() ? style | 0x20 : style & ~0x20);
        b.Style = style;
        if (backChanged) b.Backgnd = cur.Background();
        if (foreChanged) b.Foregnd = cur.Foreground();
    }
    // The next merge takes its difference from prev, so prev has to advance to the values just
    // applied.
    prev.CopyFrom(cur);
    return true;
}

namespace {
// Replaces a keyword's attributes, keeping its scope and priority.
void SetInfoKeepingScope(TExtKeywordList& keywords, int32_t i, const TKeywordInfo& info) {
    // Both are read before setKeyInfo replaces the entry, then put back.
    const int32_t scope = keywords.getScope(i), priority = keywords.getPriority(i);
    keywords.setKeyInfo(i, info);
    keywords.setScope(i, scope);
    keywords.setPriority(i, priority);
}
} // namespace

void ResetUncustomised(TExtKeywordList& keywords, int32_t count, TWordOptions options, int16_t context,
                       const THighlightInfo& cls) {
    ResetUncustomised(keywords, 0, count, options, context, cls);
}

void ResetUncustomised(TExtKeywordList& keywords, int32_t first, int32_t end, TWordOptions options,
                       int16_t context, const THighlightInfo& cls) {
    keywords.BeginUpdate();
    for (int32_t i = first; i < std::min(end, keywords.Count()); ++i) {
        TKeywordInfo info = keywords.getKeyInfo(i);
        // Clearing the mark makes this a one-time step: a second call would reset the customised
        // keywords too.
        if (info.Style & 0x80)
            info.Style &= 0x7F;
        else
            info = TKeywordInfo{options, cls.KeyStyle(), context, 0, cls.Background(), cls.Foreground()};
        SetInfoKeepingScope(keywords, i, info);
    }
    keywords.EndUpdate();
}

void WriteFormats(tk::TWriter& writer, TExtKeywordList& keywords, const THighlightInfo& cls) {
    // The explicit return type makes the lambda yield a reference to cls instead of a temporary
    // copy.
    WriteFormats(writer, keywords, [&](int32_t) -> const THighlightInfo& { return cls; });
}

void WriteFormats(tk::TWriter& writer, TExtKeywordList& keywords,
                  const std::function<const THighlightInfo&(int32_t index)>& classOf) {
    writer.WriteListBegin();
    for (int32_t i = 0; i < keywords.Count(); ++i) {
        const THighlightInfo& k = classOf(i);
        const TKeywordInfo& b = keywords.KeyEntry(i)->BasicPart;
        // Style and colours alone decide whether a keyword is written; options, context and cursor
        // just go along with it.
        if (b.Backgnd == k.Background() && b.Foregnd == k.Foreground() && b.Style == k.KeyStyle()) continue;
        writer.WriteInteger(i);
        writer.WriteInteger(b.Options);
        writer.WriteInteger(b.Style);
        writer.WriteInteger(b.ContextNumber);
        writer.WriteInteger(static_cast<int32_t>(b.Cursor));
        writer.WriteInteger(b.Backgnd);
        writer.WriteInteger(b.Foregnd);
    }
    writer.WriteListEnd();
}

void ReadFormats(tk::TReader& reader, TExtKeywordList& keywords) {
    struct Entry {
        int32_t index;
        TKeywordInfo info;
    };
    std::vector<Entry> entries;
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        int32_t v[7];
        // Seven numbers per entry, in the order WriteFormats emits them: index, options, style,
        // context, cursor, background, foreground.
        for (int32_t& x : v) x = reader.ReadInteger();
        entries.push_back(
            {v[0], TKeywordInfo{static_cast<TWordOptions>(v[1]), static_cast<TKeyFontStyles>(v[2] | 0x80),
                                v[3], static_cast<TKeyCursor>(v[4]), v[5], v[6]}});
    }
    reader.ReadListEnd();
    keywords.BeginUpdate();
    // Entries are applied in stream order, so the last one wins if an index occurs twice.
    for (const Entry& e : entries)
        if (e.index >= 0 && e.index < keywords.Count()) SetInfoKeepingScope(keywords, e.index, e.info);
    keywords.EndUpdate();
}

} // namespace keywordformats
} // namespace vela
