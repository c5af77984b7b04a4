// HTML export: the document frame, tags for styles and colours, entities, anchors and CF_HTML.
#include "ExportFixture.h"

#include "VelaMemo/highlighters/CPPHilit.h"
#include "VelaMemo/toolkit/controls/Clipbrd.h"
#include "VelaMemo/toolkit/rtl/StringList.h"

#include <cstdio>
#include <functional>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace vela::test {
namespace {

// Joins an exporter to the control of TExportControl, whose constructor has already run and made
// the memo. It is kept apart from testing::Test so that the table test can build a fresh one for
// each row.
struct HtmlSetup : TExportControl {
    TVelaToHTML html{nullptr};
    HtmlSetup() { html.SetVelaMemo(memo.get()); }
    // The line of the whole export that holds the text: after the DIV line (the sixth with defaults).
    std::string BodyLine(int index = 0) {
        // Splits the whole export into lines and counts from the one after the DIV line, so index
        // 0 is the first paragraph. An index one past the last paragraph gives the closing line,
        // which holds the end tags of styles still open.
        tk::TStringList lines;
        lines.SetText(html.Text());
        for (int i = 0; i < lines.Count(); ++i)
            if (Utf8(lines[i]).rfind("<DIV ALIGN=", 0) == 0) return Utf8(lines[i + 1 + index]);
        return "(no DIV line)";
    }
};
struct HtmlExport : HtmlSetup, ::testing::Test {};

// SetText turns the \n into CR LF, and both paragraphs end in <BR>. The empty line before </DIV>
// is the closing line: it is empty here because the bold run ended inside the first paragraph.
TEST_F(HtmlExport, WholeTextWorkedExampleByteForByte) {
    SetText("if a<b\nx");
    Bold(0, 2, tk::clBlue);
    const std::string expected =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n"
        "<HTML>\r\n<HEAD>\r\n<TITLE>VelaToHtml view</TITLE>\r\n</HEAD>\r\n"
        "<BODY BGCOLOR=#FFFFFF TEXT=#000000>\r\n"
        "<BASEFONT   FACE=\"Courier New\" STYLE=\"color: #000000; font-size: 10pt\">\r\n"
        "<DIV ALIGN=LEFT>\r\n"
        "<B><FONT STYLE=\"color: #0000FF\">if</FONT></B> a&lt;b<BR>\r\n"
        "x<BR>\r\n"
        "\r\n"
        "</DIV>\r\n</BODY>\r\n</HTML>\r\n";
    EXPECT_EQ(SavedBytes(html), expected);
    EXPECT_EQ(Utf8(html.Text()), expected);
}

TEST_F(HtmlExport, KeywordsOfTextNeverLaidOutAreExported) {
    // A control without a window lays nothing out, so only the export applies the keywords.
    TCPPHighlighter cpp(nullptr);
    memo->SetHighlighter(&cpp);
    SetText("int x; // y");
    EXPECT_EQ(BodyLine(), "<B>int</B> x; <I><FONT STYLE=\"color: #0000FF\">// y<BR>");
    // The highlighter is a local and dies before the fixture's memo, so the memo has to let go of
    // it first.
    memo->SetHighlighter(nullptr);
}

TEST_F(HtmlExport, StreamBytesFollowTheUtf8FlagAndPreamble) {
    memo->SetText(u"\u00e9");
    const std::string utf8 = SavedBytes(html, true, true);
    EXPECT_EQ(utf8.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(utf8.find("\xC3\xA9<BR>\r\n"), std::string::npos);
    const std::string utf16 = SavedBytes(html, false, true);
    EXPECT_EQ(utf16.substr(0, 2), "\xFF\xFE");
    // The length is given because the literal holds zero bytes, which would otherwise end the
    // string at the first one. Seven UTF-16 units, from the accented letter to the line feed, make
    // 14 bytes, low byte first.
    EXPECT_NE(utf16.find(std::string("\xE9\0<\0B\0R\0>\0\r\0\n\0", 14)), std::string::npos);
    EXPECT_EQ(SavedBytes(html, true, false).substr(0, 9), "<!DOCTYPE");
}

// One paragraph's line for a text and a set-up of the control.
struct LineCase {
    const char* name;
    std::string text;
    std::function<void(HtmlSetup&)> setup;
    std::string line;
};

// Tags have to nest. Where bold ends while a later italic is still open, the italic is closed
// first and opened again behind it: <B>b<I>bi</I></B><I>i</I>. Where both end at the same place,
// the one opened last closes first.
TEST_F(HtmlExport, ParagraphLinesTable) {
    const tk::TColor yellow = tk::clYellow;
    // In a row of blanks the last one stays a plain space and those before it become &nbsp;. The
    // row is counted across tags: in "a    b" with bold on 2 to 4, the blanks at 1, 2 and 3 are
    // &nbsp; and the one at 4 is plain, though it stands behind </B>.
    const LineCase cases[] = {
        {"two spaces", "a  b", nullptr, "a&nbsp; b<BR>"},
        {"three spaces", "a   b", nullptr, "a&nbsp;&nbsp; b<BR>"},
        {"blanks at the paragraph end", "a  ", nullptr, "a&nbsp; <BR>"},
        {"a long row of blanks", "a" + std::string(40, ' ') + "b", nullptr,
         [] {
             // Forty blanks give 39 &nbsp; and one plain space.
             std::string line = "a";
             for (int i = 0; i < 39; ++i) line += "&nbsp;";
             return line + " b<BR>";
         }()},
        {"a row of blanks cut by attributes", "a    b", [](HtmlSetup& t) { t.Bold(2, 4); },
         "a&nbsp;<B>&nbsp;&nbsp;</B> b<BR>"},
        {"a tab at eight stops", "a\tb", nullptr, "a&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;b<BR>"},
        {"reserved characters", "x&y>z<\"q\"", nullptr, "x&amp;y&gt;z&lt;\"q\"<BR>"},
        {"static highlight takes the control's colours", "a\x03hi\x03",
         [=](HtmlSetup& t) {
             // Only the background is set here; the red text colour is the highlight colour the
             // control starts with.
             t.memo->SetStaticFormat(true);
             t.memo->SetHighlightBackgnd(yellow);
         },
         "a<FONT STYLE=\"color: #FF0000; background-color: #FFFF00\">hi</FONT><BR>"},
        {"static bold and italic nest",
         "\x02"
         "b\x01"
         "bi\x02"
         "i\x01",
         [](HtmlSetup& t) { t.memo->SetStaticFormat(true); }, "<B>b<I>bi</I></B><I>i</I><BR>"},
        {"tags opened later close first",
         "\x01"
         "a\x02"
         "b\x01\x02",
         [](HtmlSetup& t) { t.memo->SetStaticFormat(true); }, "<I>a<B>b</B></I><BR>"},
        {"codes without static format are no tags and no raw control characters",
         "a\x02"
         "b\x1b",
         nullptr,
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD<BR>"},
        {"a form feed is left out", "\fpage", nullptr, "page<BR>"},
        {"wavy underline reads as strike-out and an empty colour", "wavy.",
         [](HtmlSetup& t) {
             t.memo->SetDynStyle(0, 4, (1 << vfsStrikeOut) | (1 << vfsHighlight), false, 0, 0, tk::clNone,
                                 tk::clNone, false);
         },
         "<S><FONT STYLE=\"\">wavy</FONT></S>.<BR>"},
        {"background only", "ab",
         [](HtmlSetup& t) { t.memo->SetDynStyle(0, 1, 0, false, 0, 0, tk::clLime, tk::clNone, false); },
         "<FONT STYLE=\"background-color: #00FF00\">a</FONT>b<BR>"},
        {"alternate font", "abc",
         [](HtmlSetup& t) {
             // The name and size come from the alternate font that TExportControl sets, Arial 12.
             // No colour was given to the run, so STYLE holds the size alone.
             t.memo->SetDynStyle(1, 2, 1 << vfsAltFont, false, 0, 0, tk::clNone, tk::clNone, false);
         },
         "a<FONT FACE=\"Arial\" STYLE=\"font-size: 12pt\">b</FONT>c<BR>"},
        {"dynamic attributes ignored without DynFormat", "ab",
         [](HtmlSetup& t) {
             t.Bold(0, 1, tk::clBlue);
             t.html.SetDynFormat(false);
         },
         "ab<BR>"},
        {"URL run becomes an anchor with its scheme", "see www.x.org now",
         [](HtmlSetup& t) {
             t.memo->SetDynStyle(4, 13, 1 << vfsUnderline, false, UrlContextLow + 1, 0, tk::clNone,
                                 tk::clBlue, false);
         },
         "see <A href=\"http://www.x.org\">www.x.org</A> now<BR>"},
        {"mail run gets mailto", "a@b.c",
         [](HtmlSetup& t) {
             t.memo->SetDynStyle(0, 5, 0, false, UrlContextLow + 3, 0, tk::clNone, tk::clNone, false);
         },
         "<A href=\"mailto:a@b.c\">a@b.c</A><BR>"},
        {"URL characters stay inside the attribute", "u\"><i>",
         [](HtmlSetup& t) {
             // Inside an anchor the quote is escaped in the attribute and in the shown text alike,
             // while ordinary paragraph text keeps it as it is.
             t.memo->SetDynStyle(0, 6, 0, false, UrlContextLow, 0, tk::clNone, tk::clNone, false);
         },
         "<A href=\"u&quot;&gt;&lt;i&gt;\">u&quot;&gt;&lt;i&gt;</A><BR>"},
        {"URL written as styled text without anchors", "www.x.org!",
         [](HtmlSetup& t) {
             t.memo->SetDynStyle(0, 9, 1 << vfsUnderline, false, UrlContextLow + 1, 0, tk::clNone, tk::clNone,
                                 false);
             // Without anchors the run's own underline comes back as U, and no scheme is added.
             t.html.SetUrlsAsATags(false);
         },
         "<U>www.x.org</U>!<BR>"},
        {"context past the URL range is no anchor", "file://a",
         [](HtmlSetup& t) {
             t.memo->SetDynStyle(0, 8, 0, false, UrlContextHigh + 1, 0, tk::clNone, tk::clNone, false);
         },
         "file://a<BR>"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new control and exporter for each row keep styles and options from leaking into the
        // next one.
        HtmlSetup t;
        t.SetText(c.text);
        // Runs after SetText because the styles are given as character positions in that text.
        if (c.setup) c.setup(t);
        EXPECT_EQ(t.BodyLine(), c.line);
    }
}

TEST_F(HtmlExport, TagsOpenAtParagraphEndStayOpenIntoTheNext) {
    SetText("ab\ncd\nef");
    // Positions count CR and LF: b is 1, the line break 2 and 3, c is 4 and d is 5. The run 1 to 5
    // therefore crosses the break, and </B> waits for the second line.
    Bold(1, 5);
    memo->SetDynStyle(9, 10, 1 << vfsItalic, false, 0, 0, tk::clNone, tk::clNone, false);
    EXPECT_EQ(BodyLine(0), "a<B>b<BR>");
    EXPECT_EQ(BodyLine(1), "c</B>d<BR>");
    EXPECT_EQ(BodyLine(2), "e<I>f<BR>");
    EXPECT_EQ(BodyLine(3), "</I>") << "the closing line closes what is still open";
}

TEST_F(HtmlExport, SelectionHasNoDocumentFrameButTheBodyTag) {
    SetText("one\ntwo");
    // The range 1 to 6 takes "ne", the line break and "t". Part of the text gets the BODY start
    // tag for its colours, but neither </BODY> nor the DOCTYPE and HTML tags.
    Select(1, 6);
    EXPECT_EQ(Utf8(html.Selection()),
              "<BODY BGCOLOR=#FFFFFF TEXT=#000000>\r\n"
              "<BASEFONT   FACE=\"Courier New\" STYLE=\"color: #000000; font-size: 10pt\">\r\n"
              "<DIV ALIGN=LEFT>\r\nne<BR>\r\nt<BR>\r\n\r\n</DIV>\r\n");
}

TEST_F(HtmlExport, ASelectionInsideARunOpensItsTagsAndKeepsWholeUrls) {
    SetText("abcdef www.x.org");
    Bold(1, 4, tk::clRed);
    memo->SetDynStyle(7, 16, 0, false, UrlContextLow + 1, 0, tk::clNone, tk::clNone, false);
    Select(2, 5);
    tk::TStringList lines;
    lines.SetText(html.Selection());
    EXPECT_EQ(Utf8(lines[3]), "<B><FONT STYLE=\"color: #FF0000\">cd</FONT></B>e<BR>");
    // The range ends two characters into the URL, which starts at 7. Cutting it there would leave
    // an anchor with half an address.
    Select(5, 9);
    lines.SetText(html.Selection());
    EXPECT_EQ(Utf8(lines[3]), "f <A href=\"http://www.x.org\">www.x.org</A><BR>")
        << "an anchor covers the whole URL where the range ends inside it";
}

TEST_F(HtmlExport, FontFrameOptions) {
    SetText("x");
    html.SetForceFont(true);
    EXPECT_EQ(Utf8(html.Text()).find("<FONT  FACE"), std::string::npos) << "BaseFont wins over ForceFont";
    // With BaseFont off, ForceFont takes effect: one FONT element encloses the paragraphs and
    // closes inside the DIV. With the other frame options off or empty, nothing else is left
    // around them.
    html.SetBaseFont(false);
    memo->SetAlignment(tk::taCenter);
    html.SetHeadTag(false);
    html.SetDocType(u"");
    html.SetTitle(u"");
    html.SetBodyTag(false);
    EXPECT_EQ(Utf8(html.Text()), "<DIV ALIGN=CENTER>\r\n"
                                 "<FONT  FACE=\"Courier New\" STYLE=\"color: #000000; font-size: 10pt\">\r\n"
                                 "x<BR>\r\n</FONT>\r\n\r\n</DIV>\r\n");
}

// Without a font colour the whole STYLE attribute goes, and the font size with it.
TEST_F(HtmlExport, FontWithoutColourHasNoStyleAttribute) {
    SetText("x");
    memo->Font()->SetColor(tk::clNone);
    EXPECT_NE(Utf8(html.Text()).find("\r\n<BASEFONT   FACE=\"Courier New\">\r\n"), std::string::npos);
}

TEST_F(HtmlExport, TitleAndFaceCannotBreakTheMarkup) {
    SetText("x");
    html.SetTitle(u"a</TITLE><b>");
    EXPECT_NE(Utf8(html.Text()).find("<TITLE>a&lt;/TITLE&gt;&lt;b&gt;</TITLE>"), std::string::npos);
}

TEST_F(HtmlExport, EmptyControl) {
    // Text gives nothing for an empty control, while the stream gets the full frame around one
    // empty paragraph.
    EXPECT_EQ(html.Text(), u"");
    const std::string saved = SavedBytes(html);
    EXPECT_NE(saved.find("<DIV ALIGN=LEFT>\r\n<BR>\r\n\r\n</DIV>\r\n</BODY>\r\n</HTML>\r\n"),
              std::string::npos);
}

TEST_F(HtmlExport, ClipboardTextOffsetsPointIntoIt) {
    // The accented letters take two bytes each in UTF-8, so offsets counted in characters instead
    // of bytes would miss the end marks.
    SetText("if a<b\n\xC3\xA9t\xC3\xA9");
    Bold(0, 2, tk::clBlue);
    Select(0, memo->CharCount());
    std::string data;
    html.FormatForClipboard(data);
    // "Label:" and eight digits, then CR LF.
    auto number = [&](const std::string& label) -> size_t {
        const size_t at = data.find(label + ":");
        EXPECT_NE(at, std::string::npos) << label;
        // EXPECT_NE does not stop the test, so a missing label returns here before npos is used as
        // a position.
        if (at == std::string::npos) return 0;
        const std::string digits = data.substr(at + label.size() + 1, 8);
        EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;
        EXPECT_EQ(data.substr(at + label.size() + 9, 2), "\r\n");
        return std::stoul(digits);
    };
    const size_t startHtml = number("StartHTML"), endHtml = number("EndHTML");
    const size_t startFragment = number("StartFragment"), endFragment = number("EndFragment");
    EXPECT_EQ(data.rfind("Version:1.0\r\n", 0), 0u);
    // The header's length: 13 bytes for the version line, then 20, 18, 24 and 22 for the four
    // offset lines, each with its label, colon, eight digits and CR LF.
    EXPECT_EQ(startHtml, 97u);
    EXPECT_EQ(startFragment, 269u);
    // The end offset is the size of the data, so FormatForClipboard adds no zero byte;
    // CopyToClipboard appends that itself.
    EXPECT_EQ(endHtml, data.size());
    EXPECT_EQ(data.substr(startHtml, 9), "<!DOCTYPE");
    EXPECT_EQ(data.substr(startFragment - 20, 20), "<!--StartFragment-->");
    EXPECT_EQ(data.substr(endFragment, 18), "<!--EndFragment-->");
    // A selection of the whole text is a whole document inside the fragment, in UTF-8.
    EXPECT_EQ(data.substr(startFragment, endFragment - startFragment), tk::UnicodeToUtf8(html.Selection()));
    EXPECT_EQ(data.substr(startFragment, 9), "<!DOCTYPE");
    EXPECT_NE(data.find("\xC3\xA9t\xC3\xA9<BR>"), std::string::npos);
}

TEST_F(HtmlExport, CopyToClipboardStoresTheFormatBesideThePlainText) {
    SetText("a<b");
    tk::Clipboard().SetAsText(u"before");
    html.CopyToClipboard();
    EXPECT_EQ(tk::Clipboard().AsText(), u"before") << "no selection, no change";
    Select(0, 3);
    html.CopyToClipboard();
    std::string expected;
    html.FormatForClipboard(expected);
    expected.push_back('\0');
    EXPECT_EQ(tk::Clipboard().GetBytes(html.ClipboardFormat()), expected);
    EXPECT_EQ(tk::Clipboard().AsText(), u"a<b");
    EXPECT_EQ(html.ClipboardFormat(), tk::RegisterClipboardFormatW(u"HTML Format"));
}

TEST_F(HtmlExport, DestroyedControlLeavesNoLink) {
    SetText("x");
    // Destroying the control clears the exporter's link. Unlike an empty control, no control at
    // all writes nothing to the stream, not even the preamble.
    memo.reset();
    EXPECT_EQ(html.VelaMemo(), nullptr);
    EXPECT_EQ(html.Text(), u"");
    tk::TStringStream s;
    html.SaveToStream(s, true, true);
    EXPECT_EQ(s.Size(), 0);
}

TEST_F(HtmlExport, ProgressIsRateLimitedByTheControlsInterval) {
    SetText("a\nb\nc");
    int calls = 0;
    html.OnProgress = [&](tk::TObject* sender) {
        EXPECT_EQ(sender, &html);
        ++calls;
    };
    html.Text();
    EXPECT_EQ(calls, 0) << "the default interval of 300 ms has not passed";
}

TEST_F(HtmlExport, SaveToFileWritesTheStreamBytes) {
    SetText("x");
    // The process id keeps test runs at the same time from sharing the file.
    const std::string path = ::testing::TempDir() + "vela_export_" + std::to_string(::getpid()) + ".html";
    html.SaveToFile(U(path), true, true);
    tk::TFileStream in(U(path), tk::fmOpenRead);
    std::string bytes(size_t(in.Size()), '\0');
    in.ReadBuffer(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(bytes, SavedBytes(html, true, true));
    std::remove(path.c_str());
}

} // namespace
} // namespace vela::test
