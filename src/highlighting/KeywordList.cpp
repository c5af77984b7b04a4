/*
 * Keeps keywords with their attributes in order, along with data derived from them for the keyword
 * pass: the text to compare, lengths and combined options. Single edits change fKeyList and end in
 * Changed, which refreshes at once or leaves that to the end of the running update. Bulk loads
 * work inside an update bracket, so the derived data is rebuilt once, when the outermost update
 * closes. Until then it may be out of date.
 */
#include "VelaMemo/highlighting/KeywordList.h"

#include "VelaMemo/highlighting/KeyListForms.h"

#include <atomic>

namespace vela {

TKeywordList::TKeywordList() {
    // Takes a generation above 0, so a fresh index, which starts at generation 0, never passes for
    // one built from this list.
    Refresh();
}
TKeywordList::~TKeywordList() = default;

void TKeywordList::CheckIndex(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(fKeyList.size())) throw tk::ERangeError();
}

// The list keeps ownership. Entries are allocated singly, so the pointer survives growth of the
// list but not removal of its entry. Writing through it does not call Changed.
TKeyInfoLen* TKeywordList::KeyEntry(int32_t index) const {
    CheckIndex(index);
    return fKeyList[index].get();
}

void TKeywordList::SetUpperCaseType(TvmUpperCase value) {
    if (value == fUpperCaseType) return;
    fUpperCaseType = value;
    Changed();
}

namespace {
// Unique over the process, so an index built for one list is never taken for another.
std::atomic<uint64_t> gGeneration{0};
} // namespace

void TKeywordList::Changed() {
    fGeneration = ++gGeneration;
    // Passing the current flag back changes no state: it refreshes when no update is running and
    // does nothing otherwise.
    SetUpdateState(fUpdating);
}

void TKeywordList::Refresh() {
    // Needed even after Changed took a number: an index points into the KeywordTrans texts, which
    // are reassigned below.
    fGeneration = ++gGeneration;
    // Starts as if every keyword compares with case; a single one that doesn't clears the bit,
    // which tells the pass to prepare upper-cased text too. The two position options work the
    // other way and are set if any entry has them.
    fGWOptions = WordOpt(woMatchCase);
    fLongestKeyword = 0;
    for (auto& e : fKeyList) {
        const int32_t len = static_cast<int32_t>(e->KeywordOrg.size());
        if (len > fLongestKeyword) fLongestKeyword = len;
        e->KeywordTrans = e->KeywordOrg;
        e->KeyLen = len;
        fGWOptions |= e->BasicPart.Options & (WordOpt(woFirstParWord) | WordOpt(woFirstNonBlank));
        if (!HasWordOpt(e->BasicPart.Options, woMatchCase)) {
            fGWOptions &= static_cast<TWordOptions>(~WordOpt(woMatchCase));
            e->KeywordTrans = vmUpperCased(e->KeywordOrg, fUpperCaseType);
        }
    }
}

void TKeywordList::SetUpdateState(bool updating) {
    fUpdating = updating;
    if (!updating) Refresh();
}

int32_t TKeywordList::AddKeyWord(const UnicodeString& keyWord, TWordOptions options, TKeyFontStyles style,
                                 int32_t contextNumber, TKeyCursor cursor, TKeyColor backgnd,
                                 TKeyColor foregnd) {
    auto e = std::make_unique<TKeyInfoLen>();
    e->BasicPart = TKeywordInfo{options, style, contextNumber, cursor, backgnd, foregnd};
    e->KeywordOrg = keyWord;
    fKeyList.push_back(std::move(e));
    Changed();
    // The index of the new entry, which is always last. Duplicates are not looked for.
    return static_cast<int32_t>(fKeyList.size()) - 1;
}

UnicodeString TKeywordList::getKeywords(int32_t index) const {
    return KeyEntry(index)->KeywordOrg;
}

void TKeywordList::setKeywords(int32_t index, const UnicodeString& value) {
    KeyEntry(index)->KeywordOrg = value;
    Changed();
}

TKeywordInfo TKeywordList::getKeyInfo(int32_t index) const {
    return KeyEntry(index)->BasicPart;
}

void TKeywordList::setKeyInfo(int32_t index, const TKeywordInfo& info) {
    TKeyInfoLen* e = KeyEntry(index);
    e->BasicPart = info;
    // These fields lie outside TKeywordInfo, so without this the values of the earlier attributes
    // would stay.
    e->Scope = e->Priority = e->Extra = 0;
    Changed();
}

UnicodeString TKeywordList::Get(int32_t index) {
    return getKeywords(index);
}
int32_t TKeywordList::GetCount() {
    return static_cast<int32_t>(fKeyList.size());
}
void TKeywordList::Put(int32_t index, const UnicodeString& s) {
    setKeywords(index, s);
}

