// Lists of strings: the abstract TStrings with text, stream and file I/O, and the stored TStringList.
#pragma once

#include "VelaMemo/toolkit/rtl/Encoding.h"
#include "VelaMemo/toolkit/rtl/Persistent.h"
#include "VelaMemo/toolkit/rtl/Streams.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace tk {

class TReader;
class TWriter;

// A list of strings, each with an attached object that the list does not own. A subclass stores the
// strings: it implements Get, GetCount, Insert, Delete and Clear, and may override the rest.
// Overriding one overload of LoadFromStream/SaveToStream/LoadFromFile/SaveToFile hides the others:
// add `using TStrings::SaveToStream;` (and so on) in the subclass.
class TStrings : public TPersistent {
public:
    ~TStrings() override = default;

    int32_t Count() { return GetCount(); }
    UnicodeString Strings(int32_t i) { return Get(i); }
    void SetStrings(int32_t i, const UnicodeString& s) { Put(i, s); }
    UnicodeString operator[](int32_t i) { return Get(i); }
    TObject* Objects(int32_t i) { return GetObject(i); }
    void SetObjects(int32_t i, TObject* o) { PutObject(i, o); }

    // Returns the index of the new string.
    virtual int32_t Add(const UnicodeString& s);
    virtual int32_t AddObject(const UnicodeString& s, TObject* o);
    void Append(const UnicodeString& s) { Add(s); }
    virtual void AddStrings(TStrings* strings);
    virtual void Insert(int32_t i, const UnicodeString& s) = 0;
    void InsertObject(int32_t i, const UnicodeString& s, TObject* o);
    virtual void Delete(int32_t i) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int32_t a, int32_t b);
    void Move(int32_t from, int32_t to);
    // First index of s (compared by CompareStrings), -1 when absent.
    virtual int32_t IndexOf(const UnicodeString& s);
    int32_t IndexOfObject(TObject* o);
    bool Equals(TStrings* other);

    // name=value entries.
    UnicodeString Names(int32_t i);
    UnicodeString ValueFromIndex(int32_t i);
    UnicodeString Values(const UnicodeString& name);
    // An empty value deletes the entry.
    void SetValues(const UnicodeString& name, const UnicodeString& value);
    virtual int32_t IndexOfName(const UnicodeString& name);
    char16_t NameValueSeparator() const { return fNameValueSeparator; }
    void SetNameValueSeparator(char16_t c) { fNameValueSeparator = c; }

    // Every string followed by LineBreak (CR LF unless changed). Setting splits at CR LF, CR or LF;
    // a break at the very end adds no empty string.
    UnicodeString Text() { return GetTextStr(); }
    void SetText(const UnicodeString& text) { SetTextStr(text); }
    const UnicodeString& LineBreak() const { return fLineBreak; }
    void SetLineBreak(const UnicodeString& lb) { fLineBreak = lb; }
    // Strings separated by commas, quoted when they hold blanks, commas or quotes.
    UnicodeString CommaText();
    void SetCommaText(const UnicodeString& text);

    // Nested: SetUpdateState(true) at the first BeginUpdate, SetUpdateState(false) at the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    int32_t UpdateCount() const { return fUpdateCount; }

    void Assign(TPersistent* source) override;
    // Streams the strings as the property "Strings" (a list of string values) when there are any.
    void DefineProperties(TFiler* filer) override;

    // Loading reads from the stream position to its end. With no encoding the byte-order mark decides,
    // and without one DefaultEncoding; the encoding found is remembered (Encoding()). Saving with no
    // encoding uses DefaultEncoding and writes the encoding's mark first when WriteBOM is on.
    virtual void LoadFromStream(TStream& stream);
    virtual void LoadFromStream(TStream& stream, TEncoding* encoding);
    virtual void SaveToStream(TStream& stream);
    virtual void SaveToStream(TStream& stream, TEncoding* encoding);
    virtual void LoadFromFile(const UnicodeString& fileName);
    virtual void LoadFromFile(const UnicodeString& fileName, TEncoding* encoding);
    virtual void SaveToFile(const UnicodeString& fileName);
    virtual void SaveToFile(const UnicodeString& fileName, TEncoding* encoding);

    TEncoding* Encoding() const { return fEncoding; }
    TEncoding* DefaultEncoding() const { return fDefaultEncoding; }
    void SetDefaultEncoding(TEncoding* e) { fDefaultEncoding = e ? e : TEncoding::Default(); }
    bool WriteBOM() const { return fWriteBOM; }
    void SetWriteBOM(bool v) { fWriteBOM = v; }

