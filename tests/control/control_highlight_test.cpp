// What the control shows of its highlighting after loads and edits, in every update mode, against a fresh
// parse of the same text.
#include "ControlFixture.h"

#include "highlighters/CPPHilit.h"
#include "highlighting/KeyEngine.h"
#include "highlighting/VelaHighlighter.h"

#include <random>

namespace vela::test {
namespace {

// The style bits and context in effect at every character, as the painter reads them; '.' for none.
// Paragraphs whose keywords are missing get them first, as an export does.
std::string Shown(TVelaMemo& m) {
    m.DoDynParse(0, m.ParagraphCount() - 1, false);
    std::string out;
    TVelaNavigator nav(&m);
    for (int32_t p = 0; p < m.CharCount(); ++p) {
        nav.SetPos(p);
        nav.RightOfDyn();
        const DynInfoRec d = nav.DynAttr();
        if (!d.Active()) {
            out += '.';
            continue;
        }
        out += static_cast<char>('A' + (d.DynStyle & 0x1F));
        out += d.Context >= 'A' ? static_cast<char>(d.Context) : static_cast<char>('0' + d.Context % 10);
    }
    return out;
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
                    SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " load " << int(how)
                                                    << " keys first " << keysFirst << " cpp "
                                                    << (language == &CppLanguage));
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

} // namespace
} // namespace vela::test
