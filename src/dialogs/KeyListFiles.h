// The keys editor's working items and the file forms of key lists: plain text, ini and binary (".kbn").
#pragma once

#include "VelaMemo/highlighting/KeywordList.h"
#include "VelaMemo/highlighting/StartStopKeyList.h"
#include "VelaMemo/toolkit/controls/Cursors.h"
#include "VelaMemo/toolkit/rtl/Streams.h"
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <functional>
#include <memory>
#include <vector>

namespace vela {

// The attributes of one key while it is edited.  A new key has context 1 and no colours.
struct TKeyWorkRecord {
    TWordOptions Options = 0;
    TKeyFontStyles Style = 0;
    int32_t ContextNumber = 1;
    TKeyCursor Cursor = 0;
    TKeyColor Backgnd = -1; // -1: none
    TKeyColor Foregnd = -1;
    TssOptions ssOptions = 0; // start/stop keys only
    int32_t Scope = 0;
    int32_t Priority = 0;
    bool operator==(const TKeyWorkRecord&) const = default;
};

// One edited key: the keyword (or the start key) and, for start/stop keys, the stop key.
struct TKeyItem {
    UnicodeString Key;
    UnicodeString StopKey;
    TKeyWorkRecord Rec;
    bool operator==(const TKeyItem&) const = default;
};
using TKeyItems = std::vector<TKeyItem>;

// A file that cannot be read as a key list, with the name of that file.
class EKeyListFileError : public tk::Exception {
public:
    EKeyListFileError(const UnicodeString& message, const UnicodeString& fileName)
        : tk::Exception(message), fFileName(fileName) {}
    const UnicodeString& FileName() const { return fFileName; }

private:
    UnicodeString fFileName;
};

// Makers of new lists of the edited list's own class.
using TKeywordListClass = std::function<std::unique_ptr<TKeywordList>()>;
using TStartStopListClass = std::function<std::unique_ptr<TStartStopKeyList>()>;
TKeywordListClass KeywordListClassOf(const TKeywordList& list);
TStartStopListClass StartStopListClassOf(const TStartStopKeyList& list);

TKeyItems ItemsOf(const TKeywordList& list);
TKeyItems ItemsOf(const TStartStopKeyList& list);
// Empties the list and adds every item in order, with its scope and priority.
void StoreItems(const TKeyItems& items, TKeywordList& list);
// The same for start/stop keys; items without a start key are left out.
void StoreItems(const TKeyItems& items, TStartStopKeyList& list);

inline constexpr char16_t kKeywordsHeader[] = u"Extended keywords";
inline constexpr char16_t kStartStopHeader[] = u"Extended start-stop keys";
inline constexpr char16_t kBadKeywordFile[] = u"File does not contain valid keyword list";
inline constexpr char16_t kBadStartStopFile[] = u"File does not contain valid start-stop list";

// The file forms for lists of one class.  Loaders give the keys found, with their attributes; they raise
// EKeyListFileError (or the platform's file errors) and never give a partial result.
class TKeyListFiles {
public:
    explicit TKeyListFiles(TKeywordListClass keywordClass);
    explicit TKeyListFiles(TStartStopListClass startStopClass);
    bool StartStop() const { return static_cast<bool>(fStartStopClass); }

    // One key per line; a start/stop line is "start|stop" (split at the first '|'), or only a start key.
    TKeyItems LoadText(const UnicodeString& fileName) const;
    void SaveText(const TKeyItems& items, const UnicodeString& fileName) const;
    // The ini section "Keywords" or "Sections", one name=value line per key.
    TKeyItems LoadIni(const UnicodeString& fileName) const;
    void SaveIni(const TKeyItems& items, const UnicodeString& fileName) const;
    // The header string then the list's component-stream data; nothing may follow it.
    TKeyItems LoadBinary(const UnicodeString& fileName) const;
    void SaveBinary(const TKeyItems& items, const UnicodeString& fileName) const;
    TKeyItems ReadBinary(tk::TStream& stream, const UnicodeString& fileName) const;
    void WriteBinary(const TKeyItems& items, tk::TStream& stream) const;

    const char16_t* Section() const { return StartStop() ? u"Sections" : u"Keywords"; }

private:
    TKeyItems ItemsOfIniStrings(tk::TStrings& strings) const;
    TKeywordListClass fKeywordClass;
    TStartStopListClass fStartStopClass;
};

// Splits a text line of a start/stop list at its first '|'.
void SplitStartStopLine(const UnicodeString& line, UnicodeString& start, UnicodeString& stop);

// The toolkit's cursor identifiers with their names ("crDefault", "crArrow", ...).
const std::vector<std::pair<tk::TCursor, UnicodeString>>& CursorNames();
UnicodeString CursorToIdent(tk::TCursor cursor);      // the number for a cursor without a name
tk::TCursor IdentToCursor(const UnicodeString& name); // a number or a name, else EConvertError

} // namespace vela
