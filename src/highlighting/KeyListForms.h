// Pieces shared by the text and stream forms of the key lists (and the extended lists built on them).
#pragma once

#include "highlighting/StartStopKeyList.h"
#include "toolkit/rtl/Filer.h"
#include "toolkit/rtl/StringList.h"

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

// The last integer of a stream entry holds Extra * 16 + the range options.  Decoding floors, so a
// negative Extra survives the round trip.
int32_t PackExtra(int32_t extra, TssOptions options);
void UnpackExtra(int32_t packed, int32_t& extra, TssOptions& options);

} // namespace vela
