/*
 * Checks the text encodings directly, from bytes to string and back, and through string lists that
 * load from and save to streams. When no encoding is given, the byte order mark decides, and
 * without a mark the default 8-bit encoding is used. A list remembers the encoding it loaded with
 * and uses it again on saving. Encodings are compared by address, so repeated requests have to
 * return the same object.
 */
#include "VelaMemo/toolkit/rtl/Encoding.h"
#include "VelaMemo/toolkit/rtl/StringList.h"

#include <gtest/gtest.h>

using namespace tk;
using namespace std::string_literals;

namespace {

std::string Bytes(TMemoryStream& s) {
    // The explicit length keeps embedded zero bytes, which UTF-16 text is full of.
    return std::string(static_cast<char*>(s.Memory()), s.Size());
}

TBytes B(std::string_view s) {
    return TBytes(s.begin(), s.end());
}

} // namespace

TEST(Encoding, UnicodeRoundTripsWithAndWithoutByteOrderMark) {
    // The text already ends in CR LF and uses no other break, so joining the lines again gives
    // exactly the same string.
    const UnicodeString text = u"a\u00E9\u20AC\U0001F600\r\nline 2\r\n";
    for (TEncoding* enc : {TEncoding::UTF8(), TEncoding::Unicode(), TEncoding::BigEndianUnicode()}) {
        for (bool bom : {true, false}) {
            SCOPED_TRACE(UnicodeToUtf8(enc->EncodingName()) + (bom ? " with mark" : " without mark"));
            TStringList out;
            out.SetText(text);
            out.SetWriteBOM(bom);
            TMemoryStream s;
            out.SaveToStream(s, enc);
            const std::string bytes = Bytes(s);
            const TBytes mark = enc->GetPreamble();
            // compare gives 0 when the output starts with the mark, so the outcome has to equal
            // bom in both passes.
            EXPECT_EQ(bytes.compare(0, mark.size(), std::string(mark.begin(), mark.end())) == 0, bom);

            TStringList in;
            s.SetPosition(0);
            if (bom) {
                in.LoadFromStream(s); // the mark alone identifies the encoding
            } else {
                // Without a mark the stream does not say which encoding it holds, so the caller
                // must.
                in.LoadFromStream(s, enc);
            }
            EXPECT_EQ(in.Text(), text);
            EXPECT_EQ(in.Encoding(), enc);
        }
    }
}

TEST(Encoding, BufferDetectionReturnsTheMarkLength) {
    // The s suffix keeps the zero byte of the UTF-16 rows, which conversion from a plain literal
    // would cut off.
    struct Case {
        std::string bytes;
        TEncoding* given;
        TEncoding* found;
        int length;
    } cases[] = {
        {"\xEF\xBB\xBFx", nullptr, TEncoding::UTF8(), 3},
        {"\xFF\xFEx\0"s, nullptr, TEncoding::Unicode(), 2},
        {"\xFE\xFF\0x"s, nullptr, TEncoding::BigEndianUnicode(), 2},
        {"\xEF\xBB", nullptr, TEncoding::Default(), 0}, // a cut mark is no mark
        {"plain", nullptr, TEncoding::Default(), 0},
        {"", nullptr, TEncoding::Default(), 0},
        {"\xFF\xFEx\0"s, TEncoding::UTF8(), TEncoding::UTF8(), 0}, // a given encoding only checks its own
        {"\xEF\xBB\xBFx", TEncoding::UTF8(), TEncoding::UTF8(), 3},
    };
    for (const auto& c : cases) {
        // The argument is both input and output: it brings the caller's choice, or null, and
        // leaves as the encoding found.
        TEncoding* e = c.given;
        EXPECT_EQ(TEncoding::GetBufferEncoding(B(c.bytes), e), c.length) << c.bytes;
        EXPECT_EQ(e, c.found) << c.bytes;
    }
    TEncoding* e = nullptr;
    // The third argument replaces the default encoding as the fallback.
    TEncoding::GetBufferEncoding(B("x"), e, TEncoding::UTF8());
    EXPECT_EQ(e, TEncoding::UTF8());
}

TEST(Encoding, MalformedAndUnmappableInputNeverFails) {
    // C3 opens a two-byte sequence, but the bracket cannot continue it, so only C3 is replaced and
    // the bracket is kept.
    EXPECT_EQ(TEncoding::UTF8()->GetString(B("ok\xC3(\xFF")), u"ok\uFFFD(\uFFFD");
    // Three bytes make one UTF-16 unit and a left-over half, which becomes U+FFFD.
    EXPECT_EQ(TEncoding::Unicode()->GetString(B("a\0b"s)), u"a\uFFFD");
    EXPECT_EQ(TEncoding::ASCII()->GetString(B("A\xE9")), u"A?");
    // The last character is a surrogate pair, yet gives one question mark and not two.
    EXPECT_EQ(TEncoding::ASCII()->GetBytes(u"A\u00E9\U0001F600"), B("A??"));
    EXPECT_EQ(TEncoding::Default()->GetString(B("\x80\x41\xE9\x9F\x81")), u"\u20AC"
                                                                          u"A\u00E9\u0178\u0081");
    EXPECT_EQ(TEncoding::Default()->GetBytes(u"\u20AC\u00E9\u03A9"), B("\x80\xE9?"));
    // Latin-1 maps each byte to the same code point, so 0x80 is not the euro sign here.
    EXPECT_EQ(TEncoding::Latin1()->GetString(B("\x80\xFF")), u"\u0080\u00FF");
    // an unpaired surrogate survives UTF-16 and becomes U+FFFD in UTF-8
    const UnicodeString lone(1, char16_t(0xD800));
    EXPECT_EQ(TEncoding::BigEndianUnicode()->GetString(TEncoding::BigEndianUnicode()->GetBytes(lone)), lone);
    EXPECT_EQ(TEncoding::UTF8()->GetBytes(lone), B("\xEF\xBF\xBD"));
    EXPECT_EQ(TEncoding::GetEncoding(65001), TEncoding::UTF8());
    EXPECT_THROW(TEncoding::GetEncoding(932), EEncodingError);
}

TEST(Encoding, LoadingWithoutMarkUsesTheDefaultEightBitEncoding) {
    TStringStream s("caf\xE9\r\n\x80");
    TStringList l;
    l.LoadFromStream(s);
    EXPECT_EQ(l.Encoding(), TEncoding::Default());
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l[0], u"caf\u00E9");
    EXPECT_EQ(l[1], u"\u20AC");
    TMemoryStream out; // saved again with the encoding found
    l.SaveToStream(out);
    // The input had no final break; saving ends each line with one, so two bytes are added.
    EXPECT_EQ(Bytes(out), "caf\xE9\r\n\x80\r\n");
}
