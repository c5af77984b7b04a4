// The e-mail quote highlighter: the quote characters, the level hook and unwrapped quotes.
#include "HighlightDump.h"
#include "VelaMemo/highlighters/EMailHilit.h"

#include <gtest/gtest.h>

using namespace vela;
using namespace vela::test;

TEST(EmailHighlighter, QuoteCharsAndTheLevelHookDecideTheLevel) {
    TEmailHighlighter h(nullptr);
    // Replaces the quote characters, so ">" no longer marks a quote and the first line, characters
    // 0 to 10, must come out plain.
    h.SetQuoteChars(u":");
    HlMemo memo;
    memo.SetHighlighter(&h);
    LoadText(memo, u"> plain now\r\n:: two\r\n#3 by the hook");
    h.OnGetQuoteLevel = [](tk::TObject*, const UnicodeString& text, int32_t& level, int32_t& len) {
        if (!text.empty() && text[0] == u'#') {
            // Levels count from 0 and the context is 4096 plus the level. "#3" gives '3' - '1' =
            // 2, hence 4098, while the two colons of the second line give level 1 and 4097.
            level = text[1] - u'1';
            len = 2;
        }
    };
    ParseAll(memo);
    const std::string dump = DumpHighlight(memo);
    EXPECT_NE(dump.find("0-10 \"> plain now\"  plain"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\":: two\"  ctx 4097"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"#3 by the hook\"  ctx 4098"), std::string::npos) << dump;
    memo.SetHighlighter(nullptr);
}

TEST(EmailHighlighter, UnwrappedQuotesWrapAgainWhenTheMarksGo) {
    TEmailHighlighter h(nullptr);
    h.SetUnwrapQuotedText(true);
    HlMemo memo;
    memo.SetHighlighter(&h);
    LoadText(memo, u"> quoted\r\nplain");
    ParseAll(memo);
    EXPECT_TRUE(memo.IParList()->Par(0)->ParState.Contains(vmpNoWrap));
    EXPECT_FALSE(memo.IParList()->Par(1)->ParState.Contains(vmpNoWrap));
    // Removes the two characters "> ", after which paragraph 0 is no quote and must lose the
    // no-wrap state that the highlighter gave it.
    EditAndReparse(memo, 0, 2, u"");
    ParseAll(memo);
    EXPECT_FALSE(memo.IParList()->Par(0)->ParState.Contains(vmpNoWrap));
    memo.SetHighlighter(nullptr);
}
