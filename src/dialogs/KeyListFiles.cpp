/*
 * Turns key lists into plain vectors of items and back, and moves those vectors to and from text,
 * ini and binary files. ItemsOf copies the entries of a list out, and StoreItems refills a list
 * from them. The ini and binary forms go through a temporary list from the maker given to the
 * constructor, because the list class does the encoding itself. Text is handled here directly and
 * carries the keys without their attributes.
 */
#include "VelaMemo/dialogs/KeyListFiles.h"

#include "VelaMemo/highlighters/ExtHilit.h"
#include "VelaMemo/highlighting/KeyListForms.h"
#include "VelaMemo/toolkit/rtl/Filer.h"
#include "VelaMemo/toolkit/rtl/IniFiles.h"
#include "VelaMemo/toolkit/rtl/StringList.h"

namespace vela {

// The maker captures nothing, so it may outlive the list it was derived from. A class derived from
// TExtKeywordList also gets a plain TExtKeywordList.
TKeywordListClass KeywordListClassOf(const TKeywordList& list) {
    if (dynamic_cast<const TExtKeywordList*>(&list))
        return [] { return std::unique_ptr<TKeywordList>(new TExtKeywordList); };
    return [] { return std::make_unique<TKeywordList>(); };
}

TStartStopListClass StartStopListClassOf(const TStartStopKeyList& list) {
    if (dynamic_cast<const TExtStartStopList*>(&list))
        return [] { return std::unique_ptr<TStartStopKeyList>(new TExtStartStopList); };
    return [] { return std::make_unique<TStartStopKeyList>(); };
}

namespace {

TKeyWorkRecord RecordOf(const TKeywordInfo& b, int32_t scope, int32_t priority, TssOptions ss) {
    TKeyWorkRecord r;
    r.Options = b.Options;
    r.Style = b.Style;
    r.ContextNumber = b.ContextNumber;
    r.Cursor = b.Cursor;
    r.Backgnd = b.Backgnd;
    r.Foregnd = b.Foregnd;
    r.ssOptions = ss;
    r.Scope = scope;
    r.Priority = priority;
    return r;
}

} // namespace

TKeyItems ItemsOf(const TKeywordList& list) {
    TKeyItems items;
    // Keywords have no stop key and no start/stop options, so these are filled with an empty
    // string and 0.
    for (auto& e : list.KeyList())
        items.push_back({e->KeywordOrg, UnicodeString(), RecordOf(e->BasicPart, e->Scope, e->Priority, 0)});
    return items;
}

TKeyItems ItemsOf(const TStartStopKeyList& list) {
    TKeyItems items;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const StartStopInfo& k = *list.Items(i);
        items.push_back(
            {k.StartKeyStr, k.StopKeyStr, RecordOf(k.Attributes, k.Scope, k.Priority, k.ssOptions)});
    }
    return items;
}

void StoreItems(const TKeyItems& items, TKeywordList& list) {
    StringsUpdateBracket bracket(list);
    list.Clear();
    for (const TKeyItem& it : items) {
        const TKeyWorkRecord& r = it.Rec;
        const int32_t i =
            list.AddKeyWord(it.Key, r.Options, r.Style, r.ContextNumber, r.Cursor, r.Backgnd, r.Foregnd);
        // AddKeyWord takes neither scope nor priority, so both are set on the new entry through
        // the index it returns.
        list.KeyEntry(i)->Scope = r.Scope;
        list.KeyEntry(i)->Priority = r.Priority;
    }
}

void StoreItems(const TKeyItems& items, TStartStopKeyList& list) {
    list.Clear();
    for (const TKeyItem& it : items) {
        if (it.Key.empty()) continue;
        const TKeyWorkRecord& r = it.Rec;
        // Only the ssoParStop bit goes in with the call; the full option set, the scope and the
        // priority are written to the entry afterwards.
        const int32_t i =
            list.AddStartStopKey(it.Key, it.StopKey, r.Options, r.Style, r.ContextNumber, r.Cursor, r.Backgnd,
                                 r.Foregnd, HasSSOpt(r.ssOptions, ssoParStop));
        StartStopInfo& k = *list.Items(i);
        k.Priority = r.Priority;
        k.ssOptions = r.ssOptions;
        k.Scope = r.Scope;
    }
}

