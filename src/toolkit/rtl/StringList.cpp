/*
 * Implements lists of strings with optional object pointers: a general base that expresses its
 * operations through a few overridable primitives, and a vector-backed list that can keep itself
 * sorted. Text, comma text, streams and files pass through the base, which clears the list and
 * adds the parsed strings one by one. Changes in the vector list are bracketed by Changing and
 * Changed, which stay silent while an update is open, so a batch is announced once at its start
 * and once at its end. Sorted lists depend on the items being ordered by CompareStrings, since
 * lookup and insertion use binary search.
 */
#include "VelaMemo/toolkit/rtl/StringList.h"

#include "VelaMemo/toolkit/rtl/Filer.h"

#include <numeric>

namespace tk {

namespace {

const char16_t* const kSortedListError = u"Operation not allowed on sorted list";

} // namespace

// ---- TStrings ----

int32_t TStrings::Add(const UnicodeString& s) {
    const int32_t i = GetCount();
    Insert(i, s);
    return i;
}

int32_t TStrings::AddObject(const UnicodeString& s, TObject* o) {
    const int32_t i = Add(s);
    // Uses the index Add returned, because an override may place the string somewhere other than
    // the end.
    PutObject(i, o);
    return i;
}

void TStrings::AddStrings(TStrings* strings) {
    if (!strings) return;
    WithUpdate(*this, [&] {
        // The count is fixed before the loop, so adding an unsorted list to itself doubles it
        // instead of running on forever.
        const int32_t n = strings->GetCount();
        for (int32_t i = 0; i < n; ++i) AddObject(strings->Get(i), strings->GetObject(i));
    });
}

void TStrings::InsertObject(int32_t i, const UnicodeString& s, TObject* o) {
    Insert(i, s);
    PutObject(i, o);
}

void TStrings::Put(int32_t i, const UnicodeString& s) {
    // Fetched before Delete, which drops the object together with its string.
    TObject* o = GetObject(i);
    WithUpdate(*this, [&] {
        Delete(i);
        InsertObject(i, s, o);
    });
}

TObject* TStrings::GetObject(int32_t) {
    return nullptr;
}

void TStrings::PutObject(int32_t, TObject*) {}

void TStrings::Exchange(int32_t a, int32_t b) {
    WithUpdate(*this, [&] {
        // Both strings and both objects are read before the first Put overwrites one of them.
        const UnicodeString sa = Get(a), sb = Get(b);
        TObject* oa = GetObject(a);
        TObject* ob = GetObject(b);
        Put(a, sb);
        Put(b, sa);
        PutObject(a, ob);
        PutObject(b, oa);
    });
}

// The target index counts after the removal: in A B C D, moving 0 to 2 first leaves B C D, then
// gives B C A D.
void TStrings::Move(int32_t from, int32_t to) {
    if (from == to) return;
    WithUpdate(*this, [&] {
        const UnicodeString s = Get(from);
        TObject* o = GetObject(from);
        Delete(from);
        InsertObject(to, s, o);
    });
}

int32_t TStrings::IndexOf(const UnicodeString& s) {
    const int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i)
        if (CompareStrings(Get(i), s) == 0) return i;
    return -1;
}

int32_t TStrings::IndexOfObject(TObject* o) {
    const int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i)
        if (GetObject(i) == o) return i;
    return -1;
}

// Compares strings exactly, unlike IndexOf, which follows CompareStrings; attached objects are
// ignored.
bool TStrings::Equals(TStrings* other) {
    const int32_t n = GetCount();
    if (!other || other->GetCount() != n) return false;
    for (int32_t i = 0; i < n; ++i)
        if (Get(i) != other->Get(i)) return false;
    return true;
}

// Splits at the first separator: with '=', "a=b=c" has the name "a" and the value "b=c". A string
// without a separator yields an empty name and an empty value.
UnicodeString TStrings::Names(int32_t i) {
    const UnicodeString s = Get(i);
    const size_t p = s.find(fNameValueSeparator);
    return p == UnicodeString::npos ? UnicodeString() : s.substr(0, p);
}

UnicodeString TStrings::ValueFromIndex(int32_t i) {
    const UnicodeString s = Get(i);
    const size_t p = s.find(fNameValueSeparator);
    return p == UnicodeString::npos ? UnicodeString() : s.substr(p + 1);
}

