// Pieces shared by the text and stream forms of the key lists (and the extended lists built on them).
#pragma once

#include "VelaMemo/highlighting/StartStopKeyList.h"
#include "VelaMemo/toolkit/rtl/Filer.h"
#include "VelaMemo/toolkit/rtl/StringList.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace vela {

namespace KeyListIni {
using Lines = std::vector<UnicodeString>;
// Splits one line at its separator: the first "=", or the next one when the line starts with "=" (so a
// key may begin with "=" but not hold one elsewhere).  False for a line without a separator.
bool SplitLine(const UnicodeString& line, UnicodeString& key, UnicodeString& rest);
// Takes the next number of the values text (up to the next "," or its end) and consumes the ",";
// a number that is empty or not an integer raises EConvertError.
int32_t NextNumber(const UnicodeString& rest, size_t& pos);
// Reads every line of a text form that has a separator: the key text and the first N numbers after it
// go to add(key, numbers).  A nil source reads nothing.
template <size_t N, class Add> void ReadLines(tk::TStrings* iniStrings, Add&& add) {
    if (!iniStrings) return;
    const int32_t n = iniStrings->Count();
    for (int32_t i = 0; i < n; ++i) {
        UnicodeString key, rest;
        if (!SplitLine(iniStrings->Strings(i), key, rest)) continue;
        size_t pos = 0;
        int32_t v[N];
        for (int32_t& x : v) x = NextNumber(rest, pos);
        add(key, v);
    }
}
// key "=" and every number as a signed decimal followed by ",".
UnicodeString Line(const UnicodeString& key, std::initializer_list<int64_t> numbers);
// Replaces the target's lines inside one update bracket.
void Store(tk::TStrings* target, const Lines& lines);
} // namespace KeyListIni

// BeginUpdate now, EndUpdate when the scope ends, also when it ends by an exception.
class StringsUpdateBracket {
public:
    explicit StringsUpdateBracket(tk::TStrings& s) : fStrings(s) { fStrings.BeginUpdate(); }
    ~StringsUpdateBracket() { fStrings.EndUpdate(); }
    StringsUpdateBracket(const StringsUpdateBracket&) = delete;
    StringsUpdateBracket& operator=(const StringsUpdateBracket&) = delete;

private:
    tk::TStrings& fStrings;
};

// True when the reader's next value is an 8-, 16- or 32-bit integer.
bool NextIsInteger(tk::TReader& reader);

// Defines a list-valued stream property stored only when hasData.
void DefineKeyListProperty(tk::TFiler* filer, const UnicodeString& name,
                           std::function<void(tk::TReader&)> read, std::function<void(tk::TWriter&)> write,
                           bool hasData);

// The attributes of a stream entry: the options with bit 7 set (the marker of the current layout),
// then style, context, cursor (sign-extended), background and foreground.
void WriteKeyAttributes(tk::TWriter& writer, const TKeywordInfo& attributes);
// Reads them back; first receives the options value as stored, marker included.
TKeywordInfo ReadKeyAttributes(tk::TReader& reader, int32_t& first);

// The last integer of a stream entry holds Extra * 16 + the range options.  Decoding floors, so a
// negative Extra survives the round trip.
int32_t PackExtra(int32_t extra, TssOptions options);
void UnpackExtra(int32_t packed, int32_t& extra, TssOptions& options);

} // namespace vela
