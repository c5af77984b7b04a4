// The start/stop key list: pairs of texts that open and close a highlighted range.
#pragma once

#include "VelaMemo/highlighting/KeywordList.h"
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <deque>
#include <functional>
#include <utility>

namespace vela {

// Range options, one bit each.
enum TssOption : uint8_t { ssoParStop, ssoDelStop, ssoCollapsible };
using TssOptions = uint8_t; // bit n = TssOption n
constexpr TssOptions SSOpt(TssOption o) {
    return static_cast<TssOptions>(1u << o);
}
constexpr bool HasSSOpt(TssOptions s, TssOption o) {
    return (s & SSOpt(o)) != 0;
}

// One key.  StartKey and StopKey are the texts as compared (upper-cased without woMatchCase); the four
// check flags are derived against the owner's delimiters before each start/stop pass.
struct StartStopInfo {
    TKeywordInfo Attributes;
    UnicodeString StartKey;
    UnicodeString StopKey; // may be empty
    int16_t StartLen = 0;
    int16_t StopLen = 0;
    // Characters from a found start key that can still change the match: the length of the longest
    // earlier key whose start key begins with this one.
    int16_t StartCheckLen = 0;
    UnicodeString StartKeyStr; // as added
    UnicodeString StopKeyStr;  // as added
    int32_t Scope = 0;
    int32_t Priority = 0;
    int32_t Extra = 0;
    // Earliest earlier key with the same options and compared start key, or -1: such keys form a chain
    // whose next key continues a range when the previous one's stop is found.
    int16_t Previous = -1;
    TssOptions ssOptions = 0;
    bool StartRightCheck = false;
    bool StartLeftCheck = false;
    bool StopRightCheck = false;
    bool StopLeftCheck = false;
};
using pStartStopInfo = StartStopInfo*;

class TStartStopKeyList {
public:
    TStartStopKeyList();
    virtual ~TStartStopKeyList();
    TStartStopKeyList(const TStartStopKeyList&) = delete;
    TStartStopKeyList& operator=(const TStartStopKeyList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    // Element access; records never move while the list grows.  Raises ERangeError outside the list.
    StartStopInfo* Items(int32_t index) { return const_cast<StartStopInfo*>(std::as_const(*this).Items(index)); }
    const StartStopInfo* Items(int32_t index) const {
        if (index < 0 || index >= Count()) throw tk::ERangeError();
        return &fItems[static_cast<size_t>(index)];
    }

    int16_t LongestStartKey() const { return fLongestStartKey; }
    int16_t LongestStopKey() const { return fLongestStopKey; }
    bool DelChecked() const { return fDelChecked; }
    void SetDelChecked(bool value) { fDelChecked = value; }
    TWordOptions GlobalWordOptions() const { return fGWOpt; }
    TvmUpperCase UpperCaseType() const { return fUpperCaseType; }
    void SetUpperCaseType(TvmUpperCase value);

    int32_t AddStartStopKey(const UnicodeString& startKey, const UnicodeString& stopKey, TWordOptions options,
                            TKeyFontStyles style, int32_t contextNumber, TKeyCursor cursor, TKeyColor backgnd,
                            TKeyColor foregnd, bool endAtPar);
    void Clear();

    // Computes the four check flags of every key: with woWholeWordsOnly, a side must meet a delimiter
    // unless the key's own character on that side is one.  Sets DelChecked.
    void CheckDelimiters(const std::function<bool(char16_t)>& isDelimiter);

    // Ini-strings form: "start|stop=Options,Style,Context,Cursor,Backgnd,Foregnd,ssOptions,Scope,Priority,".
    virtual void LoadFromIniStrings(tk::TStrings* iniStrings);
    virtual void SaveToIniStrings(tk::TStrings* iniStrings) const;

    // Component-stream form: the property "Keys".
    void DefineProperties(tk::TFiler* filer);
    void ReadData(tk::TReader& reader);
    void WriteData(tk::TWriter& writer) const;

private:
    std::deque<StartStopInfo> fItems;
    TvmUpperCase fUpperCaseType = vmuAscii;
    TWordOptions fGWOpt = WordOpt(woMatchCase);
    int16_t fLongestStartKey = 0;
    int16_t fLongestStopKey = 0;
    bool fDelChecked = false;
};

} // namespace vela
