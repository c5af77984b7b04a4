// A stream export encodes its bytes as it writes; they must be exactly the output lines (as a string
// list receives them) encoded one by one, each followed by CR LF, however the text is cut into runs.
#include "ExportFixture.h"

#include "VelaMemo/export/ExportOutput.h"
#include "VelaMemo/toolkit/rtl/StringList.h"

#include <algorithm>
#include <functional>
#include <random>

namespace vela::test {
namespace {

struct StreamCase {
    const char* name;
    UnicodeString text; // paragraphs separated by CR LF
    std::function<void(TExportControl&)> style;
};

UnicodeString LongParagraph() {
    // Longer than the stream buffer, with characters of every kind, so the buffer fills mid-line.
    UnicodeString s;
    while (s.size() < 300000) s += u"plain text  <b> & caf\u00e9 \u20ac \u4e2d\U0001F600\t{x}\\ ";
    return s;
}

const StreamCase kCases[] = {
    {"surrogates", u"a\U0001F600b\xD83D\r\n\xDE00x\xD83D<\r\n\xD83D", nullptr},
    {"style_code_between_halves",
     u"a\x02"
     u"b\xD83D\x02\xDE00z",
     [](TExportControl& t) { t.memo->SetStaticFormat(true); }},
    // The second pair is cut by attributes that open no tag: its halves meet in the line.
    {"pair_across_attributes", u"x\xD83D\xDE00y \xD83D\xDE00",
     [](TExportControl& t) {
         t.Bold(0, 2, tk::clRed);
         t.Bold(2, 4, tk::clRed);
         t.memo->SetDynStyle(5, 6, 0, false, 0, 0, tk::clNone, tk::clNone, false);
     }},
    {"reserved_and_control", u"\f<a href=\"x\">&amp;</a> {\\rtf} \x01\x07\t \u00e9\u20ac\u0100", nullptr},
    {"long_paragraph", LongParagraph() + u"\r\nend",
     [](TExportControl& t) {
         for (int32_t p = 0; p < 280000; p += 997) t.Bold(p, p + 40, tk::clNavy, tk::clSilver);
     }},
};

// The lines the exporter gives a string list.
std::vector<UnicodeString> ListLines(TVelaToFormattedText& e, TVelaMemo& memo) {
    tk::TStringList list;
    TVelaNavigator start(&memo), stop(&memo);
    start.SetPos(0);
    stop.SetPos(memo.CharCount());
    e.getFormattedText(start, stop, nullptr, &list);
    std::vector<UnicodeString> lines;
    for (int32_t i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
    return lines;
}

class StreamBytes : public TExportFixture, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamBytes, AreTheListLinesEncodedOneByOne) {
    memo->SetText(GetParam().text);
    if (GetParam().style) GetParam().style(*this);
    TVelaToHTML html(nullptr);
    TVelaToRTF rtf(nullptr);
    html.SetVelaMemo(memo.get());
    rtf.SetVelaMemo(memo.get());

    std::string expected;
    for (const UnicodeString& line : ListLines(html, *memo)) {
        exporting::AppendUtf8(expected, line.data(), line.size());
        expected += "\r\n";
    }
    EXPECT_TRUE(SavedBytes(html) == expected) << "HTML as UTF-8";

