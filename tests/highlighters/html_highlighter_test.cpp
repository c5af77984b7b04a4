// The HTML highlighter: how a tag's name is classified.
#include "HighlightDump.h"
#include "VelaMemo/highlighters/HtmlHighlight.h"

#include <gtest/gtest.h>

using namespace vela;
using namespace vela::test;

namespace {
// The tokenizer's contexts a reader of the attributes sees.
constexpr int32_t kInTag = 1, kKnownTag = 5, kPlainTag = 6;
} // namespace

// A name is known only when it is an element's whole name, compared without case; a closing tag names
// only an element that has a closing form.  After a known opening name of an element taking attributes
// the tag's attribute part begins, after any other name a plain tag part.
TEST(HtmlHighlighter, TagNamesAreKnownByTheirWholeNameAndClosingForm) {
    struct Case {
        const char16_t* text;
        int32_t nameContext;  // at the name's first character
        int32_t afterContext; // at the character after the name
    };
    const Case cases[] = {
        {u"<A x>", kKnownTag, kInTag},
        {u"<a x>", kKnownTag, kInTag},
        {u"<Td x>", kKnownTag, kInTag},
        {u"<BLOCKQUOTE x>", kKnownTag, kInTag},   // the longest name
        {u"<blockquotes x>", kPlainTag, kPlainTag}, // longer than every name
        {u"<blockquot x>", kPlainTag, kPlainTag},   // a name's beginning only
        {u"<title x>", kKnownTag, kPlainTag},       // takes no attributes
        {u"</b x>", kKnownTag, kPlainTag},
        {u"</base x>", kPlainTag, kPlainTag}, // no closing form
        {u"<!doctype x>", kKnownTag, kInTag},
        {u"<1b x>", kPlainTag, kPlainTag},
        {u"<frob x>", kPlainTag, kPlainTag},
    };
    for (const Case& c : cases) {
        THtmlHighlighter h(nullptr);
        HlMemo memo;
        memo.SetHighlighter(&h);
        const std::u16string text(c.text);
        LoadText(memo, text);
        ParseAll(memo);
        const std::vector<CharAttr> line = Attributes(memo)[0];
        const size_t nameEnd = text.find(u' ');
        const std::string shown(text.begin(), text.end());
        EXPECT_EQ(line[1].context, c.nameContext) << shown;
        EXPECT_EQ(line[nameEnd - 1].context, c.nameContext) << shown;
        EXPECT_EQ(line[nameEnd].context, c.afterContext) << shown;
        memo.SetHighlighter(nullptr);
    }
}