int32_t TStrings::IndexOfName(const UnicodeString& name) {
    const int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i) {
        const UnicodeString s = Get(i);
        const size_t p = s.find(fNameValueSeparator);
        if (p != UnicodeString::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
    }
    return -1;
}

// A missing name and an entry with nothing after the separator both give an empty string;
// IndexOfName tells them apart.
UnicodeString TStrings::Values(const UnicodeString& name) {
    const int32_t i = IndexOfName(name);
    return i < 0 ? UnicodeString() : ValueFromIndex(i);
}

void TStrings::SetValues(const UnicodeString& name, const UnicodeString& value) {
    const int32_t i = IndexOfName(name);
    // An empty value removes the entry, so "name=" cannot be stored this way.
    if (value.empty()) {
        if (i >= 0) Delete(i);
    } else if (i < 0) {
        Add(name + fNameValueSeparator + value);
    } else {
        Put(i, name + fNameValueSeparator + value);
    }
}

// The last string gets a line break as well, so a list holding one empty string differs from an
// empty list.
UnicodeString TStrings::GetTextStr() {
    UnicodeString out;
    const int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i) {
        out += Get(i);
        out += fLineBreak;
    }
    return out;
}

void TStrings::SetTextStr(const UnicodeString& text) {
    WithUpdate(*this, [&] {
        Clear();
        size_t start = 0;
        const size_t n = text.size();
        // A break ends a line rather than starting one: "a\r\nb\n" gives a and b with no empty
        // string after them, while "a\n\nb" gives a, an empty string and b.
        while (start < n) {
            size_t e = start;
            while (e < n && text[e] != u'\r' && text[e] != u'\n') ++e;
            Add(text.substr(start, e - start));
            if (e < n && text[e] == u'\r' && e + 1 < n && text[e + 1] == u'\n') ++e; // CR LF is one break
            if (e < n) ++e;
            start = e;
        }
    });
}

UnicodeString TStrings::CommaText() {
    UnicodeString out;
    const int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i) {
        const UnicodeString s = Get(i);
        // An empty string is written as "" so that it survives reading back. Blanks, control
        // characters, commas and quotes also force quoting, and inner quotes are doubled: x"y
        // becomes "x""y".
        bool quote = s.empty();
        for (char16_t c : s)
            if (c <= u' ' || c == u',' || c == u'"') quote = true;
        if (i) out += u',';
        if (!quote) {
            out += s;
            continue;
        }
        out += u'"';
        for (char16_t c : s) {
            if (c == u'"') out += u'"';
            out += c;
        }
        out += u'"';
    }
    return out;
}

// Blanks separate items just as commas do, and an unclosed quote runs to the end of the text. The
// text a b,"c ""d""", gives four items: a, b, c "d" and an empty string.
void TStrings::SetCommaText(const UnicodeString& text) {
    WithUpdate(*this, [&] {
        Clear();
        size_t i = 0;
        const size_t n = text.size();
        auto skipBlanks = [&] {
            while (i < n && text[i] <= u' ') ++i;
        };
        skipBlanks();
        while (i < n) {
            UnicodeString item;
            if (text[i] == u'"') {
                for (++i; i < n; ++i) {
                    if (text[i] == u'"') {
                        if (i + 1 < n && text[i + 1] == u'"') {
                            item += u'"';
                            ++i;
                        } else {
                            ++i;
                            break;
                        }
                    } else {
                        item += text[i];
                    }
                }
            } else {
                while (i < n && text[i] > u' ' && text[i] != u',') item += text[i++];
            }
            // Two commas in a row land here with an empty item, so "a,,b" gives a, an empty string
            // and b.
            Add(item);
            skipBlanks();
            if (i < n && text[i] == u',') {
                ++i;
                skipBlanks();
                if (i == n) Add(UnicodeString()); // a trailing comma ends with an empty string
            }
        }
    });
}

void TStrings::BeginUpdate() {
    // Called before the count rises, because a TStringList announces OnChanging only while the
    // count is 0. EndUpdate lowers the count first for the same reason.
    if (fUpdateCount == 0) SetUpdateState(true);
    ++fUpdateCount;
}

