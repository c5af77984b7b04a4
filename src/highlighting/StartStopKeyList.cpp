/*
 * Holds pairs of start and stop texts and derives, as a key is added, the data for matching it:
 * compared spelling, lengths, links to earlier keys and list-wide option bits. Both loaders clear
 * the list and then go through AddStartStopKey, so this data is rebuilt rather than stored. The
 * spelling as added is kept beside the compared one, because case changes, delimiter checks and
 * saving start from it. CheckDelimiters has to run after keys are added and before the four check
 * flags are relied on; fDelChecked records whether it has.
 */
#include "VelaMemo/highlighting/StartStopKeyList.h"

#include "VelaMemo/highlighting/KeyListForms.h"

#include <algorithm>

namespace vela {

TStartStopKeyList::TStartStopKeyList() = default;
TStartStopKeyList::~TStartStopKeyList() {
    Clear();
}

void TStartStopKeyList::Clear() {
    fItems.clear();
    // woMatchCase starts set for an empty list, and the first key added without it removes it.
    fGWOpt = WordOpt(woMatchCase);
}

void TStartStopKeyList::SetUpperCaseType(TvmUpperCase value) {
    if (value == fUpperCaseType) return;
    fUpperCaseType = value;
    // The compared texts are rebuilt from the spelling as added, since upper-casing cannot be
    // undone from its own result. Keys with woMatchCase already compare as added and are skipped.
    for (auto& k : fItems) {
        if (HasWordOpt(k.Attributes.Options, woMatchCase)) continue;
        k.StartKey = vmUpperCased(k.StartKeyStr, fUpperCaseType);
        k.StopKey = vmUpperCased(k.StopKeyStr, fUpperCaseType);
    }
}

int32_t TStartStopKeyList::AddStartStopKey(const UnicodeString& startKey, const UnicodeString& stopKey,
                                           TWordOptions options, TKeyFontStyles style, int32_t contextNumber,
                                           TKeyCursor cursor, TKeyColor backgnd, TKeyColor foregnd,
                                           bool endAtPar) {
    StartStopInfo k;
    k.StartLen = static_cast<int16_t>(startKey.size());
    k.StopLen = static_cast<int16_t>(stopKey.size());
    k.StartCheckLen = k.StartLen;
    fLongestStartKey = std::max(fLongestStartKey, k.StartLen);
    fLongestStopKey = std::max(fLongestStopKey, k.StopLen);
    // A paragraph end closes like a stop key of two characters.
    if (endAtPar && fLongestStopKey < 2) fLongestStopKey = 2;
    k.StartKey = startKey;
    k.StopKey = stopKey;
    k.Attributes = TKeywordInfo{options, style, contextNumber, cursor, backgnd, foregnd};
    k.ssOptions = endAtPar ? SSOpt(ssoParStop) : 0;
    // The two position bits are set once any added key has them, whereas woMatchCase stays only
    // while every added key carries it.
    fGWOpt |= options & (WordOpt(woFirstParWord) | WordOpt(woFirstNonBlank));
    if (!HasWordOpt(options, woMatchCase)) {
        k.StartKey = vmUpperCased(startKey, fUpperCaseType);
        k.StopKey = vmUpperCased(stopKey, fUpperCaseType);
        fGWOpt &= static_cast<TWordOptions>(~WordOpt(woMatchCase));
    }
    k.Previous = -1;
    for (size_t i = 0; i < fItems.size(); ++i) {
        const StartStopInfo& e = fItems[i];
        // The first match wins, so with three keys of equal options and start text at indexes 0, 1
        // and 2, both later ones get Previous 0.
        if (k.Previous == -1 && e.Attributes.Options == options && e.StartKey == k.StartKey)
            k.Previous = static_cast<int16_t>(i);
        // Only earlier keys are looked at: "<" added after "<!--" gets StartCheckLen 4, while "<"
        // added before it keeps 1.
        if (e.StartLen > k.StartCheckLen && e.StartKey.compare(0, k.StartKey.size(), k.StartKey) == 0)
            k.StartCheckLen = e.StartLen;
    }
    k.StartKeyStr = startKey;
    k.StopKeyStr = stopKey;
    fItems.push_back(std::move(k));
    // The new key has no check flags yet, so the whole list counts as unchecked.
    fDelChecked = false;
    return Count() - 1;
}

void TStartStopKeyList::CheckDelimiters(const std::function<bool(char16_t)>& isDelimiter) {
    for (auto& k : fItems) {
        const bool whole = HasWordOpt(k.Attributes.Options, woWholeWordsOnly);
        // The empty tests also guard front() and back() below, which need at least one character.
        const bool hasStart = whole && !k.StartKeyStr.empty();
        const bool hasStop = whole && k.StopLen > 0 && !k.StopKeyStr.empty();
        // With ':' as a delimiter and letters not, a whole-word start key "rem:" needs a check on
        // its left but none on its right.
        k.StartLeftCheck = hasStart && !isDelimiter(k.StartKeyStr.front());
        k.StartRightCheck = hasStart && !isDelimiter(k.StartKeyStr.back());
        k.StopLeftCheck = hasStop && !isDelimiter(k.StopKeyStr.front());
        k.StopRightCheck = hasStop && !isDelimiter(k.StopKeyStr.back());
    }
    fDelChecked = true;
}

void TStartStopKeyList::LoadFromIniStrings(tk::TStrings* iniStrings) {
    Clear();
    KeyListIni::ReadLines<7>(iniStrings, [this](const UnicodeString& keys, const int32_t* v) {
        // The first bar splits the pair: "{|}" gives start "{" and stop "}", and a text without a
        // bar gives an empty stop key.
        const size_t bar = keys.find(u'|');
        const UnicodeString start = bar == UnicodeString::npos ? keys : keys.substr(0, bar);
        const UnicodeString stop = bar == UnicodeString::npos ? UnicodeString() : keys.substr(bar + 1);
        AddStartStopKey(start, stop, static_cast<TWordOptions>(v[0]), static_cast<TKeyFontStyles>(v[1]), v[2],
                        static_cast<TKeyCursor>(v[3]), v[4], v[5], (v[6] & 1) != 0);
    });
}

void TStartStopKeyList::SaveToIniStrings(tk::TStrings* iniStrings) const {
    if (!iniStrings) return;
    KeyListIni::Lines lines;
    for (auto& k : fItems) {
        const TKeywordInfo& b = k.Attributes;
        lines.push_back(KeyListIni::Line(k.StartKeyStr + u"|" + k.StopKeyStr,
                                         {b.Options, b.Style, b.ContextNumber, b.Cursor, b.Backgnd, b.Foregnd,
                                          k.ssOptions, k.Scope, k.Priority}));
    }
    KeyListIni::Store(iniStrings, lines);
}

void TStartStopKeyList::DefineProperties(tk::TFiler* filer) {
    DefineKeyListProperty(
        filer, u"Keys", [this](tk::TReader& r) { ReadData(r); }, [this](tk::TWriter& w) { WriteData(w); },
        !fItems.empty());
}

// Each entry: start key, stop key, Options + 128 (the marker of this layout), Style, Context, Cursor,
// Backgnd, Foregnd, whether the range ends at the paragraph end, Scope, Priority, Extra * 16 + ssOptions.
void TStartStopKeyList::WriteData(tk::TWriter& writer) const {
    writer.WriteListBegin();
    for (auto& k : fItems) {
        writer.WriteString(k.StartKeyStr);
        writer.WriteString(k.StopKeyStr);
        WriteKeyAttributes(writer, k.Attributes);
        writer.WriteBoolean(HasSSOpt(k.ssOptions, ssoParStop));
        writer.WriteInteger(k.Scope);
        writer.WriteInteger(k.Priority);
        writer.WriteInteger(PackExtra(k.Extra, k.ssOptions));
    }
    writer.WriteListEnd();
}

// Reads both layouts.  An entry is added only once it is read whole, so a broken stream leaves the keys
// before it.
void TStartStopKeyList::ReadData(tk::TReader& reader) {
    reader.ReadListBegin();
    Clear();
    while (!reader.EndOfList()) {
        const UnicodeString start = reader.ReadString();
        const UnicodeString stop = reader.ReadString();
        int32_t first = 0;
        const TKeywordInfo a = ReadKeyAttributes(reader, first);
        bool extended = false;
        int32_t scope = 0, priority = 0, packed = 0;
        // An integer where the boolean would otherwise stand means that scope and priority come
        // before it.
        if (NextIsInteger(reader)) {
            scope = reader.ReadInteger();
            priority = reader.ReadInteger();
            extended = true;
        }
        const bool endAtPar = reader.ReadBoolean();
        // Bit 128 marks the layout that WriteData produces, with scope, priority and the packed
        // value after the boolean.
        if (first & 0x80) {
            scope = reader.ReadInteger();
            priority = reader.ReadInteger();
            packed = reader.ReadInteger();
            extended = true;
        }
        const int32_t i = AddStartStopKey(start, stop, a.Options, a.Style, a.ContextNumber, a.Cursor,
                                          a.Backgnd, a.Foregnd, endAtPar);
        if (extended) {
            StartStopInfo& k = fItems[i];
            k.Scope = scope;
            k.Priority = priority;
            // A packed value of 33 is Extra 2 and ssOptions 1. It stays 0 for entries that carry
            // only scope and priority, so the paragraph-end bit is put back from the boolean
            // afterwards.
            UnpackExtra(packed, k.Extra, k.ssOptions);
            if (endAtPar) k.ssOptions |= SSOpt(ssoParStop);
        }
    }
    reader.ReadListEnd();
    // Covers an empty list too, where no AddStartStopKey call has reset the flag.
    fDelChecked = false;
}

} // namespace vela