    expected.clear();
    for (const UnicodeString& line : ListLines(rtf, *memo)) {
        exporting::AppendRtfBytes(expected, line.data(), line.size());
        expected += "\r\n";
    }
    EXPECT_TRUE(SavedBytes(rtf) == expected) << "RTF";
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamBytes, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Random texts of every kind of character (rows of blanks, reserved and control characters, style
// codes, text beyond ASCII, surrogate halves) under random attributes, some paragraphs longer than
// one piece of the stream buffer.
TEST(StreamBytes, OfRandomTextsAreTheListLinesEncoded) {
    static const char16_t kUnits[] = u"    aaaabbbb  \t<>&\"{}\\;.()/*x19"
                                     u"\x01\x02\x03\x04\x15\f\x7f\u00e9\u20ac\u4e2d\xD83D\xDE00\u0080";
    const size_t kinds = sizeof kUnits / sizeof kUnits[0] - 1;
    const tk::TColor colours[] = {tk::clNone, -1, tk::clRed, tk::clNavy, tk::clSilver};
    std::mt19937 rng(20261221);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        TExportControl t;
        t.memo->SetStaticFormat(round % 3 == 0);
        UnicodeString text;
        const int paragraphs = 1 + int(rng() % 6);
        for (int p = 0; p < paragraphs; ++p) {
            if (p) text += u"\r\n";
            const size_t len = rng() % 8 == 0 ? 5000 + rng() % 4000 : rng() % 120;
            for (size_t i = 0; i < len; ++i) {
                if (rng() % 8 == 0) text += u"\U0001F600"; // a whole pair, which attributes may cut
                text += kUnits[rng() % kinds];
            }
        }
        t.memo->SetText(text);
        const int32_t chars = t.memo->CharCount();
        for (int k = 0, n = int(rng() % 60); k < n && chars > 0; ++k) {
            const int32_t from = int32_t(rng() % uint32_t(chars));
            const int32_t to = std::min(chars, from + 1 + int32_t(rng() % 40));
            const int32_t context = rng() % 5 == 0 ? UrlContextLow + int32_t(rng() % 15) : 0;
            // Often a record that opens no tag, whose boundaries write nothing.
            const uint8_t style = rng() % 3 == 0 ? 0 : uint8_t(rng() % 64);
            t.memo->SetDynStyle(from, to, style, false, context, 0, colours[rng() % 5], colours[rng() % 5],
                                false);
        }
        TVelaToHTML html(nullptr);
        TVelaToRTF rtf(nullptr);
        html.SetVelaMemo(t.memo.get());
        rtf.SetVelaMemo(t.memo.get());
        std::string expected;
        for (const UnicodeString& line : ListLines(html, *t.memo)) {
            exporting::AppendUtf8(expected, line.data(), line.size());
            expected += "\r\n";
        }
        EXPECT_TRUE(SavedBytes(html) == expected) << "HTML as UTF-8";
        expected.clear();
        for (const UnicodeString& line : ListLines(rtf, *t.memo)) {
            exporting::AppendRtfBytes(expected, line.data(), line.size());
            expected += "\r\n";
        }
        EXPECT_TRUE(SavedBytes(rtf) == expected) << "RTF";
    }
}

// A stream that keeps only the count and the largest size of the writes it receives.
class TWriteSizes : public tk::TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override {
        ++writes;
        largest = std::max(largest, count);
        total += count;
        return count;
    }
    int64_t Seek(int64_t, tk::TSeekOrigin) override { return total; }
    int32_t writes = 0, largest = 0;
    int64_t total = 0;
};

struct StreamOutput : TExportFixture {};

TEST_F(StreamOutput, ArrivesInBoundedPiecesEvenFromOneLongParagraph) {
    UnicodeString text;
    while (text.size() < (3u << 20)) text += u"caf\u00e9 & <tags> {braces} ";
    memo->SetText(text);
    TVelaToHTML html(nullptr);
    TVelaToRTF rtf(nullptr);
    TVelaToFormattedText* exporters[] = {&html, &rtf};
    for (TVelaToFormattedText* e : exporters) {
        e->SetVelaMemo(memo.get());
        TWriteSizes stream;
        e->SaveToStream(stream, true, false);
        EXPECT_GT(stream.total, int64_t(text.size()));
        EXPECT_GT(stream.writes, 3);
        EXPECT_LE(stream.largest, 1 << 20) << "the output is buffered, not built whole";
    }
}

TEST(StreamBytes, APairSplitAcrossPiecesIsOneCharacterAndAnUnpairedHalfIsReplaced) {
    struct Piece {
        std::vector<UnicodeString> texts; // given to the sink one after another, in one line
        std::string bytes;
    };
    const Piece pieces[] = {
        {{u"a\xD83D", u"\xDE00"
                      u"b"},
         "a\xF0\x9F\x98\x80"
         "b\r\n"},
        {{u"\xD83D", u"", u"\xDE00"}, "\xF0\x9F\x98\x80\r\n"},
        {{u"\xD83D", u"x"}, "\xEF\xBF\xBDx\r\n"},
        {{u"\xDE00", u"\xD83D"}, "\xEF\xBF\xBD\xEF\xBF\xBD\r\n"},
        {{u"\xD83D\xD83D", u"\xDE00"}, "\xEF\xBF\xBD\xF0\x9F\x98\x80\r\n"},
    };
    for (const Piece& p : pieces) {
        tk::TStringStream stream;
        {
            exporting::TUtf8Sink sink(stream);
            for (const UnicodeString& t : p.texts) sink.Text(t);
            sink.EndLine();
            sink.Finish();
        }
        EXPECT_EQ(stream.Bytes(), p.bytes) << Utf8(p.texts[0]);
    }
    // A half that waits for its partner is replaced once a literal or the line end comes first.
    tk::TStringStream stream;
    exporting::TUtf8Sink sink(stream);
    sink.Text(u"\xD83D");
    sink.Lit("<BR>");
    sink.Text(u"\xD83D");
    sink.EndLine();
    sink.Finish();
    EXPECT_EQ(stream.Bytes(), "\xEF\xBF\xBD<BR>\xEF\xBF\xBD\r\n");
}

} // namespace
} // namespace vela::test
