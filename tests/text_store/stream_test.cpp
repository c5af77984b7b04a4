// Loading text streams into paragraphs and saving them back.
#include "text_store/StoreTestUtil.h"

#include <climits>
#include <cstring>

namespace vela::test {
namespace {

// What Load hands back. It owns the host, so the paragraph list and the pointers taken from it
// stay valid only while this object lives.
struct Loaded {
    std::unique_ptr<TTestHost> memo;
    TvmsLineBreak lb;
    int64_t endPos;
};

// CleanUp runs first so that nothing from the new host mixes with the loaded text, and the static
// format is set before the load because the tests read the start attributes right after it.
Loaded Load(const std::string& bytes, bool ascii = true, char16_t nul = 0, bool discard = false,
            bool staticFormat = false) {
    // The style starts as 99, which no break in these tests reports. If it is still 99 afterwards,
    // the load met no break and left the caller's variable alone.
    Loaded r{std::make_unique<TTestHost>(), static_cast<TvmsLineBreak>(99), 0};
    TParagraphsList& list = *r.memo->fParagraphs;
    list.CleanUp();
    list.SetStaticFormat(staticFormat);
    tk::TStringStream s(bytes);
    list.LoadFromStream(s, ascii, nul, discard, r.lb);
    r.endPos = s.Position();
    CheckAll(list);
    return r;
}

// Copies each paragraph by its stored length, so a zero character inside a text would show up in a
// comparison instead of ending the copy. The unary plus yields a plain value, so emplace_back
// binds no reference to the field itself.
std::vector<std::u16string> Pars(TTestHost& memo) {
    std::vector<std::u16string> out;
    TParagraphsList& list = *memo.fParagraphs;
    for (int32_t p = 0; p < list.Count(); ++p)
        out.emplace_back(+list.Par(p)->ParText, GetParLength(*list.Par(p)));
    return out;
}

std::string Save(TTestHost& memo, bool ascii, TvmsLineBreak lb, bool strip = false, bool discard = false) {
    tk::TStringStream s;
    memo.fParagraphs->SaveToStream(s, ascii, strip, discard, lb);
    return s.Bytes();
}

// Gives the two-byte little-endian form of single-byte text: "ab" becomes the bytes 61 00 62 00 in
// hex. A NUL keeps its character index but doubles its byte offset.
std::string Wide(const std::string& ascii) {
    std::string w;
    for (char c : ascii) {
        w.push_back(c);
        w.push_back(0);
    }
    return w;
}

// Two unlike break characters in a row form one break, matched from the left: "a\r\n\rb" is CR LF
// and then a lone CR, which gives "a", "", "b" and reports vsbCR. Two equal characters are two
// breaks.
TEST(TextStream, BreaksNulAndBlanks) {
    const auto none = static_cast<TvmsLineBreak>(99);
    struct Case {
        const char* name;
        // Texts with a NUL are built with an explicit length of 5, since construction from the
        // bare literal would end at the zero and lose "cd".
        std::string bytes;
        // With 0 the load ends at the NUL. Another value takes the NUL's place before breaks are
        // looked for, so '\r' turns "ab\0cd" into two paragraphs.
        char16_t nul;
        bool discard;
        std::vector<std::u16string> pars;
        TvmsLineBreak lb;
    };
    const Case cases[] = {
        {"empty stream", "", 0, false, {u""}, none},
        {"CR LF twice", "a\r\n\r\nb", 0, false, {u"a", u"", u"b"}, vsbCRLF},
        {"LF CR", "a\n\rb", 0, false, {u"a", u"b"}, vsbLFCR},
        {"CR CR", "a\r\rb", 0, false, {u"a", u"", u"b"}, vsbCR},
        {"LF LF", "a\n\nb", 0, false, {u"a", u"", u"b"}, vsbLF},
        {"mixed breaks report the last", "a\r\nb\nc", 0, false, {u"a", u"b", u"c"}, vsbLF},
        {"trailing break", "a\r\n", 0, false, {u"a", u""}, vsbCRLF},
        {"CR LF CR", "a\r\n\rb", 0, false, {u"a", u"", u"b"}, vsbCR},
        {"NUL stops the load", std::string("ab\0cd", 5), 0, false, {u"ab"}, none},
        {"NUL replaced", std::string("ab\0cd", 5), u'?', false, {u"ab?cd"}, none},
        {"NUL replaced by a break", std::string("ab\0cd", 5), u'\r', false, {u"ab", u"cd"}, vsbCR},
        {"blanks kept", "a \t\r\nb ", 0, false, {u"a \t", u"b "}, vsbCRLF},
        {"blanks dropped", "a \t\r\nb  ", 0, true, {u"a", u"b"}, vsbCRLF},
        {"high bytes widen", "\xe9\xff", 0, false, {u"\u00e9\u00ff"}, none},
    };
    for (const Case& c : cases) {
        Loaded l = Load(c.bytes, true, c.nul, c.discard);
        EXPECT_EQ(Pars(*l.memo), c.pars) << c.name;
        EXPECT_EQ(l.lb, c.lb) << c.name;
    }
}

// Breaks, tabs, style codes and a NUL at every place of the eight-character blocks the scan tests
// at once, and characters above 0x7FFF, give the same paragraphs as a character-by-character split.
TEST(TextStream, TheScanFindsEveryBreakAtEveryPlace) {
    // Each extra x shifts the special characters by one place, so 17 passes put each of them on
    // all eight places of a block at least twice.
    for (int lead = 0; lead < 17; ++lead) {
        std::u16string text(lead, u'x');
        // The literal is split because a hex escape swallows the hex digits after it: "\x02c"
        // would be the single character 0x2C. The space before d ends \xFFFF for the same reason.
        text += u"\tab\x02"
                u"c\r\n\x8000\xFFFF d";
        text += char16_t(0);
        text += u"e\n\nlast\t";
        std::string bytes(text.size() * 2, '\0');
        std::memcpy(bytes.data(), text.data(), bytes.size());
        // The split must not depend on the format setting, but the start attribute does: the 0x02
        // in the first paragraph is never closed, so with static format the second one starts
        // bold.
        for (bool staticFormat : {false, true}) {
            Loaded r = Load(bytes, false, u'?', false, staticFormat);
            std::vector<std::u16string> expect{std::u16string(lead, u'x') + u"\tab\x02"
                                                                            u"c",
                                               u"\x8000\xFFFF d?e", u"", u"last\t"};
            EXPECT_EQ(Pars(*r.memo), expect) << lead << " " << staticFormat;
            EXPECT_EQ(GetStartAttrib(*r.memo->fParagraphs->Par(1)), staticFormat ? 1 << vfsBold : 0);
        }
    }
}

// The stream is left on the NUL, not past it. Positions are in bytes, so the two characters before
// it make 2 in the narrow stream and 4 in the wide one.
TEST(TextStream, NulLeavesTheStreamAtIt) {
    EXPECT_EQ(Load(std::string("ab\0cd", 5)).endPos, 2);
    EXPECT_EQ(Load(Wide(std::string("ab\0cd", 5)), false).endPos, 4);
}

TEST(TextStream, LoadSetsTheStoreState) {
    Loaded l = Load("x\r\n\x02y\x02z\r\nw", true, 0, false, true);
    TParagraphsList& list = *l.memo->fParagraphs;
    EXPECT_EQ(list.Count(), 3);
    // A break takes two positions and a style code one, so the three paragraphs and two breaks add
    // up to 10.
    EXPECT_EQ(list.fTextLen, 1 + 2 + 4 + 2 + 1);
    EXPECT_EQ(list.fTrueLineCount, 3);
    EXPECT_EQ(list.fVisibleLineCount, 3);
    // The two bounds are counted differently: for three paragraphs fModStopPar is the last index,
    // 2, and fUpdateStopPar is one past it, 3.
    EXPECT_EQ(list.fModStopPar, 2);
    EXPECT_EQ(list.fUpdateStopPar, 3);
    EXPECT_FALSE(list.fModified);
    // Codes toggle the running style: the paragraph after an unclosed bold starts bold.
    Loaded open = Load("\x02x\r\ny\r\n\x02z\r\nw", true, 0, false, true);
    TParagraphsList& o = *open.memo->fParagraphs;
    // The start attribute is the style before the paragraph's own codes: the first starts plain
    // though it opens with 0x02, and the third starts bold though its first code ends the bold.
    EXPECT_EQ(GetStartAttrib(*o.Par(0)), 0);
    EXPECT_EQ(GetStartAttrib(*o.Par(1)), 1 << vfsBold);
    EXPECT_EQ(GetStartAttrib(*o.Par(2)), 1 << vfsBold);
    EXPECT_EQ(GetStartAttrib(*o.Par(3)), 0);
    EXPECT_FALSE(o.Par(3)->HasExtra());
}

// Every break style and width, with paragraphs longer than the first load buffer and break pairs
// split across buffers.
TEST(TextStream, RoundTripsEveryBreakAndWidth) {
    // Index b pairs each break text with its style, so the two arrays must keep the same order.
    const std::string breaks[] = {"\r\n", "\n\r", "\r", "\n"};
    const TvmsLineBreak styles[] = {vsbCRLF, vsbLFCR, vsbCR, vsbLF};
    for (int b = 0; b < 4; ++b)
        for (bool ascii : {true, false})
            for (int split : {0, 1}) {
                std::string text;
                // A first paragraph that makes the break land on the buffer edge.
                text += std::string(65499 - split, 'a') + breaks[b];
                text += std::string(70000, 'b') + breaks[b]; // longer than a whole buffer
                // The two long paragraphs before these lines, the 3000 lines and the closing
                // paragraph make the 3003 expected below.
                for (int k = 0; k < 3000; ++k) text += "line " + std::to_string(k) + breaks[b];
                text += std::string(200000, 'c');
                Loaded l = Load(ascii ? text : Wide(text), ascii);
                TParagraphsList& list = *l.memo->fParagraphs;
                EXPECT_EQ(list.Count(), 3003) << b << ascii << split;
                EXPECT_EQ(GetParLength(*list.Par(1)), 70000);
                EXPECT_EQ(l.lb, styles[b]);
                EXPECT_EQ(Save(*l.memo, ascii, styles[b]), ascii ? text : Wide(text)) << b << ascii << split;
            }
}

// A buffer that fills while a long paragraph is still open is cut down to the paragraphs that
// ended in it; their texts must follow the cut buffer.
TEST(TextStream, ShortParagraphsSurviveTheTrimOfAFullBuffer) {
    std::string text;
    for (int k = 0; k < 500; ++k) text += "line " + std::to_string(k) + "\r\n";
    text += std::string(100000, 'z') + "\r\nend";
    for (bool ascii : {true, false}) {
        Loaded l = Load(ascii ? text : Wide(text), ascii);
        TParagraphsList& list = *l.memo->fParagraphs;
        // Stops the test on a short list, because indexes 499 and 500 are used next.
        ASSERT_EQ(list.Count(), 502);
        EXPECT_EQ(Pars(*l.memo)[499], u"line 499");
        EXPECT_EQ(GetParLength(*list.Par(500)), 100000);
        EXPECT_EQ(list.fBufferList.size(), 2u);
        EXPECT_EQ(Save(*l.memo, ascii, vsbCRLF), ascii ? text : Wide(text));
    }
}

// Codes with no text between them cancel in pairs: in 02 01 02 x the two 02 codes go and 01 stays,
// while 02 x 02 keeps both. Nothing is removed without static format or without strip.
TEST(TextStream, SaveStripsStrayCodePairs) {
    struct Case {
        std::string in, out;
        bool staticFormat, strip;
    };
    const Case cases[] = {
        {"\x02\x01\x02x", "\x01x", true, true},          {"\x02x\x02", "\x02x\x02", true, true},
        {"\x02\x02\x01\x01y", "y", true, true},          {"\x02\x01\x02x", "\x02\x01\x02x", false, true},
        {"\x02\x01\x02x", "\x02\x01\x02x", true, false},
    };
    for (const Case& c : cases) {
        Loaded l = Load(c.in, true, 0, false, c.staticFormat);
        EXPECT_EQ(Save(*l.memo, true, vsbCRLF, c.strip), c.out);
    }
}

TEST(TextStream, SaveDetails) {
    Loaded l = Load("a  \r\nb\t");
    EXPECT_EQ(Save(*l.memo, true, vsbLF, false, true), "a\nb");
    // Saving the same list again with its blanks shows that the discarding save left the stored
    // text unchanged.
    EXPECT_EQ(Save(*l.memo, false, vsbCR, false, false), Wide("a  \rb\t"));
    auto memo = MemoWith("x");
    // A narrow save writes the low byte of a character: 0x4E41 comes out as 0x41, which is "A".
    memo->fParagraphs->Par(0)->ParText[0] = 0x4E41;
    EXPECT_EQ(Save(*memo, true, vsbCRLF), "A");
}

// A stream that fails after some bytes.
class FailingStream : public tk::TStringStream {
public:
    FailingStream(const std::string& bytes, int64_t failAt) : tk::TStringStream(bytes), fFailAt(failAt) {}
    // Refuses a whole read that would end past fFailAt, with no partial result. With a limit of
    // 100000, reading 50000 bytes at position 60000 throws, while 40000 bytes still succeed.
    int32_t Read(void* buffer, int32_t count) override {
        if (Position() + count > fFailAt) throw tk::EReadError(tk::U("Stream read error"));
        return tk::TStringStream::Read(buffer, count);
    }

private:
    int64_t fFailAt;
};

TEST(TextStream, FailingStreamKeepsWhatWasRead) {
    std::string text;
    for (int k = 0; k < 20000; ++k) text += "paragraph " + std::to_string(k) + "\r\n";
    FailingStream s(text, 100000);
    TTestHost memo;
    TParagraphsList& list = *memo.fParagraphs;
    list.CleanUp();
    TvmsLineBreak lb = vsbLF;
    EXPECT_THROW(list.LoadFromStream(s, true, 0, false, lb), tk::EReadError);
    CheckAll(list);
    // A loose bound, because the amount kept depends on the size of the reads. The first 1000
    // paragraphs take less than 15000 bytes.
    EXPECT_GT(list.Count(), 1000);
    EXPECT_EQ(std::u16string(list.Par(5)->ParText), u"paragraph 5");
    EXPECT_EQ(list.fTrueLineCount, list.Count());
}

TEST(TextStream, LoadStopsBeforeThePositionRangeOverflows) {
    // As if most positions were already taken: the text cannot all fit, whether the overflow comes
    // at a break, in the last paragraph, or while a long paragraph moves to a larger buffer. The
    // paragraphs that fit are kept, the last one cut at the range's end.
    struct Case {
        // Positions left before INT32_MAX. With 20, the first paragraph and its break use 12, so
        // the second is cut to 8 characters and the third is never added.
        int32_t room;
        std::string text;
        int32_t count;
    };
    const Case cases[] = {
        {20, "0123456789\r\n0123456789\r\nabc", 2},
        {5, "0123456789", 1},
        {1000, std::string(70000, 'x'), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        TTestHost memo;
        TParagraphsList& list = *memo.fParagraphs;
        list.CleanUp();
        // Setting the counter by hand brings the limit within reach without two billion characters
        // of text. It has to follow CleanUp, so that the list is emptied first.
        list.fTextLen = INT32_MAX - c.room;
        tk::TStringStream s(c.text);
        TvmsLineBreak lb = vsbLF;
        try {
            list.LoadFromStream(s, true, 0, false, lb);
            ADD_FAILURE() << "no exception";
        } catch (const tk::Exception& e) {
            EXPECT_EQ(e.Message(), u"Text too long");
        }
        EXPECT_EQ(list.Count(), c.count);
        EXPECT_EQ(list.fTextLen, INT32_MAX);
        EXPECT_EQ(list.fTrueLineCount, c.count);
    }
}

TEST(TextStream, ProgressIsReported) {
    std::string text;
    for (int k = 0; k < 5000; ++k) text += "x\n";
    TTestHost memo;
    TParagraphsList& list = *memo.fParagraphs;
    list.CleanUp();
    int loads = 0;
    tk::TStringStream s(text);
    TvmsLineBreak lb = vsbLF;
    list.LoadFromStream(
        s, true, 0, false, lb,
        [&](tk::TObject* sender) {
            EXPECT_EQ(sender, &list);
            ++loads;
        },
        0);
    EXPECT_GT(loads, 0);
    int saves = 0;
    tk::TStringStream out;
    list.SaveToStream(
        out, true, false, false, vsbLF, [&](tk::TObject*) { ++saves; }, 1000000);
    // The last argument spaces the reports: 0 lets them through during the load, while a million
    // leaves just the closing one here.
    EXPECT_EQ(saves, 1); // only the final report
    EXPECT_EQ(list.fSavePosition, list.Count());
}

} // namespace
} // namespace vela::test
