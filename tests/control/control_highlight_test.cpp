// What the control shows of its highlighting after loads and edits, in every update mode, against a fresh
// parse of the same text.
#include "ControlFixture.h"

#include "VelaMemo/highlighters/CPPHilit.h"
#include "VelaMemo/highlighting/KeyEngine.h"
#include "VelaMemo/highlighting/VelaHighlighter.h"

#include <random>

namespace vela::test {
namespace {

// The style bits and context in effect at every character; '.' for none.
std::string Shown(TVelaMemo& m) {
    return EachCharacter(m, [](std::string& out, const DynInfoRec& d) {
        if (!d.Active()) {
            out += '.';
            return;
        }
        out += static_cast<char>('A' + (d.DynStyle & 0x1F));
        out += d.Context >= 'A' ? static_cast<char>(d.Context) : static_cast<char>('0' + d.Context % 10);
    });
}

// Keys of a small C-like language: block comments, strings and the keyword "for".
void SmallLanguage(TVelaMemo& m) {
    TStartStopKeyList& ss = *m.StartStopKeys();
    ss.AddStartStopKey(u"/*", u"*/", 0, 2, 'C', 0, clKeyNone, 0x808080, false);
    ss.AddStartStopKey(u"\"", u"\"", 0, 0, 'S', 0, 0xFFFF00, clKeyNone, true);
    m.Keywords()->AddKeyWord(u"for", WordOpt(woWholeWordsOnly), 1, 'K', 0, clKeyNone, 0xFF);
}

void CppLanguage(TVelaMemo& m) {
    m.SetHighlighter(new TCPPHighlighter(&m));
}

std::string FreshShown(const UnicodeString& text, void (*language)(TVelaMemo&)) {
    TVelaMemo fresh;
    language(fresh);
    fresh.SetText(text);
    return Shown(fresh);
}

// Lets the background thread finish and the window paint.
void Settle(TVelaMemo& m) {
    if (m.UpdateMode() == umBackground) {
        EXPECT_TRUE(PumpUntil([&] { return m.FormatCompleted() >= m.ParagraphCount(); }));
    }
    tk::Application().ProcessMessages();
    m.Update();
}

const char16_t* const kCppText = u"for (int i = 0; i < n; ++i) return i;\r\n"
                                 u"// a comment with for\r\n"
                                 u"while (x) { const char* s = \"for\"; }\r\n"
                                 u"/* block\r\n"
                                 u"   for */ if (y) break;\r\n"
                                 u"int main() { return 0; }\r\n";

enum class TLoad { SetText, LinesStream, MemoStream, LinesText };

void Load(TVelaMemo& m, TLoad how, const UnicodeString& text) {
    switch (how) {
    case TLoad::SetText:
        m.SetText(text);
        break;
    case TLoad::LinesText:
        m.Lines()->SetText(text);
        break;
    case TLoad::LinesStream:
    case TLoad::MemoStream: {
        tk::TMemoryStream s;
        s.WriteBuffer(text.data(), static_cast<int32_t>(text.size() * 2));
        s.SetPosition(0);
        if (how == TLoad::LinesStream)
            m.Lines()->LoadFromStream(s, tk::TEncoding::Unicode());
        else
            m.LoadFromStream(s, false);
        break;
    }
    }
}

// A loaded text shows the keywords of every paragraph, the first one included, whether the keys come
// before or after the load, in every update mode and through every way of loading.
TEST(ControlHighlight, LoadedTextShowsItsKeywordsInEveryMode) {
    for (TvmUpdateMode mode : {umImmediate, umOnNeed, umBackground})
        for (TLoad how : {TLoad::SetText, TLoad::LinesStream, TLoad::MemoStream, TLoad::LinesText})
            for (bool keysFirst : {true, false})
                for (auto language : {&SmallLanguage, &CppLanguage}) {
                    SCOPED_TRACE(testing::Message()
                                 << "mode " << int(mode) << " load " << int(how) << " keys first "
                                 << keysFirst << " cpp " << (language == &CppLanguage));
                    TWindowed w(mode, 160, 50);
                    TVelaMemo& m = *w.memo;
                    if (keysFirst) language(m);
                    Load(m, how, kCppText);
                    if (!keysFirst) {
                        language(m);
                        m.ReApplyKeywords();
                    }
                    Settle(m);
                    EXPECT_EQ(Shown(m), FreshShown(m.Text(), language));
                }
}

// The attributes of one paragraph, read as Shown reads them, without parsing anything.
std::string ShownPar(TVelaMemo& m, int32_t par) {
    const ParInfo& info = *m.IParList()->Par(par);
    const int32_t start = info.StartOffset, len = GetParLength(info);
    std::string out;
    TVelaNavigator nav(&m);
    for (int32_t p = start; p < start + len; ++p) {
        nav.SetPos(p);
        nav.RightOfDyn();
        const DynInfoRec d = nav.DynAttr();
        out += d.Active() ? static_cast<char>('A' + (d.DynStyle & 0x1F)) : '.';
        out += d.Active() && d.Context >= 'A' ? static_cast<char>(d.Context) : '_';
    }
    return out;
}

// What the window shows matches a fresh parse of the text: the paragraphs of its lines, read as the
// painter reads them, and every paragraph laid out whose start/stop keys are current from the top
// of the text down to it (one below a paragraph still to be parsed may wait for it).
void ExpectShownMatch(TVelaMemo& m, void (*language)(TVelaMemo&)) {
    TVelaMemo fresh;
    language(fresh);
    fresh.SetText(m.Text());
    fresh.DoDynParse(0, fresh.ParagraphCount() - 1, false);
    ASSERT_EQ(fresh.ParagraphCount(), m.ParagraphCount());
    TVelaNavigator bottom(&m);
    bottom.SetVisibleLineNumber(
        std::min(m.FirstVisibleLine() + m.DisplayLines() - 1, m.IParList()->fVisibleLineCount - 1));
    std::vector<int32_t> check;
    for (int32_t p = m.DisplayStartNav()->ParNumber(); p <= bottom.ParNumber(); ++p) check.push_back(p);
    for (int32_t p = 0; p < m.ParagraphCount(); ++p) {
        const TParStates st = m.IParList()->Par(p)->ParState;
        if (!st.Contains(vmpSSDone)) break;
        if (st.Contains(vmpFormatted)) check.push_back(p);
    }
    for (int32_t p : check) {
        SCOPED_TRACE(testing::Message() << "paragraph " << p);
        ASSERT_EQ(ShownPar(m, p), ShownPar(fresh, p));
    }
}

// One edit of a text, and what the control shows afterwards against a fresh parse.
struct TEditCase {
    const char* name;
    TvmUpdateMode mode;
    const char16_t* text;
    bool parseAllFirst; // the whole text parsed before the edit, as after an export
    int32_t from, length;
    const char16_t* insert;
};

const TEditCase kEditCases[] = {
    // The paragraph joined to its predecessor brings its keyword along.
    {"join through a space", umOnNeed, u"a b\r\nfor x\r\nc", false, 3, 2, u" "},
    {"join directly", umOnNeed, u"a b\r\nfor x\r\nc", false, 3, 2, u""},
    {"join parsed through a space", umOnNeed, u"a b\r\nfor x\r\nc", true, 3, 2, u" "},
    {"join in the background", umBackground, u"a b\r\nfor x\r\nc", false, 3, 2, u" "},
    // A break typed before a keyword: both halves keep their marks.
    {"split before a keyword", umOnNeed, u"x for y\r\nfor z", true, 2, 0, u"\r\n"},
    {"split before a keyword unparsed", umOnNeed, u"x for y\r\nfor z", false, 2, 0, u"\r\n"},
    {"split inside a comment", umOnNeed, u"a /* for\r\nb */ for", true, 5, 0, u"\r\n"},
    {"split immediate", umImmediate, u"x for y\r\nfor z", true, 2, 0, u"\r\n"},
    {"split background", umBackground, u"x for y\r\nfor z", true, 2, 0, u"\r\n"},
    // The same at the window's bottom edge: the paragraph below it is not parsed yet.
    {"join below the window", umOnNeed, u"a\r\nb\r\nc\r\nd\r\ne\r\nx y for\r\nf", false, 13, 2, u" "},
    {"join below the window directly", umOnNeed, u"a\r\nb\r\nc\r\nd\r\ne\r\nx y for\r\nf", false, 13, 2, u""},
    {"join below the window immediate", umImmediate, u"a\r\nb\r\nc\r\nd\r\ne\r\nx y for\r\nf", false, 13, 2,
     u" "},
    {"split at the bottom edge", umOnNeed, u"a\r\nb\r\nc\r\nd x for y\r\ne for\r\nf", true, 11, 0, u"\r\n"},
    {"split at the bottom edge unparsed", umOnNeed, u"a\r\nb\r\nc\r\nd x for y\r\ne for\r\nf", false, 11, 0,
     u"\r\n"},
    {"split below the window", umOnNeed, u"a\r\nb\r\nc\r\nd\r\ne\r\nx for y\r\nf", true, 14, 0, u"\r\n"},
    // Every paragraph of a multi-paragraph insert shows its keywords, the last one included.
    {"insert of paragraphs on need", umOnNeed, u"a b\r\nc", false, 1, 0, u"for\r\nx for\r\nfor y"},
    {"insert of paragraphs on need parsed", umOnNeed, u"a b\r\nc", true, 1, 1, u"for\r\nx for\r\nfor"},
    {"insert of paragraphs in the background", umBackground, u"a b\r\nc", false, 1, 0,
     u"for\r\nx for\r\nfor y"},
    {"insert of paragraphs ending in a keyword", umBackground, u"a b\r\nc", true, 6, 0, u"\r\nx\r\nfor"},
};

TEST(ControlHighlight, EditsShowWhatAFreshParseShows) {
    for (const TEditCase& c : kEditCases) {
        SCOPED_TRACE(c.name);
        TWindowed w(c.mode, 160, 50);
        TVelaMemo& m = *w.memo;
        SmallLanguage(m);
        m.SetText(c.text);
        Settle(m);
        if (c.parseAllFirst) m.DoDynParse(0, m.ParagraphCount() - 1, false);
        m.SetSelStart(c.from);
        m.SetSelLength(c.length);
        m.SetSelText(c.insert);
        Settle(m);
        ExpectShownMatch(m, &SmallLanguage);
        EXPECT_EQ(Shown(m), FreshShown(m.Text(), &SmallLanguage)) << Str(m.Text());
    }
}

// Line comments and strings only, without keywords.
void CommentLanguage(TVelaMemo& m) {
    m.SetApplyKeyWords(false);
    TStartStopKeyList& ss = *m.StartStopKeys();
    ss.AddStartStopKey(u"//", u"", 0, 2, 'C', 0, clKeyNone, 0x808080, false);
    ss.AddStartStopKey(u"\"", u"\"", 0, 0, 'S', 0, 0xFFFF00, clKeyNone, true);
}

// A wrapped first paragraph that loses a line moves the paragraphs below it up into the window; the
// ones that enter it show their keys, whatever the update mode.
TEST(ControlHighlight, ParagraphsMovingIntoTheWindowShowTheirKeys) {
    for (TvmUpdateMode mode : {umImmediate, umOnNeed, umBackground}) {
        SCOPED_TRACE(testing::Message() << "mode " << int(mode));
        TWindowed w(mode, 160, 50);
        TVelaMemo& m = *w.memo;
        CommentLanguage(m);
        // The longest run of x that one line holds.
        std::u16string run = u"x";
        for (;;) {
            m.SetText((run + u"x").c_str());
            if (m.LineCount() > 1) break;
            run += u"x";
        }
        const std::u16string rest = u"\r\nb\r\nc\r\n\"s\" d\r\n// e \"f\r\n// g\r\n\"h\" // i";
        for (int32_t removed : {2, static_cast<int32_t>(2 * run.size())}) {
            m.SetText((run + run + run + rest).c_str());
            Settle(m);
            ASSERT_GE(GetLineCount(*m.IParList()->Par(0)), 3);
            m.SetSelStart(0);
            m.SetSelLength(removed);
            m.ClearSelection();
            Settle(m);
            ExpectShownMatch(m, &CommentLanguage);
            EXPECT_EQ(Shown(m), FreshShown(m.Text(), &CommentLanguage));
        }
    }
}

// Random edits, many of them splitting and joining paragraphs at the top and bottom edges of a small
// window, keep what is shown equal to a fresh parse, in every update mode.
TEST(ControlHighlight, IncrementalEqualsFreshAroundTheWindowEdges) {
    std::u16string text;
    for (int i = 0; i < 30; ++i) {
        static const char16_t* rows[] = {u"for x", u"a /* b", u"c */ for", u"\"s for\" y", u"plain", u"for"};
        text += std::u16string(rows[i % 6]) + u"\r\n";
    }
    const char16_t* typed[] = {u"/*", u"*/", u"\"", u"for", u" ", u"\r\n", u"x\r\nfor "};
    for (TvmUpdateMode mode : {umImmediate, umOnNeed, umBackground}) {
        SCOPED_TRACE(testing::Message() << "mode " << int(mode));
        TWindowed w(mode, 160, 50);
        TVelaMemo& m = *w.memo;
        SmallLanguage(m);
        m.SetText(text.c_str());
        Settle(m);
        std::mt19937 rng(11 + mode);
        for (int step = 0; step < 160; ++step) {
            if (rng() % 10 == 0) m.SetTopOrigin(static_cast<int32_t>(rng() % 20) * m.LineHeight());
            // A paragraph at or next to the top or the bottom line of the window, or anywhere.
            TVelaNavigator at(&m);
            const int32_t top = m.FirstVisibleLine(), shown = m.DisplayLines();
            int32_t line = 0;
            switch (rng() % 3) {
            case 0:
                line = top - 1 + static_cast<int32_t>(rng() % 3);
                break;
            case 1:
                line = top + shown - 2 + static_cast<int32_t>(rng() % 3);
                break;
            default:
                line = static_cast<int32_t>(rng() % 60);
            }
            at.SetVisibleLineNumber(std::clamp(line, 0, m.IParList()->fVisibleLineCount - 1));
            const ParInfo& par = *at.Par();
            const int32_t len = GetParLength(par);
            const bool last = at.ParNumber() + 1 == m.ParagraphCount();
            switch (rng() % 4) {
            case 0: // join with the next paragraph, through a space or directly
                if (last) continue;
                m.SetSelStart(par.StartOffset + len);
                m.SetSelLength(2);
                m.SetSelText(rng() % 2 ? u" " : u"");
                break;
            case 1: // split
                m.SetSelStart(par.StartOffset + static_cast<int32_t>(rng() % (len + 1)));
                m.SetSelText(u"\r\n");
                break;
            case 2: // delete a little
                m.SetSelStart(par.StartOffset + static_cast<int32_t>(rng() % (len + 1)));
                m.SetSelLength(2);
                m.ClearSelection();
                break;
            default:
                m.SetSelStart(par.StartOffset + static_cast<int32_t>(rng() % (len + 1)));
                m.SetSelText(typed[rng() % 7]);
            }
            Settle(m);
            SCOPED_TRACE(testing::Message() << "step " << step << " " << Str(m.Text()));
            ExpectShownMatch(m, &SmallLanguage);
            if (HasFatalFailure()) return;
            m.CheckIntegrity();
            // Now and then the text is loaded again, so that edits meet paragraphs not parsed yet.
            if (step % 40 == 39) Load(m, TLoad::LinesStream, m.Text());
        }
        // Everything parsed at the end: no paragraph was left marked as done without its marks.
        ASSERT_EQ(Shown(m), FreshShown(m.Text(), &SmallLanguage));
    }
}

} // namespace
} // namespace vela::test
