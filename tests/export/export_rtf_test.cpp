// RTF export: header, colour table, character formats at style changes, escapes and the clipboard.
#include "ExportFixture.h"
#include "RtfReader.h"

#include "VelaMemo/toolkit/controls/Clipbrd.h"
#include "VelaMemo/toolkit/rtl/StringList.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace vela::test {
namespace {

// Like HtmlSetup, usable without a test. The white highlight background fixes the fourth colour
// entry, so the expected tables do not rest on the control's default.
struct RtfSetup : TExportControl {
    TVelaToRTF rtf{nullptr};
    RtfSetup() {
        rtf.SetVelaMemo(memo.get());
        memo->SetHighlightBackgnd(tk::clWhite);
    }
    // The stream output's lines from the paragraph-format line on.
    std::string Lines() {
        // Cuts behind the brace that closes the colour table; the + 1 skips that brace and leaves
        // \pard as the first characters.
        std::string all = SavedBytes(rtf);
        return all.substr(all.find("}\\pard") + 1);
    }
};
struct RtfExport : RtfSetup, ::testing::Test {};

// Runs up to the start of the colour entries. \f0 is the control's font and \f1 the alternate one.
const char kHeader[] = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\\deftab720{\\fonttbl{\\f0\\fnil Courier New;}"
                       "{\\f1\\fnil Arial;}}\r\n{\\colortbl\r\n";
// The entries present even without dynamic styles. \cf0 is the text colour, \cf1 and \highlight3
// are the highlight colours; those of dynamic styles follow from index 4.
const char kFourColors[] = "\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red255\\green255\\blue255;"
                           "\\red255\\green255\\blue255;";

TEST_F(RtfExport, WholeTextWorkedExampleByteForByte) {
    SetText("if x");
    // The style adds a background entry at 4 and its text colour at 5, hence \cf5. The background
    // of -1 leaves a white entry that the run does not refer to. \fs20 is 10 points, as RTF counts
    // half points.
    memo->SetDynStyle(0, 2, 1 << vfsBold, false, 0, 0, -1, tk::clBlue, false);
    const std::string expected = std::string(kHeader) + kFourColors +
                                 "\\red255\\green255\\blue255;\\red0\\green0\\blue255;}"
                                 "\\pard\\ql\\sl240\\slmult1\\plain\\f0\\fs20\\cf0 \r\n"
                                 "\\plain\\f0\\fs20\\b\\cf5 if\\plain\\f0\\fs20\\cf0  x\r\n"
                                 "\\par }" +
                                 std::string(1, '\0') + "\r\n";
    EXPECT_EQ(SavedBytes(rtf), expected);
    EXPECT_EQ(SavedBytes(rtf, false, false), expected) << "the UTF8 flag does not change RTF bytes";
    EXPECT_EQ(SavedBytes(rtf, false, true), "\xFF\xFE" + expected);
}

struct RtfCase {
    const char* name;
    std::string text;
    std::function<void(RtfSetup&)> setup;
    std::string lines; // from "\pard" on
};

TEST_F(RtfExport, FormatAndTextTable) {
    // Built by length, because a zero byte inside a literal would end the string there.
    const std::string nul(1, '\0');
    const RtfCase cases[] = {
        {"reserved characters", "a{b}\\c", nullptr,
         "\\pard\\ql\\sl240\\slmult1\\plain\\f0\\fs20\\cf0 \r\na\\{b\\}\\\\c\r\n\\par }" + nul + "\r\n"},
        {"characters beyond ASCII", "A\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD", nullptr,
         "\\pard\\ql\\sl240\\slmult1\\plain\\f0\\fs20\\cf0 \r\nA\\'e9\\uc1\\u8364  \\uc1\\u20013  \r\n\\par "
         "}" +
             nul + "\r\n"},
        {"control characters show as the replacement character", "a\x02\x1b\tb", nullptr,
         "\\pard\\ql\\sl240\\slmult1\\plain\\f0\\fs20\\cf0 \r\na\\uc1\\u65533  \\uc1\\u65533  \tb\r\n\\par "
         "}" +
             nul + "\r\n"},
        {"page break starts a later paragraph", "a\n\fb", nullptr,
         "\\pard\\ql\\sl240\\slmult1\\plain\\f0\\fs20\\cf0 \r\na\r\n\\page b\r\n\\par }" + nul + "\r\n"},
        {"a format from the page break on comes before the text", "a\n\fbc",
         [](RtfSetup& t) {
             // The form feed is character 3 and b is 4, so the style starts on the page break
             // itself. \page is written first, then the format, then the text.
             t.memo->SetDynStyle(3, 5, 1 << vfsBold, false, 0, 0, tk::clNone, tk::clNone, false);
         },
         "\\pard\\ql\\sl240\\slmult1\\plain\\f0\\fs20\\cf0 \r\na\r\n\\page \\plain\\f0\\fs20\\b\\cf0 "
         "b\\plain\\f0\\fs20\\cf0 c\r\n\\par }" +
             nul + "\r\n"},
        {"the same format twice is written once", "abc",
         [](RtfSetup& t) {
             // The contexts 1 and 2 make these two styles differ although they look the same, so
             // the export must compare the format it would write and not the style.
             t.memo->SetDynStyle(0, 1, 1 << vfsBold, false, 1, 0, tk::clNone, tk::clNone, false);
             t.memo->SetDynStyle(1, 2, 1 << vfsBold, false, 2, 0, tk::clNone, tk::clNone, false);
         },
         "\\pard\\ql\\sl240\\slmult1\\plain\\f0\\fs20\\cf0 \r\n\\plain\\f0\\fs20\\b\\cf0 "
         "ab\\plain\\f0\\fs20\\cf0 "
         "c\r\n\\par }" +
             nul + "\r\n"},
        {"formats of different styles with the same control words are written once", "abc",
         [](RtfSetup& t) {
             t.memo->SetDynStyle(0, 1, 1 << vfsBold, false, 1, 0, tk::clNone, tk::clNone, false);
             // Strike-out adds no control word here, so bold and bold with strike-out come to the
             // same words and need one change.
             t.memo->SetDynStyle(1, 2, (1 << vfsBold) | (1 << vfsStrikeOut), false, 2, 0, tk::clNone,
                                 tk::clNone, false);
         },
         "\\pard\\ql\\sl240\\slmult1\\plain\\f0\\fs20\\cf0 \r\n\\plain\\f0\\fs20\\b\\cf0 "
         "ab\\plain\\f0\\fs20\\cf0 "
         "c\r\n\\par }" +
             nul + "\r\n"},
        {"wavy underline reads as highlight", "ab",
         [](RtfSetup& t) {
             t.memo->SetDynStyle(0, 1, (1 << vfsStrikeOut) | (1 << vfsHighlight), false, 0, 0, tk::clNone,
                                 tk::clNone, false);
             // A leading of 0 leaves \sl out of the paragraph format altogether.
             t.rtf.SetRTFLeading(0);
         },
         "\\pard\\ql\\plain\\f0\\fs20\\cf0 \r\n\\plain\\f0\\fs20\\cf1\\highlight3 a\\plain\\f0\\fs20\\cf0 "
         "b\r\n"
         "\\par }" +
             nul + "\r\n"},
        {"static style codes in one group make one change",
         "\x04"
         "a\x04\x01i\x01",
         [](RtfSetup& t) {
             t.memo->SetStaticFormat(true);
             // A positive leading is an absolute distance: 0.25 times 1440 twips gives \sl360,
             // without \slmult1.
             t.rtf.SetRTFLeading(0.25f);
             t.memo->SetJustified(true);
         },
         "\\pard\\qj\\sl360\\plain\\f0\\fs20\\cf0 \r\n\\plain\\f1\\fs24\\cf0 a"
         "\\plain\\f0\\fs20\\i\\cf0 i\\plain\\f0\\fs20\\cf0 \r\n\\par }" +
             nul + "\r\n"},
        {"one and a half lines, right aligned", "x",
         [](RtfSetup& t) {
             // A negative leading counts lines: 1.5 times 240 gives \sl360, and \slmult1 marks it
             // as a multiple.
             t.rtf.SetRTFLeading(-1.5f);
             t.memo->SetAlignment(tk::taRightJustify);
         },
         "\\pard\\qr\\sl360\\slmult1\\plain\\f0\\fs20\\cf0 \r\nx\r\n\\par }" + nul + "\r\n"},
    };
    for (const RtfCase& c : cases) {
        SCOPED_TRACE(c.name);
        RtfSetup t;
        t.SetText(c.text);
        if (c.setup) c.setup(t);
        EXPECT_EQ(t.Lines(), c.lines);
    }
}

TEST_F(RtfExport, WithoutDynFormatTheColourTableHasFourEntries) {
    SetText("ab");
    // Bold takes the text colour before the background, but the table holds them the other way
    // round: lime is entry 4 and blue is entry 5.
    Bold(0, 1, tk::clBlue, tk::clLime);
    EXPECT_NE(SavedBytes(rtf).find("\\cf5\\highlight4 a"), std::string::npos)
        << "with attributes: background first";
    rtf.SetDynFormat(false);
    const std::string bytes = SavedBytes(rtf);
    // Found at 0 with the closing brace right behind the four entries: the style's colours are
    // gone although the memo still holds the style.
    EXPECT_EQ(bytes.find(std::string(kHeader) + kFourColors + "}\\pard"), 0u);
    EXPECT_EQ(ReadRtf(bytes).colors, 4);
    EXPECT_NE(bytes.find("\\cf0 \r\nab\r\n"), std::string::npos);
}

TEST_F(RtfExport, SelectionInsideAParagraphHasNoParagraphMark) {
    SetText("\fabc\ndef");
    Select(2, 7);
    tk::TStringList lines;
    lines.SetText(rtf.Selection());
    ASSERT_EQ(lines.Count(), 6);
    EXPECT_EQ(Utf8(lines[3]), "bc");
    EXPECT_EQ(Utf8(lines[4]), "\\par d");
}

TEST_F(RtfExport, ListLinesCarryCharactersUnescaped) {
    SetText("\xE2\x82\xAC{");
    tk::TStringList lines;
    lines.SetText(rtf.Text());
    EXPECT_EQ(lines[3], u"\u20AC\\{");
    Select(0, 2);
    rtf.CopyToClipboard();
    const auto bytes = tk::Clipboard().GetBytes(rtf.ClipboardFormat());
    ASSERT_TRUE(bytes);
    EXPECT_NE(bytes->find("\x80\\{\r\n"), std::string::npos) << "the clipboard holds the code-page bytes";
    EXPECT_EQ(bytes->back(), '\0');
    EXPECT_EQ(rtf.ClipboardFormat(), tk::RegisterClipboardFormatW(u"Rich Text Format"));
    EXPECT_EQ(tk::Clipboard().AsText(), u"\u20AC{");
}

TEST_F(RtfExport, ProgressOnceMoreAtTheEnd) {
    SetText("a\nb");
    int calls = 0;
    rtf.OnProgress = [&](tk::TObject* sender) {
        EXPECT_EQ(sender, &rtf);
        ++calls;
    };
    rtf.Text();
    EXPECT_EQ(calls, 1) << "no paragraph waits 300 ms, the end always reports";
}

TEST_F(RtfExport, FontNamesCannotBreakTheFontTable) {
    SetText("x");
    // Braces and the backslash are escaped, while the semicolon is dropped, because it ends an
    // entry of the font table.
    memo->Font()->SetName(u"A{b};\\");
    const std::string bytes = SavedBytes(rtf);
    EXPECT_NE(bytes.find("{\\f0\\fnil A\\{b\\}\\\\;}"), std::string::npos);
    EXPECT_TRUE(ReadRtf(bytes).balanced);
}

TEST(ExportRegistration, BothExportersOnTheVelaMemoPage) {
    RegisterVelaToFormat();
    std::vector<UnicodeString> names;
    for (const tk::TComponentClass& c : tk::PaletteComponents(u"VelaMemo")) names.push_back(c.name);
    const auto rtf = std::find(names.begin(), names.end(), u"TVelaToRTF");
    const auto html = std::find(names.begin(), names.end(), u"TVelaToHTML");
    ASSERT_NE(rtf, names.end());
    ASSERT_NE(html, names.end());
    // The page may hold other components too, so the order of the two is compared and not their
    // places.
    EXPECT_LT(rtf, html);
    EXPECT_FALSE(tk::GetClass(u"TVelaToFormattedText")) << "the base is not registered";
}

TEST_F(RtfExport, ReadBackEveryStyleAndColour) {
    SetText("plain {bold} \\ital\n\fpage \xE2\x82\xAC caf\xC3\xA9\nurl www.x.org end");
    memo->SetDynStyle(6, 12, 1 << vfsBold, false, 0, 0, tk::clNone, tk::clRed, false);
    memo->SetDynStyle(13, 18, 1 << vfsItalic, false, 0, 0, tk::clYellow, tk::clNavy, false);
    memo->SetDynStyle(20, 24, 1 << vfsUnderline, false, 0, 0, tk::clNone, tk::clGreen, false);
    memo->SetDynStyle(24, 26, 1 << vfsAltFont, false, 0, 0, tk::clNone, tk::clNone, false);
    memo->SetDynStyle(39, 48, 1 << vfsUnderline, false, UrlContextLow + 1, 0, tk::clNone, tk::clBlue, false);
    const TRtfDocument doc = ReadRtf(SavedBytes(rtf));
    EXPECT_TRUE(doc.balanced);
    EXPECT_TRUE(doc.ascii);
    EXPECT_LT(doc.maxColorRef, doc.colors);
    // The page break stands in for the paragraph mark before it, so \f follows "ital" with no \n
    // between them. The last \n comes from the \par that closes the document.
    EXPECT_EQ(doc.text, u"plain {bold} \\ital\fpage \u20AC caf\u00E9\nurl www.x.org end\n");
}

} // namespace
} // namespace vela::test
