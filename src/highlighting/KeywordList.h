// The keyword list: words the keyword pass marks in paragraph text, with the attributes they receive.
#pragma once

#include "VelaMemo/highlighting/UpperCase.h"
#include "VelaMemo/toolkit/rtl/Filer.h"
#include "VelaMemo/toolkit/rtl/StringList.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vela {

// Matching options, one bit each.
enum TWordOption : uint8_t { woMatchCase, woWholeWordsOnly, woFirstParWord, woFirstNonBlank, woStartPar };
using TWordOptions = uint8_t; // bit n = TWordOption n
constexpr TWordOptions WordOpt(TWordOption o) {
    return static_cast<TWordOptions>(1u << o);
}
constexpr bool HasWordOpt(TWordOptions s, TWordOption o) {
    return (s & WordOpt(o)) != 0;
}

// Font style byte as the toolkit's font style set: bold 0, italic 1, underline 2, strike-out 3.
using TKeyFontStyles = uint8_t;
using TKeyCursor = int16_t;
using TKeyColor = int32_t;
constexpr TKeyColor clKeyNone = 0x1FFFFFFF;

// The attributes one keyword gives its matches.
struct TKeywordInfo {
    TWordOptions Options = 0;
    TKeyFontStyles Style = 0;
    int32_t ContextNumber = 0; // 0: the keyword is never applied
    TKeyCursor Cursor = 0;
    TKeyColor Backgnd = clKeyNone;
    TKeyColor Foregnd = clKeyNone;
};
using pKeyInfo = TKeywordInfo*;

// One entry of the list; KeywordTrans and KeyLen are derived from KeywordOrg by every refresh.
struct TKeyInfoLen {
    TKeywordInfo BasicPart;
    UnicodeString KeywordOrg;
    UnicodeString KeywordTrans; // upper-cased KeywordOrg without woMatchCase, else KeywordOrg
    int32_t KeyLen = 0;
    int32_t Scope = 0;
    int32_t Priority = 0;
    int32_t Extra = 0;
};
using pKeyInfoLen = TKeyInfoLen*;

// The list keeps its keywords in insertion order; its strings are the keywords.  Derived data is
// refreshed after every change made outside a BeginUpdate/EndUpdate bracket, and once at the outermost
// EndUpdate.
class TKeywordList : public tk::TStrings {
public:
    TKeywordList();
    ~TKeywordList() override;

    // The entries, read by the keyword pass.
    const std::vector<std::unique_ptr<TKeyInfoLen>>& KeyList() const { return fKeyList; }
    TKeyInfoLen* KeyEntry(int32_t index) const; // raises ERangeError outside the list

    TvmUpperCase UpperCaseType() const { return fUpperCaseType; }
    void SetUpperCaseType(TvmUpperCase value);
    TWordOptions GlobalWordOptions() const { return fGWOptions; }
    bool ResetKeywords() const { return fResetKeywords; }
    void SetResetKeywords(bool value) { fResetKeywords = value; }
    int32_t LongestKeyword() const { return fLongestKeyword; }
    // Changes with every change and refresh, and differs between lists: indexes built from the derived data
    // know when they are stale.
    uint64_t Generation() const { return fGeneration; }

    int32_t AddKeyWord(const UnicodeString& keyWord, TWordOptions options, TKeyFontStyles style,
                       int32_t contextNumber, TKeyCursor cursor, TKeyColor backgnd, TKeyColor foregnd);
    UnicodeString getKeywords(int32_t index) const;
    void setKeywords(int32_t index, const UnicodeString& value);
    TKeywordInfo getKeyInfo(int32_t index) const;
    // Replaces the attributes and resets Scope, Priority and Extra.
    void setKeyInfo(int32_t index, const TKeywordInfo& info);

    // Ini-strings form: "keyword=Options,Style,Context,Cursor,Backgnd,Foregnd,Scope,Priority,".
    virtual void LoadFromIniStrings(tk::TStrings* iniStrings);
    virtual void SaveToIniStrings(tk::TStrings* iniStrings) const;

    // Component-stream form: the property "Strings".
    void ReadData(tk::TReader& reader);
    void WriteData(tk::TWriter& writer) const;
    // Defines "Strings", stored while the list has entries.
    void DefineProperties(tk::TFiler* filer) override;

    // The string-list face.
    void Clear() override;
    void Delete(int32_t index) override;
    void Insert(int32_t index, const UnicodeString& s) override;
    void Assign(tk::TPersistent* source) override;

protected:
    UnicodeString Get(int32_t index) override;
    int32_t GetCount() override;
    void Put(int32_t index, const UnicodeString& s) override;
    void SetUpdateState(bool updating) override;

    // Ends every mutation: refreshes unless an update is under way.  The generation changes at once, so
    // an index built before the change is not used while the refresh waits for the end of the update.
    void Changed();
    void Refresh();
    void CheckIndex(int32_t index) const;

private:
    std::vector<std::unique_ptr<TKeyInfoLen>> fKeyList;
    TWordOptions fGWOptions = WordOpt(woMatchCase);
    bool fUpdating = false;
    TvmUpperCase fUpperCaseType = vmuAscii;
    bool fResetKeywords = false;
    int32_t fLongestKeyword = 0;
    uint64_t fGeneration = 0;
};

} // namespace vela