void TStrings::EndUpdate() {
    if (fUpdateCount == 0) return; // unbalanced: nothing to close
    if (--fUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

int TStrings::CompareStrings(const UnicodeString& a, const UnicodeString& b) {
    return AnsiCompareText(a, b);
}

void TStrings::Assign(TPersistent* source) {
    if (auto* src = dynamic_cast<TStrings*>(source)) {
        // Without this check, Clear would empty the source before it is copied.
        if (src == this) return;
        WithUpdate(*this, [&] {
            Clear();
            fNameValueSeparator = src->fNameValueSeparator;
            fLineBreak = src->fLineBreak;
            fDefaultEncoding = src->fDefaultEncoding;
            fWriteBOM = src->fWriteBOM;
            AddStrings(src);
        });
        return;
    }
    // Any other kind of source goes to the inherited rule: ask the source, or raise.
    TPersistent::Assign(source);
}

void TStrings::DefineProperties(TFiler* filer) {
    filer->DefineProperty(
        u"Strings", [this](TReader& r) { ReadData(r); }, [this](TWriter& w) { WriteData(w); },
        GetCount() > 0);
}

// Mirrors WriteData: list start, the strings, list end. Objects are not part of the stored data.
void TStrings::ReadData(TReader& reader) {
    reader.ReadListBegin();
    WithUpdate(*this, [&] {
        Clear();
        while (!reader.EndOfList()) Add(reader.ReadString());
    });
    reader.ReadListEnd();
}

void TStrings::WriteData(TWriter& writer) {
    writer.WriteListBegin();
    const int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i) writer.WriteString(Get(i));
    writer.WriteListEnd();
}

void TStrings::LoadFromStream(TStream& stream) {
    LoadFromStream(stream, nullptr);
}

void TStrings::LoadFromStream(TStream& stream, TEncoding* encoding) {
    // Loads from the current position to the end without rewinding. The lower bound of 0 covers a
    // position past the end.
    const int64_t size = std::max<int64_t>(stream.Size() - stream.Position(), 0);
    TBytes bytes(static_cast<size_t>(size));
    if (size > 0) stream.ReadBuffer(bytes.data(), static_cast<int32_t>(size));
    // A null encoding is replaced here by the detected or default one; the result is the length of
    // the byte order mark to skip.
    const int bom = TEncoding::GetBufferEncoding(bytes, encoding, fDefaultEncoding);
    // Remembered so that saving without a named encoding writes the text back in the one it was
    // loaded with.
    fEncoding = encoding;
    SetTextStr(encoding->GetString(bytes.data() + bom, bytes.size() - bom));
}

void TStrings::SaveToStream(TStream& stream) {
    SaveToStream(stream, fEncoding);
}

void TStrings::SaveToStream(TStream& stream, TEncoding* encoding) {
    if (!encoding) encoding = fDefaultEncoding;
    if (fWriteBOM) {
        const TBytes bom = encoding->GetPreamble();
        if (!bom.empty()) stream.WriteBuffer(bom.data(), static_cast<int32_t>(bom.size()));
    }
    const TBytes bytes = encoding->GetBytes(GetTextStr());
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TStrings::LoadFromFile(const UnicodeString& fileName) {
    LoadFromFile(fileName, nullptr);
}

void TStrings::LoadFromFile(const UnicodeString& fileName, TEncoding* encoding) {
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f, encoding);
}

void TStrings::SaveToFile(const UnicodeString& fileName) {
    SaveToFile(fileName, fEncoding);
}

void TStrings::SaveToFile(const UnicodeString& fileName, TEncoding* encoding) {
    TFileStream f(fileName, fmCreate);
    SaveToStream(f, encoding);
}

// ---- TStringList ----

TStringList::~TStringList() {
    OnChange = nullptr;
    OnChanging = nullptr;
}

// Accepts 0 to count - 1. InsertItem does no check of its own, so its callers must pass an index
// from 0 to count.
void TStringList::Check(int32_t i) const {
    if (i < 0 || i >= static_cast<int32_t>(fItems.size())) throw ERangeError();
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(const UnicodeString& a, const UnicodeString& b) {
    return fCaseSensitive ? CompareStr(a, b) : AnsiCompareText(a, b);
}

UnicodeString TStringList::Get(int32_t i) {
    Check(i);
    return fItems[static_cast<size_t>(i)].s;
}

TObject* TStringList::GetObject(int32_t i) {
    Check(i);
    return fItems[static_cast<size_t>(i)].o;
}

void TStringList::Put(int32_t i, const UnicodeString& s) {
    // New text could break the order that Find relies on. PutObject has no such limit, since
    // objects play no part in sorting.
    if (fSorted) throw EStringListError(kSortedListError);
    Check(i);
    Changing();
    fItems[static_cast<size_t>(i)].s = s;
    Changed();
}

void TStringList::PutObject(int32_t i, TObject* o) {
    Check(i);
    Changing();
    fItems[static_cast<size_t>(i)].o = o;
    Changed();
}

void TStringList::InsertItem(int32_t i, const UnicodeString& s, TObject* o) {
    Changing();
    fItems.insert(fItems.begin() + i, Item{s, o});
    Changed();
}

int32_t TStringList::Add(const UnicodeString& s) {
    return AddObject(s, nullptr);
}

int32_t TStringList::AddObject(const UnicodeString& s, TObject* o) {
    int32_t i = GetCount();
    // Find also sets i when it fails, to the place where s belongs: adding b to a, c gives index
    // 1. In an unsorted list Find is not called and i stays at the end. With dupIgnore the
    // existing index is returned and o is not stored.
    if (fSorted && Find(s, i)) {
        if (fDuplicates == TDuplicates::dupIgnore) return i;
        if (fDuplicates == TDuplicates::dupError)
            throw EStringListError(u"String list does not allow duplicates");
    }
    InsertItem(i, s, o);
    return i;
}

void TStringList::Insert(int32_t i, const UnicodeString& s) {
    if (fSorted) throw EStringListError(kSortedListError);
    if (i < 0 || i > GetCount()) throw ERangeError();
    InsertItem(i, s, nullptr);
}

void TStringList::Delete(int32_t i) {
    Check(i);
    Changing();
    fItems.erase(fItems.begin() + i);
    Changed();
}

void TStringList::Clear() {
    if (fItems.empty()) return;
    Changing();
    fItems.clear();
    Changed();
}

void TStringList::Exchange(int32_t a, int32_t b) {
    // Both indexes are checked before Changing, so a bad one raises without firing an event.
    Check(a);
    Check(b);
    Changing();
    std::swap(fItems[static_cast<size_t>(a)], fItems[static_cast<size_t>(b)]);
    Changed();
}

int32_t TStringList::IndexOf(const UnicodeString& s) {
    if (!fSorted) return TStrings::IndexOf(s);
    int32_t i;
    return Find(s, i) ? i : -1;
}

// Finds the first item not less than s. In a, c, e, looking for d moves lo past c to 2, then e
// lowers hi to 2: index 2, not found. The answer holds only while the items are ordered by the
// current CompareStrings.
bool TStringList::Find(const UnicodeString& s, int32_t& index) {
    size_t lo = 0, hi = fItems.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (CompareStrings(fItems[mid].s, s) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    index = static_cast<int32_t>(lo);
    return lo < fItems.size() && CompareStrings(fItems[lo].s, s) == 0;
}

void TStringList::CustomSort(const std::function<int(TStringList*, int32_t, int32_t)>& compare) {
    if (fItems.size() < 2) return;
    std::vector<int32_t> order(fItems.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indexes rather than items, so compare can look up strings by index while fItems is
    // still unchanged. Equal items keep their relative order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return compare(this, a, b) < 0; });
    Changing();
    std::vector<Item> sorted;
    sorted.reserve(fItems.size());
    // Each old index occurs once in order, so no item is moved from twice.
    for (int32_t i : order) sorted.push_back(std::move(fItems[static_cast<size_t>(i)]));
    fItems.swap(sorted);
    Changed();
}

void TStringList::Sort() {
    CustomSort([](TStringList* l, int32_t a, int32_t b) {
        return l->CompareStrings(l->fItems[static_cast<size_t>(a)].s, l->fItems[static_cast<size_t>(b)].s);
    });
}

void TStringList::SetSorted(bool v) {
    if (v == fSorted) return;
    // Sorts before the flag goes up, so OnChange handlers run during the sort still see an
    // unsorted list. Existing duplicates stay; turning the flag off keeps the current order.
    if (v) Sort();
    fSorted = v;
}

void TStringList::SetCaseSensitive(bool v) {
    if (v == fCaseSensitive) return;
    fCaseSensitive = v;
    // The order under the old comparison may be wrong under the new one, and Find would then miss
    // items.
    if (fSorted) Sort();
}

} // namespace tk
