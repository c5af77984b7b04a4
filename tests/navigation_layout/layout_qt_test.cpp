// The same layout with real font metrics (DejaVu Sans through the Qt backend, off screen): the random
// invariants, and word-wrap breaks that follow from measured widths.
#include "layout_fixture.h"
#include "VelaMemo/toolkit/qt/QtGraphics.h"
#include "toolkit/qt/QtTestApp.h"

#include <QFontInfo>

namespace vela::test {
namespace {

// Runs the layout on real font metrics, where widths cannot be written down as constants. The
// tests therefore measure text through TQtMemo, derive a wrap limit from the result, and compare
// the breaks at exactly that limit with those one pixel below it. The QtLayout fixture first makes
// sure the expected font is really in use, and the random invariants are run in the same face.
const char16_t* const kFace = u"DejaVu Sans";

class QtLayout : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs an application object before fonts are used, so this comes ahead of the font
        // lookup.
        QtTestApp();
        tk::TLogFont lf;
        lf.FaceName = kFace;
        // QFontInfo reports the font actually matched, not the one requested. A substitute fails
        // here, and a fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(QFontInfo(tk::qt::QtFont(lf).Font).family(), QString("DejaVu Sans"));
    }
};

// A control in the real font, its client width giving a wrap limit of limit pixels.
struct TQtMemo {
    TLayoutMemo memo;
    // The 16 extra pixels are the two margins of 8, so a limit of 100 means a client width of 116.
    explicit TQtMemo(int32_t limit = 100) : memo(limit + 16) {
        memo.MemoFont().SetName(kFace);
        memo.UpdateFontDependantFields();
    }
    int32_t Width(const std::u16string& s) {
        // The font is selected on every call because the canvas may still hold another one, as
        // after the bold measurement below.
        memo.LayoutCanvas()->SetFont(memo.MemoFont());
        return memo.LayoutCanvas()->TextWidth(s);
    }
};

TEST_F(QtLayout, RandomParagraphsKeepTheLayoutInvariants) {
    CheckRandomLayouts(20261221, 150, kFace);
}

// Words go on a line while the line's text, measured whole, fits the limit.
std::string Greedy(TQtMemo& m, const std::vector<std::u16string>& words, int32_t limit) {
    // The first word of a line is taken without measuring, so the result is valid just for limits
    // that every single word fits.
    std::u16string out, line = words[0];
    for (size_t i = 1; i < words.size(); ++i) {
        if (m.Width(line + u" " + words[i]) <= limit) {
            line += u" " + words[i];
        } else {
            // The space before the break stays on the earlier line, as in Breaks, but was not
            // measured against the limit.
            out += line + u" |";
            line = words[i];
        }
    }
    return Utf8(out + line);
}

TEST_F(QtLayout, WordWrapBreaksFollowMeasuredWidths) {
    const std::vector<std::u16string> words{u"Wavy",  u"lines",   u"mark", u"misspelt", u"words,",
                                            u"while", u"illicit", u"ones", u"stay"};
    std::u16string text = words[0];
    for (size_t i = 1; i < words.size(); ++i) text += u" " + words[i];
    TQtMemo probe;
    const int32_t two = probe.Width(u"Wavy lines"), three = probe.Width(u"Wavy lines mark");
    ASSERT_GT(three, two);
    struct Case {
        int32_t limit;
        const char* first; // the first line the limit gives
    } cases[] = {
        {two, "Wavy lines "}, {two - 1, "Wavy "}, {three, "Wavy lines mark "}, {three - 1, "Wavy lines "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        TQtMemo m(c.limit);
        m.memo.SetWordWrap(true);
        Load(m.memo, text);
        LayoutAll(m.memo);
        const std::string breaks = Breaks(m.memo);
        EXPECT_EQ(breaks.substr(0, breaks.find('|')), c.first);
        EXPECT_EQ(breaks, Greedy(m, words, c.limit));
        // At the limit equal to "Wavy lines" the line also holds a trailing space, so this passes
        // only if LineWidth leaves that space out.
        for (const LineInfo& li : LinesOf(m.memo, 0)) EXPECT_LE(li.LineWidth, c.limit);
    }
}

TEST_F(QtLayout, BoldWordIsMeasuredInTheBoldFont) {
    TQtMemo probe;
    tk::TFont bold;
    bold.Assign(probe.memo.MemoFont());
    bold.SetStyle(tk::TFontStyles{tk::fsBold});
    probe.memo.LayoutCanvas()->SetFont(bold);
    const int32_t boldLines = probe.memo.LayoutCanvas()->TextWidth(u"lines");
    // Width puts the regular font back on the canvas, so the bold word has to be measured before
    // this.
    const int32_t fits = probe.Width(u"Wavy ") + boldLines;
    // Bold must be wider for the test to tell the fonts apart: at fits - 1, a layout measuring
    // "lines" in the regular font would still keep it on the first line.
    ASSERT_GT(boldLines, probe.Width(u"lines"));
    for (const int32_t limit : {fits, fits - 1}) {
        TQtMemo m(limit);
        m.memo.SetWordWrap(true);
        Load(m.memo, u"Wavy \x02lines\x02 marking", true);
        LayoutAll(m.memo);
        EXPECT_EQ(Breaks(m.memo),
                  limit == fits ? "Wavy \x02lines\x02 |marking" : "Wavy \x02|lines\x02 |marking");
        // One pixel short, the first line keeps the space and the style code, yet its width is
        // that of "Wavy" alone.
        EXPECT_EQ(LinesOf(m.memo, 0)[0].LineWidth, limit == fits ? fits : probe.Width(u"Wavy"));
    }
}

TEST_F(QtLayout, OverlongWordBreaksWhereItsPrefixStopsFitting) {
    const std::u16string word = u"abcdefghijklmnopqrstuvwxyz";
    TQtMemo probe;
    const int32_t ten = probe.Width(word.substr(0, 10));
    struct Case {
        int32_t limit;
        size_t chars; // on the first line
    } cases[] = {{ten, 10}, {ten - 1, 9}};
    for (const Case& c : cases) {
        TQtMemo m(c.limit);
        m.memo.SetWordWrap(true);
        Load(m.memo, word);
        LayoutAll(m.memo);
        const auto lines = LinesOf(m.memo, 0);
        ASSERT_GT(lines.size(), 1u);
        EXPECT_EQ(lines[0].Stop, static_cast<int32_t>(c.chars)) << c.limit;
        // The recorded width must equal the prefix measured in one piece, as the limit was.
        EXPECT_EQ(lines[0].LineWidth, m.Width(word.substr(0, c.chars)));
    }
}

} // namespace
} // namespace vela::test