// For example "a|b|c" gives start "a" and stop "b|c", and "|x" gives an empty start, which
// StoreItems later leaves out.
void SplitStartStopLine(const UnicodeString& line, UnicodeString& start, UnicodeString& stop) {
    const size_t bar = line.find(u'|');
    if (bar == UnicodeString::npos) {
        start = line;
        stop.clear();
    } else {
        start = line.substr(0, bar);
        stop = line.substr(bar + 1);
    }
}

// Each constructor sets one maker and leaves the other empty. StartStop() tests fStartStopClass,
// so the maker passed in must not be empty.
TKeyListFiles::TKeyListFiles(TKeywordListClass keywordClass) : fKeywordClass(std::move(keywordClass)) {}
TKeyListFiles::TKeyListFiles(TStartStopListClass startStopClass)
    : fStartStopClass(std::move(startStopClass)) {}

TKeyItems TKeyListFiles::LoadText(const UnicodeString& fileName) const {
    tk::TStringList lines;
    lines.LoadFromFile(fileName);
    TKeyItems items;
    for (int32_t i = 0; i < lines.Count(); ++i) {
        // Each line becomes an item, blank ones included, with the default attributes of
        // TKeyWorkRecord.
        TKeyItem it;
        if (StartStop())
            SplitStartStopLine(lines.Strings(i), it.Key, it.StopKey);
        else
            it.Key = lines.Strings(i);
        items.push_back(std::move(it));
    }
    return items;
}

void TKeyListFiles::SaveText(const TKeyItems& items, const UnicodeString& fileName) const {
    tk::TStringList lines;
    // A start/stop line gets its bar even when the stop key is empty: "begin|" reads back as start
    // "begin" with no stop.
    for (const TKeyItem& it : items) lines.Add(StartStop() ? it.Key + u"|" + it.StopKey : it.Key);
    lines.SaveToFile(fileName);
}

// The entries of a list of the edited class, built from the items (as the list on OK would be) or read.
TKeyItems TKeyListFiles::ItemsOfIniStrings(tk::TStrings& strings) const {
    // A fresh list does the parsing, so an exception on the way leaves no half-filled result
    // behind.
    if (StartStop()) {
        auto list = fStartStopClass();
        list->LoadFromIniStrings(&strings);
        return ItemsOf(*list);
    }
    auto list = fKeywordClass();
    list->LoadFromIniStrings(&strings);
    return ItemsOf(*list);
}

TKeyItems TKeyListFiles::LoadIni(const UnicodeString& fileName) const {
    tk::TMemIniFile ini(fileName);
    tk::TStringList values;
    ini.ReadSectionValues(Section(), &values);
    // Only the parsing is wrapped; an exception from opening or reading the ini file above passes
    // on with its own type.
    try {
        return ItemsOfIniStrings(values);
    } catch (const tk::Exception& e) {
        throw EKeyListFileError(u"Error reading " + fileName + u": " + e.Message(), fileName);
    }
}

void TKeyListFiles::SaveIni(const TKeyItems& items, const UnicodeString& fileName) const {
    tk::TStringList strings;
    if (StartStop()) {
        auto list = fStartStopClass();
        StoreItems(items, *list);
        list->SaveToIniStrings(&strings);
    } else {
        auto list = fKeywordClass();
        StoreItems(items, *list);
        list->SaveToIniStrings(&strings);
    }
    tk::TMemIniFile ini(fileName);
    try {
        // Erasing first keeps keys that are no longer in the list from staying in the section.
        ini.EraseSection(Section());
    } catch (const tk::Exception&) {
        // a section that cannot be erased is overwritten key by key
    }
    // Name/value pairs: for a repeated name the first value is the one written.
    for (int32_t i = 0; i < strings.Count(); ++i) {
        // The value is looked up by name, not by index: with "a=1" and "a=2" both rounds write
        // a=1.
        const UnicodeString name = strings.Names(i);
        ini.WriteString(Section(), name, strings.Values(name));
    }
    ini.UpdateFile();
}

// The header must come before the list data, because ReadBinary checks it before it lets a list
// read anything.
void TKeyListFiles::WriteBinary(const TKeyItems& items, tk::TStream& stream) const {
    tk::TWriter writer(stream);
    if (StartStop()) {
        auto list = fStartStopClass();
        StoreItems(items, *list);
        writer.WriteString(kStartStopHeader);
        list->WriteData(writer);
    } else {
        auto list = fKeywordClass();
        StoreItems(items, *list);
        writer.WriteString(kKeywordsHeader);
        list->WriteData(writer);
    }
}