protected:
    virtual UnicodeString Get(int32_t i) = 0;
    virtual int32_t GetCount() = 0;
    virtual void Put(int32_t i, const UnicodeString& s);
    virtual TObject* GetObject(int32_t i);
    virtual void PutObject(int32_t i, TObject* o);
    virtual UnicodeString GetTextStr();
    virtual void SetTextStr(const UnicodeString& text);
    virtual void SetUpdateState(bool updating);
    // Negative, zero or positive; case-insensitive here.
    virtual int CompareStrings(const UnicodeString& a, const UnicodeString& b);
    void SetEncoding(TEncoding* e) { fEncoding = e; }
    void ReadData(TReader& reader);
    void WriteData(TWriter& writer);

private:
    int32_t fUpdateCount = 0;
    UnicodeString fLineBreak = u"\r\n";
    char16_t fNameValueSeparator = u'=';
    TEncoding* fEncoding = nullptr;
    TEncoding* fDefaultEncoding = TEncoding::Default();
    bool fWriteBOM = true;
};

// Runs fn inside one BeginUpdate/EndUpdate bracket of s, closing it also when fn throws.
template <class Fn> void WithUpdate(TStrings& s, Fn&& fn) {
    s.BeginUpdate();
    try {
        fn();
    } catch (...) {
        s.EndUpdate();
        throw;
    }
    s.EndUpdate();
}

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// Strings stored in memory, optionally kept sorted.
class TStringList : public TStrings {
public:
    TStringList() = default;
    ~TStringList() override;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    int32_t Add(const UnicodeString& s) override;
    int32_t AddObject(const UnicodeString& s, TObject* o) override;
    // Raises EStringListError on a sorted list.
    void Insert(int32_t i, const UnicodeString& s) override;
    void Delete(int32_t i) override;
    void Clear() override;
    void Exchange(int32_t a, int32_t b) override;
    int32_t IndexOf(const UnicodeString& s) override;

    // Binary search of a sorted list: true with the first match's index, or false with the index
    // where s would go.
    bool Find(const UnicodeString& s, int32_t& index);
    void Sort();
    void CustomSort(const std::function<int(TStringList*, int32_t, int32_t)>& compare);

    bool Sorted() const { return fSorted; }
    void SetSorted(bool v);
    TDuplicates Duplicates() const { return fDuplicates; }
    void SetDuplicates(TDuplicates d) { fDuplicates = d; }
    bool CaseSensitive() const { return fCaseSensitive; }
    void SetCaseSensitive(bool v);
    int32_t Capacity() const { return static_cast<int32_t>(fItems.capacity()); }
    void SetCapacity(int32_t n) { fItems.reserve(static_cast<size_t>(std::max(n, 0))); }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    UnicodeString Get(int32_t i) override;
    int32_t GetCount() override { return static_cast<int32_t>(fItems.size()); }
    void Put(int32_t i, const UnicodeString& s) override;
    TObject* GetObject(int32_t i) override;
    void PutObject(int32_t i, TObject* o) override;
    void SetUpdateState(bool updating) override;
    int CompareStrings(const UnicodeString& a, const UnicodeString& b) override;
    virtual void Changed();
    virtual void Changing();
    void InsertItem(int32_t i, const UnicodeString& s, TObject* o);

private:
    struct Item {
        UnicodeString s;
        TObject* o = nullptr;
    };
    void Check(int32_t i) const;
    std::vector<Item> fItems;
    bool fSorted = false;
    bool fCaseSensitive = false;
    TDuplicates fDuplicates = TDuplicates::dupIgnore;
};

} // namespace tk
