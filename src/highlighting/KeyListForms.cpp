/*
 * Turns key lists to and from their two saved forms: text lines of a key and comma-ended numbers,
 * and stream entries. SplitLine cuts off the key, then NextNumber is called repeatedly with one
 * shared position; Line builds the same shape for Store. The stream helpers must read values in
 * the order they were written.
 */
#include "VelaMemo/highlighting/KeyListForms.h"

namespace vela {

namespace KeyListIni {

bool SplitLine(const UnicodeString& line, UnicodeString& key, UnicodeString& rest) {
    size_t sep = line.find(u'=');
    // "=a=5," gives the key "=a" and the rest "5,"; "=5," has no second separator and is refused.
    if (sep == 0) sep = line.find(u'=', 1);
    if (sep == UnicodeString::npos) return false;
    key = line.substr(0, sep);
    rest = line.substr(sep + 1);
    return true;
}

int32_t NextNumber(const UnicodeString& rest, size_t& pos) {
    if (pos > rest.size()) pos = rest.size();
    size_t end = rest.find(u',', pos);
    if (end == UnicodeString::npos) end = rest.size();
    const UnicodeString number = rest.substr(pos, end - pos);
    // After the last number pos rests at the end, so one call too many converts an empty string
    // and raises instead of inventing a zero.
    pos = end < rest.size() ? end + 1 : rest.size();
    return tk::StrToInt(number);
}

UnicodeString Line(const UnicodeString& key, std::initializer_list<int64_t> numbers) {
    UnicodeString line = key + u"=";
    for (int64_t v : numbers) line += tk::IntToStr(v) + u",";
    return line;
}

void Store(tk::TStrings* target, const Lines& lines) {
    if (!target) return;
    StringsUpdateBracket bracket(*target);
    target->Clear();
    for (const UnicodeString& l : lines) target->Add(l);
}

} // namespace KeyListIni

bool NextIsInteger(tk::TReader& reader) {
    const tk::TValueType t = reader.NextValue();
    return t == tk::TValueType::vaInt8 || t == tk::TValueType::vaInt16 || t == tk::TValueType::vaInt32;
}

void DefineKeyListProperty(tk::TFiler* filer, const UnicodeString& name,
                           std::function<void(tk::TReader&)> read, std::function<void(tk::TWriter&)> write,
                           bool hasData) {
    if (!filer) return;
    filer->DefineProperty(name, std::move(read), std::move(write), hasData);
}

void WriteKeyAttributes(tk::TWriter& writer, const TKeywordInfo& a) {
    // Masking keeps bit 7 free for the marker: options 5 are stored as 133, and ReadKeyAttributes
    // gets 5 back.
    writer.WriteInteger((a.Options & 0x7F) | 0x80);
    writer.WriteInteger(a.Style);
    writer.WriteInteger(a.ContextNumber);
    writer.WriteInteger(static_cast<int32_t>(a.Cursor));
    writer.WriteInteger(a.Backgnd);
    writer.WriteInteger(a.Foregnd);
}

TKeywordInfo ReadKeyAttributes(tk::TReader& reader, int32_t& first) {
    TKeywordInfo a;
    first = reader.ReadInteger();
    a.Options = static_cast<TWordOptions>(first & 0x7F);
    a.Style = static_cast<TKeyFontStyles>(reader.ReadInteger());
    a.ContextNumber = reader.ReadInteger();
    a.Cursor = static_cast<TKeyCursor>(reader.ReadInteger());
    a.Backgnd = reader.ReadInteger();
    a.Foregnd = reader.ReadInteger();
    return a;
}

int32_t PackExtra(int32_t extra, TssOptions options) {
    // Unsigned arithmetic avoids signed overflow. Extra -1 with options 3 packs to -13, which
    // unpacks to -1 and 3. Only the low 28 bits of Extra survive.
    return static_cast<int32_t>(static_cast<uint32_t>(extra) * 16u + (options & 15u));
}

void UnpackExtra(int32_t packed, int32_t& extra, TssOptions& options) {
    extra = packed >> 4; // arithmetic shift: floor division by 16
    options = static_cast<TssOptions>(packed & 15);
}

} // namespace vela