void TKeyListFiles::SaveBinary(const TKeyItems& items, const UnicodeString& fileName) const {
    // The data is built in memory first: fmCreate empties an existing file, so a failure while
    // building must happen before the file is opened.
    tk::TMemoryStream data;
    WriteBinary(items, data);
    tk::TFileStream file(fileName, tk::fmCreate);
    file.WriteBuffer(data.Memory(), static_cast<int32_t>(data.Size()));
}

// Reads from the current position of the stream and needs the list to be the last thing in it.
// Failures come in two kinds: a wrong header gives the "not a valid list" message, and trouble
// after a good header gives "Error reading" with the cause.
TKeyItems TKeyListFiles::ReadBinary(tk::TStream& stream, const UnicodeString& fileName) const {
    tk::TReader reader(stream);
    const UnicodeString header = StartStop() ? kStartStopHeader : kKeywordsHeader;
    const UnicodeString wrongFile = StartStop() ? kBadStartStopFile : kBadKeywordFile;
    bool headerOk = false;
    try {
        headerOk = reader.NextValue() != tk::vaNull && reader.ReadString() == header;
    } catch (const tk::EReadError&) {
        // Data too short or of another kind to hold a string counts as a wrong header, not as a
        // read error.
        headerOk = false;
    }
    if (!headerOk) throw EKeyListFileError(wrongFile, fileName);
    try {
        TKeyItems items;
        if (StartStop()) {
            auto list = fStartStopClass();
            list->ReadData(reader);
            items = ItemsOf(*list);
        } else {
            auto list = fKeywordClass();
            list->ReadData(reader);
            items = ItemsOf(*list);
        }
        // Thrown inside the try so that the handler below adds the file name. The comparison
        // relies on the reader leaving the stream right behind the last value it read.
        if (stream.Position() != stream.Size()) throw tk::EReadError(u"Unexpected data after the list");
        return items;
    } catch (const tk::Exception& e) {
        throw EKeyListFileError(u"Error reading " + fileName + u": " + e.Message(), fileName);
    }
}

TKeyItems TKeyListFiles::LoadBinary(const UnicodeString& fileName) const {
    // An error in opening the file is not turned into EKeyListFileError; only ReadBinary does
    // that.
    tk::TFileStream file(fileName, tk::fmOpenRead);
    return ReadBinary(file, fileName);
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::pair<tk::TCursor, UnicodeString>>& CursorNames() {
    static const std::vector<std::pair<tk::TCursor, UnicodeString>> names = {
        {tk::crDefault, u"crDefault"},     {tk::crNone, u"crNone"},
        {tk::crArrow, u"crArrow"},         {tk::crCross, u"crCross"},
        {tk::crIBeam, u"crIBeam"},         {tk::crSizeNESW, u"crSizeNESW"},
        {tk::crSizeNS, u"crSizeNS"},       {tk::crSizeNWSE, u"crSizeNWSE"},
        {tk::crSizeWE, u"crSizeWE"},       {tk::crUpArrow, u"crUpArrow"},
        {tk::crHourGlass, u"crHourGlass"}, {tk::crDrag, u"crDrag"},
        {tk::crNoDrop, u"crNoDrop"},       {tk::crHSplit, u"crHSplit"},
        {tk::crVSplit, u"crVSplit"},       {tk::crMultiDrag, u"crMultiDrag"},
        {tk::crSQLWait, u"crSQLWait"},     {tk::crNo, u"crNo"},
        {tk::crAppStart, u"crAppStart"},   {tk::crHelp, u"crHelp"},
        {tk::crHandPoint, u"crHandPoint"}, {tk::crSizeAll, u"crSizeAll"},
    };
    return names;
}

// Together with IdentToCursor this makes a round trip: a cursor missing from the table is written
// as its number, and IdentToCursor reads that number back.
UnicodeString CursorToIdent(tk::TCursor cursor) {
    for (auto& [c, name] : CursorNames())
        if (c == cursor) return name;
    return tk::IntToStr(cursor);
}

tk::TCursor IdentToCursor(const UnicodeString& name) {
    // Names must match exactly, including case; any other text goes to StrToInt, which raises an
    // error if it is not a number.
    for (auto& [c, n] : CursorNames())
        if (n == name) return c;
    return static_cast<tk::TCursor>(tk::StrToInt(name));
}

} // namespace vela