void TKeywordList::Insert(int32_t index, const UnicodeString& s) {
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > static_cast<int32_t>(fKeyList.size())) throw tk::ERangeError();
    // The attributes keep their defaults. ContextNumber 0 makes the keyword pass skip the word
    // until setKeyInfo gives it another context.
    auto e = std::make_unique<TKeyInfoLen>();
    e->KeywordOrg = s;
    fKeyList.insert(fKeyList.begin() + index, std::move(e));
    Changed();
}

void TKeywordList::Delete(int32_t index) {
    CheckIndex(index);
    fKeyList.erase(fKeyList.begin() + index);
    Changed();
}

void TKeywordList::Clear() {
    fKeyList.clear();
    Changed();
}

void TKeywordList::Assign(tk::TPersistent* source) {
    auto* src = dynamic_cast<TKeywordList*>(source);
    if (!src) {
        tk::TStrings::Assign(source);
        return;
    }
    // Clear would otherwise empty the source before it is copied.
    if (src == this) return;
    StringsUpdateBracket bracket(*this);
    Clear();
    // Entries are copied deeply, so the lists share none. KeywordTrans is then derived again with
    // this list's own upper-case type, which is not taken from the source.
    for (auto& e : src->fKeyList) fKeyList.push_back(std::make_unique<TKeyInfoLen>(*e));
}

// Existing entries go first, so a nil source leaves the list empty. A bad number raises, keeping
// the entries added before it, and the bracket still ends the update.
void TKeywordList::LoadFromIniStrings(tk::TStrings* iniStrings) {
    StringsUpdateBracket bracket(*this);
    Clear();
    // Takes the first six numbers of a line; whatever follows them is not read, and Scope,
    // Priority and Extra stay 0.
    KeyListIni::ReadLines<6>(iniStrings, [this](const UnicodeString& key, const int32_t* v) {
        AddKeyWord(key, static_cast<TWordOptions>(v[0]), static_cast<TKeyFontStyles>(v[1]), v[2],
                   static_cast<TKeyCursor>(v[3]), v[4], v[5]);
    });
}

void TKeywordList::SaveToIniStrings(tk::TStrings* iniStrings) const {
    if (!iniStrings) return;
    // Lines are built completely before Store clears the target.
    KeyListIni::Lines lines;
    for (auto& e : fKeyList) {
        const TKeywordInfo& b = e->BasicPart;
        lines.push_back(KeyListIni::Line(e->KeywordOrg, {b.Options, b.Style, b.ContextNumber, b.Cursor,
                                                         b.Backgnd, b.Foregnd, e->Scope, e->Priority}));
    }
    KeyListIni::Store(iniStrings, lines);
}

void TKeywordList::DefineProperties(tk::TFiler* filer) {
    // Replaces the plain string list's own "Strings" property with the full entries.
    DefineKeyListProperty(
        filer, u"Strings", [this](tk::TReader& r) { ReadData(r); }, [this](tk::TWriter& w) { WriteData(w); },
        !fKeyList.empty());
}

// Each entry: the keyword, Options + 128 (the marker of this layout), Style, Context, Cursor, Backgnd,
// Foregnd, Scope, Priority, Extra.
void TKeywordList::WriteData(tk::TWriter& writer) const {
    writer.WriteListBegin();
    for (auto& e : fKeyList) {
        writer.WriteString(e->KeywordOrg);
        WriteKeyAttributes(writer, e->BasicPart);
        writer.WriteInteger(e->Scope);
        writer.WriteInteger(e->Priority);
        writer.WriteInteger(e->Extra);
    }
    writer.WriteListEnd();
}

// Reads both layouts: with the marker bit, Scope, Priority and Extra follow; without it, Scope and
// Priority may follow as two more integers.  An entry is added only once it is read whole, so a broken
// stream leaves the entries before it.
void TKeywordList::ReadData(tk::TReader& reader) {
    reader.ReadListBegin();
    {
        StringsUpdateBracket bracket(*this);
        Clear();
        while (!reader.EndOfList()) {
            auto e = std::make_unique<TKeyInfoLen>();
            e->KeywordOrg = reader.ReadString();
            int32_t first = 0;
            e->BasicPart = ReadKeyAttributes(reader, first);
            // The marker decides the layout: 133 has bit 7 set, so three integers must follow; 5
            // does not, so the next value is examined first. A string there is the next keyword,
            // not a Scope.
            if (first & 0x80) {
                e->Scope = reader.ReadInteger();
                e->Priority = reader.ReadInteger();
                e->Extra = reader.ReadInteger();
            } else if (NextIsInteger(reader)) {
                e->Scope = reader.ReadInteger();
                e->Priority = reader.ReadInteger();
            }
            // Added without Changed: Clear has already moved the generation on, and the bracket's
            // end brings the refresh.
            fKeyList.push_back(std::move(e));
        }
    }
    reader.ReadListEnd();
}

} // namespace vela
